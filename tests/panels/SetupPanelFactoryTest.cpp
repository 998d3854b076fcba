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

    Section* section (const juce::String& path) { return panel->getPageContentRoot().findSectionRecursive (path); }

    template <typename ComponentType>
    ComponentType* control (const juce::String& path)
    {
        auto* s = section (path);
        return s != nullptr ? dynamic_cast<ComponentType*> (s->getComponent()) : nullptr;
    }

    ScopedLatoLookAndFeel lato;
    PanelTestHost host;
    std::unique_ptr<OnePageSectionComponent> panel;
};

juce::ComboBox* overviewBox (SetupFixture& f)
{
    auto* content = f.section ("HISTORY/*/OVERVIEW/Content");
    return content != nullptr && ! content->getChildren().isEmpty()
             ? dynamic_cast<juce::ComboBox*> (content->getChildren()[0]->getComponent())
             : nullptr;
}
} // namespace

TEST (SetupPanelFactory, PagesInOrderRebuiltWithoutCopiesAtTheSameViewPosition)
{
    SetupFixture f;
    const juce::StringArray titles { "GENERAL", "AUDIO", "LOOK", "LOUDNESS/TRUE PEAK", "HISTORY" };
    EXPECT_EQ (f.panel->getMenuItemNames(), titles);
    EXPECT_EQ (f.panel->getName(), "SETUP");

    f.panel->scrollToPosition ({ 0, 400 });
    ASSERT_EQ (f.panel->getViewport().getViewPositionY(), 400);
    SetupPanelFactory::createContent (*f.panel, f.host);
    EXPECT_EQ (f.panel->getViewport().getViewPositionY(), 400);
    EXPECT_EQ (f.panel->getMenuItemNames(), titles);
    EXPECT_EQ (f.panel->getPageContentRoot().getChildren().size(), 9) << "five pages and four separators";

    // The link of a title with "/" reaches its page.
    f.panel->menuItemClicked ("LOUDNESS/TRUE PEAK");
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
        EXPECT_EQ (label->getOwnConstraints().minHeight, juce::roundToInt ((float) c.lines * SetupPanelFactory::getTitleFont().getHeight()));
        EXPECT_EQ (label->getOwnConstraints().maxWidth, 100);
        auto* headline = dynamic_cast<Headline*> (label->getComponent());
        ASSERT_NE (headline, nullptr);
        EXPECT_EQ ((int) headline->getLines().size(), c.lines);
        EXPECT_EQ (row->findSectionRecursive ("*/Content"), row->getChildren()[1]) << c.title;
    }
    EXPECT_EQ (SetupPanelFactory::getDefaultRowHeight(),
               juce::roundToInt (16.0f / juce::Font (15.0f).getTypefacePtr()->getHeightToPointsFactor()));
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

    const struct { int id; bool shortTerm, momentary; } choices[] = { { 2, false, true }, { 1, true, false }, { 1, true, false }, { 2, false, true } };
    for (const auto& c : choices)
    {
        box->setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (settings.showOverviewLayerShortTermLoudness.get(), c.shortTerm);
        EXPECT_EQ (settings.showOverviewLayerMomentaryLoudness.get(), c.momentary);
    }

    // Both flags set by someone else: building the page makes them consistent again.
    settings.showOverviewLayerShortTermLoudness = true;
    settings.showOverviewLayerMomentaryLoudness = true;
    SetupPanelFactory::createContent (*f.panel, f.host);
    pumpMessages (50);
    EXPECT_TRUE (settings.showOverviewLayerShortTermLoudness.get());
    EXPECT_FALSE (settings.showOverviewLayerMomentaryLoudness.get());
}

TEST (SetupPanelFactory, ManualOpensOnlyWhenItExists)
{
    ScratchFolder folder;
    SetupFixture f;
    const auto manual = folder.get().getChildFile ("ORVALA User Manual.pdf");
    f.host.desktop.manual = manual;
    SetupPanelFactory::createContent (*f.panel, f.host); // the place is taken when the page is built

    auto* button = f.control<juce::TextButton> ("GENERAL/*/HELP/Content/MANUAL");
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    pumpMessages (30);
    EXPECT_TRUE (f.host.desktop.opened.empty());

    manual.replaceWithText ("%PDF");
    button->triggerClick();
    pumpMessages (30);
    ASSERT_EQ (f.host.desktop.opened.size(), 1u);
    EXPECT_EQ (f.host.desktop.opened[0], manual);

    auto* version = f.control<juce::Label> ("GENERAL/*/VERSION/Content/Buiddate");
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getText(), SetupPanelFactory::getVersionText());
    EXPECT_TRUE (version->getText().contains ("+"));
}
