/*
 * Builds the setup panel from a table that pairs page titles with builder functions.
 * `createContent` goes through it in order, and the section a builder returns is adopted by its
 * page. On the look and history pages the callbacks write straight into the theme manager and the
 * settings, which must therefore outlive the panel. They are set before the first selection is
 * made, whose notification comes later and runs through them too. `createContentLater` defers the
 * same rebuild.
 */
#include "panels/SetupPanelFactory.h"
#include "engine/base/ProductInfo.h"

#include "panels/ColorThemePreviewComponent.h"
#include "panels/Headline.h"
#include "panels/PanelLayout.h"
#include "ui/toolkit/ProductConstants.h"

using tulmar::Layout::Section;
using Direction = tulmar::Layout::BasicArranger::Direction;

namespace SetupPanelFactory
{

namespace
{
// The factor belongs to the typeface, so the 15.0f passed here does not enter the result.
float defaultHeightToPointsFactor()
{
    return juce::Font (15.0f).getTypefacePtr()->getHeightToPointsFactor();
}

using PageBuilder = std::unique_ptr<Section> (*) (OnePageSectionComponent&, PanelHost&);
} // namespace

std::unique_ptr<OnePageSectionComponent> create (PanelHost& host)
{
    auto panel = std::make_unique<OnePageSectionComponent>();
    panel->setName ("SETUP");
    createContent (*panel, host);
    return panel;
}

void createContent (OnePageSectionComponent& panel, PanelHost& host)
{
    static const std::pair<const char*, PageBuilder> pages[] = {
        { "GENERAL", createGeneralPageContent },
        { "AUDIO", createAudioPageContent },
        { "LOOK", createLookContent },
        { "LOUDNESS/TRUE PEAK", createMeasurementProfilesContent },
        { "HISTORY", createHistoryContent },
    };

    PanelLayout::rebuildPages (panel, [&] {
        for (const auto& [title, build] : pages)
        {
            auto page = std::make_unique<OnePageSectionComponent::Page> (title);
            // A page that `addPage` does not take is skipped together with its builder; the rest
            // still follow.
            if (auto* added = panel.addPage (page))
                added->adoptSection (build (panel, host).release());
        }
    });
}

void createContentLater (OnePageSectionComponent& panel, PanelHost& host)
{
    // The host may have gone by the time the rebuild runs, so it is held weakly. A control on
    // these pages that wants them rebuilt needs this detour, since an immediate rebuild would
    // delete it during its own callback.
    const juce::WeakReference<PanelHost> weakHost (&host);
    PanelLayout::rebuildLater (panel, [weakHost] (OnePageSectionComponent& p) {
        if (weakHost != nullptr)
            createContent (p, *weakHost);
    });
}

juce::Font getTitleFont()
{
    // JUCE font heights are not point sizes: points are height times factor, so 14 points need 14
    // / factor. With a factor of 0.8 the height is 17.5.
    return juce::Font ("LATO", 14.0f / defaultHeightToPointsFactor(), juce::Font::bold);
}

std::unique_ptr<Section> createSubSection (const juce::String& title, const juce::String& subtitle,
                                           juce::Justification justification)
{
    const auto titleFont = getTitleFont();
    std::vector<Headline::Line> lines { { title, titleFont, Palette::panelText, juce::Justification::centredLeft } };
    if (subtitle.isNotEmpty())
        lines.push_back ({ subtitle, titleFont.withHeight (titleFont.getHeight() * 0.8f), Palette::panelTextBright,
                           juce::Justification::centredLeft });

    // Both lines count with the full title height although the subtitle's font has 0.8 of it: with
    // a title height of 16, one line takes 16 and two take 32.
    const int height = juce::roundToInt ((float) lines.size() * titleFont.getHeight());
    return PanelLayout::createRow (title, std::make_unique<Headline> (std::move (lines)), height, justification);
}

std::unique_ptr<Section> createPageSection (const juce::String& name)
{
    auto section = std::make_unique<Section> (name);
    section->setArranger (PanelLayout::arranger (Direction::vertical, getDefaultRowHeight()));
    return section;
}

std::unique_ptr<Section> createGeneralPageContent (OnePageSectionComponent&, PanelHost& host)
{
    const int rowHeight = getDefaultRowHeight();
    auto page = createPageSection ("GENERAL");

    auto* version = page->adoptSection (createSubSection ("VERSION", {}, juce::Justification::centredTop).release());
    if (auto* content = PanelLayout::findContent (*version))
    {
        auto label = std::make_unique<juce::Label> ("Buiddate", ProductInfo::getVersionText());
        label->setJustificationType (juce::Justification::centred);
        content->addSection (label.release(), true)->setHeight (rowHeight);
    }

    auto* help = page->adoptSection (createSubSection ("HELP", {}, juce::Justification::centredTop).release());
    if (auto* content = PanelLayout::findContent (*help))
    {
        auto button = std::make_unique<juce::TextButton> ("MANUAL");
        // The place is fixed now; whether the manual is there is asked at each click.
        const auto manual = host.getDesktop().getManualFile();
        const juce::WeakReference<PanelHost> weakHost (&host);
        // An empty path, or a manual that is not there at the time, makes the click do nothing.
        button->onClick = [manual, weakHost] {
            if (weakHost != nullptr && manual != juce::File() && manual.existsAsFile())
                weakHost->getDesktop().openFile (manual, {});
        };
        content->addSection (button.release(), true)->setHeight (rowHeight);
    }
    return page;
}

std::unique_ptr<Section> createLookContent (OnePageSectionComponent&, PanelHost& host)
{
    auto page = createPageSection ("LOOK");
    auto* theme = page->adoptSection (createSubSection ("COLOR THEME", {}, juce::Justification::centredTop).release());
    auto* content = PanelLayout::findContent (*theme);
    if (content == nullptr)
        return page;

    auto box = PanelLayout::createComboBox();
    box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);

    auto& manager = host.getColorThemeManager();
    const auto themes = ColorThemeManager::getAvailableThemes();
    const auto current = manager.getCurrentTheme();
    // Stays 0 when the current theme is not among the available ones; the box is then left without
    // a selection.
    int currentId = 0;
    for (size_t i = 0; i < themes.size(); ++i)
    {
        // The open menu shows each theme's colours; the closed box names the chosen one.
        juce::PopupMenu::Item item (themes[i].name);
        // Ids start at 1 because a combo box uses 0 for "nothing selected"; the theme at index 2
        // has id 3.
        item.itemID = (int) i + 1;
        item.customComponent = new ColorThemePreviewComponent (themes[i].name, themes[i].colours);
        if (themes[i] == current)
            currentId = item.itemID;
        box->getRootMenu()->addItem (std::move (item));
    }

    auto* rawBox = box.get();
    box->onChange = [rawBox, &manager] {
        const int id = rawBox->getSelectedId();
        // The list is fetched again, so the id is checked against its present length before it
        // serves as an index; id 3 reads entry 2.
        const auto available = ColorThemeManager::getAvailableThemes();
        if (id < 1 || id > (int) available.size())
            return;
        const auto& chosen = available[(size_t) id - 1];
        // The selection made while the page is built arrives here as well; if the theme is still
        // the current one, nothing is written.
        if (manager.getCurrentTheme() != chosen)
            manager.currentTheme = chosen;
    };
    if (currentId != 0)
        box->setSelectedId (currentId, juce::sendNotificationAsync);
    content->addSection (box.release(), true)->setHeight (getDefaultRowHeight());
    return page;
}

std::unique_ptr<Section> createHistoryContent (OnePageSectionComponent&, PanelHost& host)
{
    auto page = createPageSection ("HISTORY");
    auto* overview = page->adoptSection (createSubSection ("OVERVIEW", {}, juce::Justification::centredTop).release());
    auto* content = PanelLayout::findContent (*overview);
    if (content == nullptr)
        return page;

    auto box = PanelLayout::createComboBox();
    box->addItem ("Short Term", overviewShortTermId);
    box->addItem ("Momentary", overviewMomentaryId);

    auto& settings = host.getSettings();
    auto* rawBox = box.get();
    box->onChange = [rawBox, &settings] {
        const int id = rawBox->getSelectedId();
        // Id 0, no selection, must not reach the two writes below: it would switch both layers
        // off.
        if (id != overviewShortTermId && id != overviewMomentaryId)
            return;
        settings.showOverviewLayerShortTermLoudness = id == overviewShortTermId;
        settings.showOverviewLayerMomentaryLoudness = id == overviewMomentaryId;
    };
    // Short term wins when both flags are on, and momentary is chosen when both are off. The
    // notification then runs `onChange`, which writes both flags, so building the page also leaves
    // exactly one of the two layers on.
    box->setSelectedId (settings.showOverviewLayerShortTermLoudness.get() ? overviewShortTermId : overviewMomentaryId,
                        juce::sendNotificationAsync);
    content->addSection (box.release(), true)->setHeight (getDefaultRowHeight());
    return page;
}

} // namespace SetupPanelFactory
