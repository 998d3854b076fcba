// The panels as the editor opens them: its SETUP and EXPORT buttons' flags open the panels over
// the editor, the panels reach the editor's theme, and its report commands reach the mail tool.

#include "editor/CommandTarget.h"
#include "panels/EditorPanels.h"
#include "panels/ReportExport.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/toolkit/HideableDialogPanel.h"
#include "ui/toolkit/OnePageSectionComponent.h"
#include "ui/toolkit/ProductConstants.h"

#include "DesktopToolStandIns.h"
#include "PanelTestHost.h"
#include "support/GuiTestSupport.h"
#include "support/Polls.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Layout::Section;

namespace
{
struct EditorWithPanels
{
    EditorWithPanels()
    {
        ensureJuceStarted();
        editor = std::unique_ptr<juce::AudioProcessorEditor> (EditorPanels::createEditor (processor));
        peer = dynamic_cast<Peer*> (editor.get());
        waitForFirstCalls();
    }

    ~EditorWithPanels()
    {
        editor.reset();
        pumpMessages (20);
    }

    juce::ValueTree uiTree() { return processor.getEngine().getState().getChildWithName (Audio::EngineKeys::ui); }

    /** The content of the panel that the flag `key` opens, once it is shown. */
    OnePageSectionComponent* openPanel (const juce::Identifier& key)
    {
        uiTree().setProperty (key, true, nullptr);
        OnePageSectionComponent* content = nullptr;
        pumpUntil ([&] { return (content = shownPanel()) != nullptr; });
        return content;
    }

    OnePageSectionComponent* shownPanel()
    {
        std::function<OnePageSectionComponent*(juce::Component&)> find = [&] (juce::Component& c) -> OnePageSectionComponent* {
            if (auto* panel = dynamic_cast<HideableDialogPanel*> (&c))
                if (auto* content = dynamic_cast<OnePageSectionComponent*> (panel->getContent()))
                    return content;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (*editor);
    }

    /** Shows each page of `panel` at its top, writes the editor's image and checks that the page
        drew its headline and rows inside the editor. */
    void renderPages (OnePageSectionComponent& panel, const juce::String& prefix)
    {
        for (const auto& title : panel.getMenuItemNames())
        {
            panel.menuItemClicked (title);
            auto* page = panel.getPageContentRoot().findSectionRecursive (Section::nameForTitle (title));
            ASSERT_NE (page, nullptr) << title;
            const auto image = renderToPng (*editor, prefix + "-" + Section::nameForTitle (title).replaceCharacter (' ', '_'));

            auto& viewport = panel.getViewport();
            const auto origin = editor->getLocalPoint (&viewport, juce::Point<int>()) - viewport.getViewPosition();
            const auto area = (page->getArea() + origin).getIntersection (editor->getLocalArea (&viewport, viewport.getLocalBounds()));
            ASSERT_FALSE (area.isEmpty()) << title;
            const auto headline = page->getChildren()[0]->getArea() + origin;
            EXPECT_GT (countPixelsUnlike (image, headline, Palette::background, 24), 20) << title << ": the headline";
            EXPECT_GT (countPixelsUnlike (image, area.withTrimmedTop (headline.getHeight() + 15), Palette::background, 24), 200)
                << title << ": the rows";
        }
    }

    Audio::PluginProcessor processor { false };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Peer* peer = nullptr;
};

juce::ComboBox* themeBox (OnePageSectionComponent& panel)
{
    auto* content = panel.getPageContentRoot().findSectionRecursive ("LOOK/*/COLOR THEME/Content");
    return content != nullptr && ! content->getChildren().isEmpty()
             ? dynamic_cast<juce::ComboBox*> (content->getChildren()[0]->getComponent())
             : nullptr;
}
} // namespace

TEST (EditorSetupExport, OpenOverTheEditorAndTheReportCommandsReachTheMailTool)
{
    EditorWithPanels f;
    ASSERT_NE (f.peer, nullptr);

    auto* setup = f.openPanel (UIKeys::showSetup);
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getMenuItemNames(), (juce::StringArray { "GENERAL", "AUDIO", "LOOK", "LOUDNESS/TRUE PEAK", "HISTORY" }));

    // The LOOK page shows the editor's theme and changes it.
    auto* box = themeBox (*setup);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), f.peer->getColorThemeManager().getCurrentTheme().name);
    const auto theme5 = ColorThemeManager::getAvailableThemes()[4];
    const auto activeTruePeakLimit = [&] {
        return f.processor.getEngine().getProfileManager().getActiveProfile().getValue (ParameterIdentifiers::maxTruePeak()).value;
    };
    const float limitBefore = activeTruePeakLimit();
    box->setSelectedId (5, juce::sendNotificationSync);
    EXPECT_TRUE (f.peer->getColorThemeManager().getCurrentTheme() == theme5);
    // The bar meters' colours follow, and so does the colour-scale editor in the page below.
    auto& loudnessColours = f.peer->getCachedValuePool().barMeterLoudnessColorDescription;
    EXPECT_TRUE (pumpUntil ([&] { return loudnessColours.get().colours == theme5.colours; }));
    pumpMessages (50);
    // A look does not move a measurement limit.
    EXPECT_EQ (activeTruePeakLimit(), limitBefore);

    f.renderPages (*setup, "SETUP");
    auto* setupDialog = setup->findParentComponentOfClass<HideableDialogPanel>();
    ASSERT_NE (setupDialog, nullptr);
    setupDialog->requestClose();
    ASSERT_TRUE (pumpUntil ([&] { return f.shownPanel() == nullptr; }));

    auto* exportPanel = f.openPanel (UIKeys::showReportMenu);
    ASSERT_NE (exportPanel, nullptr);
    EXPECT_EQ (exportPanel->getMenuItemNames(), (juce::StringArray { "PARAMETER", "REPORT", "CONSTANT LOG" }));
    f.renderPages (*exportPanel, "EXPORT");

    // The editor's mail command: the report goes to the mail tool found on PATH.
    ScratchFolder cache, tools;
    const ScopedEnvironment path ("PATH", tools.get().getFullPathName());
    const ScopedEnvironment cacheHome ("XDG_CACHE_HOME", cache.get().getFullPathName());
    writeStandInTool (tools.get(), "xdg-email", 0);
    TestPlayHead head;
    measureTone (f.processor, head, 3.0);

    const auto name = ReportExport::createFileName (juce::Time::getCurrentTime());
    ASSERT_TRUE (f.peer->getCommandManager().invokeDirectly (CommandIDs::mailReport, false));
    const auto arguments = tools.get().getChildFile ("xdg-email.args");
    ASSERT_TRUE (pumpUntil ([&] { return readArguments (arguments).size() == 4; }));
    const auto copy = cache.get().getChildFile ("ORVALA/Mail").getChildFile (name);
    EXPECT_EQ (readArguments (arguments), (juce::StringArray { "--subject", name, "--attach", copy.getFullPathName() }));
    EXPECT_TRUE (copy.loadFileAsString().startsWith ("****** ORVALA Report ******"));
}
