/*
 * Builds the setup page with SetupPanelFactory on top of a test host, works its controls as a user
 * would, and checks what reaches the host's settings, themes and desktop. Controls are found by
 * section path, so the names of sections are part of what the tests fix. Tests that change the
 * host's state first call createContent again on the same panel, because the page takes such state
 * when it is built. Effects that arrive through the message loop are checked only after pumping
 * messages.
 */
#include "engine/base/ProductInfo.h"
#include "panels/ColorThemePreviewComponent.h"
#include "panels/Headline.h"
#include "panels/SetupPanelFactory.h"

#include "PanelTestHost.h"
#include "support/GuiTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Layout::Section;

namespace
{
struct SetupFixture
{
    SetupFixture()
    {
        panel = SetupPanelFactory::create (host);
        panel->setSize (600, 500);
        panel->layoutPages();
    }

    // Paths separate levels with "/" and accept "*" in place of a name; the result is null when
    // nothing matches.
    Section* section (const juce::String& path) { return panel->getPageContentRoot().findSectionRecursive (path); }

    // Null means either that the path leads nowhere or that the component there has another type,
    // so one ASSERT_NE in the caller covers both.
    template <typename ComponentType>
    ComponentType* control (const juce::String& path)
    {
        auto* s = section (path);
        return s != nullptr ? dynamic_cast<ComponentType*> (s->getComponent()) : nullptr;
    }

    // The order of the members matters: the look-and-feel and the host are built before the panel
    // that uses them, and destroyed after it.
    ScopedLatoLookAndFeel lato;
    PanelTestHost host;
    std::unique_ptr<OnePageSectionComponent> panel;
};

/** The one combo box of the row at `path`. */
juce::ComboBox* rowBox (SetupFixture& f, const juce::String& path)
{
    // The box is expected as the first child of the row's Content section; a missing row, an empty
    // one or another kind of component gives null.
    auto* content = f.section (path + "/Content");
    return content != nullptr && ! content->getChildren().isEmpty()
             ? dynamic_cast<juce::ComboBox*> (content->getChildren()[0]->getComponent())
             : nullptr;
}

juce::ComboBox* overviewBox (SetupFixture& f) { return rowBox (f, "HISTORY/*/OVERVIEW"); }
} // namespace

TEST (SetupPanelFactory, PagesInOrderRebuiltWithoutCopiesAtTheSameViewPosition)
{
    SetupFixture f;
    const juce::StringArray titles { "GENERAL", "AUDIO", "LOOK", "LOUDNESS/TRUE PEAK", "HISTORY" };
    EXPECT_EQ (f.panel->getMenuItemNames(), titles);
    EXPECT_EQ (f.panel->getName(), "SETUP");

    f.panel->scrollToPosition ({ 0, 400 });
    // A viewport limits its position to the content's height, so this also proves that the page is
    // at least 400 pixels higher than the visible part. Without it, the comparison after the
    // rebuild would mean little.
    ASSERT_EQ (f.panel->getViewport().getViewPositionY(), 400);
    SetupPanelFactory::createContent (*f.panel, f.host);
    EXPECT_EQ (f.panel->getViewport().getViewPositionY(), 400);
    EXPECT_EQ (f.panel->getMenuItemNames(), titles);
    EXPECT_EQ (f.panel->getPageContentRoot().getChildren().size(), 9) << "five pages and four separators";

    // The link of a title with "/" reaches its page.
    f.panel->menuItemClicked ("LOUDNESS/TRUE PEAK");
    // Section names cannot keep the "/" of a title, since it separates the levels of a path:
    // "LOUDNESS/TRUE PEAK" becomes "LOUDNESS_TRUE PEAK" here, while the menu keeps the title as
    // written.
    auto* spacer = f.section ("SPACER_LOUDNESS_TRUE PEAK");
    ASSERT_NE (spacer, nullptr);
    EXPECT_GT (f.panel->getViewport().getViewPositionY(), spacer->getArea().getY());
}

TEST (SetupPanelFactory, RowsAreNamedSafelyAndAsHighAsTheirHeadline)
{
    ScopedLatoLookAndFeel lato;
    const struct
    {
        juce::String title, subtitle, name;
        // A title alone takes one line, and a subtitle that is not empty adds a second.
        int lines;
    } cases[] = {
        { "HELP", "", "HELP", 1 },
        { "IL*", "[LUFS]", "IL_", 2 },
        { "*/Content", "", "_/Content", 1 },
    };
    for (const auto& c : cases)
    {
        auto row = SetupPanelFactory::createSubSection (c.title, c.subtitle, juce::Justification::centredTop);
        EXPECT_EQ (row->getName(), c.name);
        auto* label = row->findSectionRecursive ("LABEL");
        ASSERT_NE (label, nullptr);
        // The product is rounded, not each line: with a font height of 14.4, two lines would need
        // 29 pixels, where rounding first would give 28.
        EXPECT_EQ (label->getOwnConstraints().minHeight, juce::roundToInt ((float) c.lines * SetupPanelFactory::getTitleFont().getHeight()));
        EXPECT_EQ (label->getOwnConstraints().maxWidth, 100);
        auto* headline = dynamic_cast<Headline*> (label->getComponent());
        ASSERT_NE (headline, nullptr);
        EXPECT_EQ ((int) headline->getLines().size(), c.lines);
        EXPECT_EQ (row->findSectionRecursive ("*/Content"), row->getChildren()[1]) << c.title;
    }
}

TEST (SetupPanelFactory, OverviewAlwaysLeavesExactlyOneFlagSet)
{
    SetupFixture f;
    auto& settings = f.host.settings;
    auto* box = overviewBox (f);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 2);
    EXPECT_EQ (box->getItemText (0), "Short Term");
    EXPECT_EQ (box->getItemText (1), "Momentary");

    // Item ids start at 1, so 1 is "Short Term" and 2 is "Momentary". Id 1 comes twice in a row to
    // show that choosing the current item again does not clear its flag.
    const struct { int id; bool shortTerm, momentary; } choices[] = { { 2, false, true }, { 1, true, false }, { 1, true, false }, { 2, false, true } };
    for (const auto& c : choices)
    {
        // The synchronous notification runs the box's handler before this call returns, so the
        // flags can be read at once.
        box->setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (settings.showOverviewLayerShortTermLoudness.get(), c.shortTerm);
        EXPECT_EQ (settings.showOverviewLayerMomentaryLoudness.get(), c.momentary);
    }

    // Both flags set by someone else: building the page makes them consistent again.
    settings.showOverviewLayerShortTermLoudness = true;
    settings.showOverviewLayerMomentaryLoudness = true;
    SetupPanelFactory::createContent (*f.panel, f.host);
    pumpMessages (50);
    // When both flags are set, short term wins and momentary is cleared.
    EXPECT_TRUE (settings.showOverviewLayerShortTermLoudness.get());
    EXPECT_FALSE (settings.showOverviewLayerMomentaryLoudness.get());
}

TEST (SetupPanelFactory, ManualOpensOnlyWhenItExists)
{
    ScratchFolder folder;
    SetupFixture f;
    // Only the path exists so far; the file is written later, between the two clicks.
    const auto manual = folder.get().getChildFile ("ORVALA User Manual.pdf");
    f.host.desktop.manual = manual;
    SetupPanelFactory::createContent (*f.panel, f.host); // the place is taken when the page is built

    auto* button = f.control<juce::TextButton> ("GENERAL/*/HELP/Content/MANUAL");
    ASSERT_NE (button, nullptr);
    // triggerClick only posts a message, so the click takes effect while messages are pumped.
    button->triggerClick();
    pumpMessages (30);
    EXPECT_TRUE (f.host.desktop.opened.empty());

    // The button is not rebuilt after this, so the second click succeeds only if the file's
    // existence is checked at the click.
    manual.replaceWithText ("%PDF");
    button->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! f.host.desktop.opened.empty(); }));
    ASSERT_EQ (f.host.desktop.opened.size(), 1u);
    EXPECT_EQ (f.host.desktop.opened[0], manual);

    auto* version = f.control<juce::Label> ("GENERAL/*/VERSION/Content/Buiddate");
    ASSERT_NE (version, nullptr);
    // The one version text of the report and the about box, which already ends in the build id.
    EXPECT_EQ (version->getText(), ProductInfo::getVersionText());
}

TEST (SetupPanelFactory, LookShowsEveryThemeAndStoresTheChosenOne)
{
    SetupFixture f;
    auto& themes = f.host.themes;
    const auto available = ColorThemeManager::getAvailableThemes();
    // The test uses the themes at indexes 2 and 4, so at least five must be available.
    themes.currentTheme = available[2];
    SetupPanelFactory::createContent (*f.panel, f.host);

    auto* box = rowBox (f, "LOOK/*/COLOR THEME");
    ASSERT_NE (box, nullptr);
    ASSERT_EQ (box->getNumItems(), (int) available.size());
    for (int i = 0; i < box->getNumItems(); ++i)
    {
        // Ids are the index plus one because a combo box keeps 0 for "nothing selected":
        // available[2] has id 3, and id 5 below picks available[4].
        EXPECT_EQ (box->getItemId (i), i + 1);
        EXPECT_EQ (box->getItemText (i), available[(size_t) i].name) << "the closed box names the theme";
    }
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // used.
    juce::PopupMenu::MenuItemIterator items (*box->getRootMenu());
    ASSERT_TRUE (items.next());
    auto* preview = dynamic_cast<ColorThemePreviewComponent*> (items.getItem().customComponent.get());
    ASSERT_NE (preview, nullptr) << "each item is drawn as the theme's colours";
    EXPECT_EQ (preview->getThemeName(), available[0].name);

    EXPECT_EQ (box->getSelectedId(), 3) << "the current theme is shown";
    pumpMessages (50); // the selection's own notification stores nothing new
    EXPECT_TRUE (themes.getCurrentTheme() == available[2]);

    box->setSelectedId (5, juce::sendNotificationSync);
    EXPECT_TRUE (themes.getCurrentTheme() == available[4]);
    EXPECT_EQ (f.host.uiTree.getProperty (ColorThemeManager::propertyKey)[0].toString(), available[4].name);

    // A theme stored before that is no longer offered: nothing is selected, nothing changes.
    themes.currentTheme = ColorTheme ("Retired", { juce::Colours::red });
    SetupPanelFactory::createContent (*f.panel, f.host);
    // The rebuild replaced the page's content, so the box is looked up again rather than reached
    // through the earlier pointer.
    box = rowBox (f, "LOOK/*/COLOR THEME");
    ASSERT_NE (box, nullptr);
    pumpMessages (50);
    EXPECT_EQ (box->getSelectedId(), 0);
    EXPECT_EQ (themes.getCurrentTheme().name, "Retired");
}
