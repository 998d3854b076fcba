// What the setup and export panels look like: one image per page, in the product's look.

#include "editor/styles/PluginLookAndFeel.h"
#include "panels/ReportPanelFactory.h"
#include "panels/SetupPanelFactory.h"

#include "FakeAudioDevices.h"
#include "PanelTestHost.h"
#include "support/GuiTestSupport.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Layout::Section;

namespace
{
/** The product look-and-feel as JUCE's default, as the editor installs it. */
struct ProductLook
{
    ProductLook() { ensureJuceStarted(); juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ProductLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    PluginLookAndFeel lookAndFeel;
};

/** The page's section in the panel's own coordinates. */
juce::Rectangle<int> areaInPanel (OnePageSectionComponent& panel, Section& section)
{
    auto& viewport = panel.getViewport();
    return section.getArea() + viewport.getBounds().getPosition() - viewport.getViewPosition();
}

/** Shows each page at the top and writes its image; checks that its headline and rows drew
    (only the headline for the pages in `withoutRows`). */
void renderPages (OnePageSectionComponent& panel, const juce::String& prefix, const juce::StringArray& withoutRows = {})
{
    for (const auto& title : panel.getMenuItemNames())
    {
        panel.menuItemClicked (title);
        auto* page = panel.getPageContentRoot().findSectionRecursive (Section::nameForTitle (title));
        ASSERT_NE (page, nullptr) << title;
        const auto image = renderToPng (panel, prefix + "-" + Section::nameForTitle (title).replaceCharacter (' ', '_'));

        const auto area = areaInPanel (panel, *page).getIntersection (panel.getLocalBounds());
        ASSERT_FALSE (area.isEmpty()) << title;
        auto* headline = page->getChildren()[0];
        const auto headlineArea = areaInPanel (panel, *headline);
        EXPECT_GT (countPixelsUnlike (image, headlineArea, Palette::background, 24), 20) << title << ": the headline";
        if (! withoutRows.contains (title))
        {
            EXPECT_GT (countPixelsUnlike (image, area.withTrimmedTop (headlineArea.getHeight() + 15), Palette::background, 24), 200)
                << title << ": the rows";
        }
        // The floating menu bar above the pages, in the panel background.
        EXPECT_TRUE (pixelIs (image, { 2, OnePageSectionComponent::menuBarHeight / 2 }, Palette::panelBackground)) << title;
    }
}
} // namespace

TEST (PanelImages, SetupPages)
{
    ProductLook look;
    PanelTestHost host;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<FakeDeviceType> ("ALSA", juce::StringArray { "Out" }, juce::StringArray { "Built-in Audio" },
                                                                  juce::Array<double> { 44100.0, 48000.0 },
                                                                  juce::Array<int> { 128, 256, 512 }));
    ASSERT_TRUE (devices.initialise (2, 2, nullptr, true).isEmpty());
    host.deviceManager = &devices;

    auto panel = SetupPanelFactory::create (host);
    panel->setSize (560, 760);
    panel->layoutPages();
    renderPages (*panel, "SETUP");
}

TEST (PanelImages, ExportPages)
{
    ProductLook look;
    PanelTestHost host;
    auto panel = ReportPanelFactory::create (host);
    panel->setSize (560, 420);
    panel->layoutPages();
    renderPages (*panel, "EXPORT");
}

TEST (PanelImages, ThemeMenuShowsEachThemesColours)
{
    ProductLook look;
    ScopedDisplayLock display; // its window and the menu's would cover another test's window
    PanelTestHost host;
    host.setVisible (true);
    host.addToDesktop (0);
    auto panel = SetupPanelFactory::create (host);
    host.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 560, 700);
    panel->layoutPages();
    panel->menuItemClicked ("LOOK");

    auto* content = panel->getPageContentRoot().findSectionRecursive ("LOOK/*/COLOR THEME/Content");
    ASSERT_NE (content, nullptr);
    auto* box = dynamic_cast<juce::ComboBox*> (content->getChildren()[0]->getComponent());
    ASSERT_NE (box, nullptr);
    box->showPopup();

    // The menu is the other window on the desktop.
    const auto findMenu = [&]() -> juce::Component* {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &host && c->isShowing() && c->getHeight() > 0)
                return c;
        return nullptr;
    };
    // Drawn as soon as it shows: without a focused window (Xvfb has no window manager) the menu
    // closes itself soon after.
    ASSERT_TRUE (pumpUntil ([&] { return findMenu() != nullptr; }));
    const auto image = renderToPng (*findMenu());

    // One row per theme, each drawing its first colour at its left end (darkened, so only the hue
    // family is checked: something other than the menu background is there).
    const auto themes = ColorThemeManager::getAvailableThemes();
    const int rowHeight = getDefaultRowHeight();
    int rowsWithColour = 0;
    for (int y = rowHeight / 2; y < image.getHeight(); y += rowHeight)
        if (countPixelsUnlike (image, { 0, y - 2, image.getWidth(), 4 }, pixelAt (image, { 1, 1 }), 24) > image.getWidth() / 2)
            ++rowsWithColour;
    EXPECT_GE (rowsWithColour, (int) themes.size());

    box->hidePopup();
    pumpMessages (50);
    host.removeFromDesktop();
}
