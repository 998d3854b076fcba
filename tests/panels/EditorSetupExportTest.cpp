// The panels as the editor opens them: its SETUP and EXPORT buttons' flags open the panels over
// the editor, the panels reach the editor's theme, and its report commands reach the mail tool.

#include "editor/CommandTarget.h"
#include "panels/EditorPanels.h"
#include "panels/ReportExport.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/toolkit/HideableDialogPanel.h"
#include "ui/toolkit/InternalDialog.h"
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

TEST (EditorSetupExport, AConstantLogThatCannotBeWrittenIsShownUntilWritingWorks)
{
    EditorWithPanels f;
    ASSERT_NE (f.peer, nullptr);
    auto& logger = f.processor.getEngine().getConstantLogger();
    const auto& published = f.processor.getEngine().getRealtimeParameters();

    // The log's folder cannot be made: a file has its name.
    ScratchFolder scratch;
    const auto folder = scratch.get().getChildFile ("ORVALA");
    const auto file = folder.getChildFile ("ConstLog.log");
    const auto block = [&] { folder.deleteRecursively(); ASSERT_TRUE (folder.replaceWithText ("a file where the folder belongs")); };
    block();
    logger.setFile (file);

    auto* exportPanel = f.openPanel (UIKeys::showReportMenu);
    ASSERT_NE (exportPanel, nullptr);
    exportPanel->menuItemClicked ("CONSTANT LOG");
    auto* statusRow = exportPanel->getPageContentRoot().findSectionRecursive ("CONSTANT LOG/*/STATUS/Content");
    ASSERT_NE (statusRow, nullptr);
    ASSERT_EQ (statusRow->getChildren().size(), 1);
    auto* status = dynamic_cast<juce::Label*> (statusRow->getChildren()[0]->getComponent());
    ASSERT_NE (status, nullptr);
    EXPECT_EQ (status->getText(), "OK");

    const auto errorDialogs = [&] {
        std::vector<Dialog::InternalDialog*> found;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (auto* panel = dynamic_cast<HideableDialogPanel*> (&c); panel != nullptr && panel->getTitleLabel().getText() == "Error")
                if (auto* dialog = dynamic_cast<Dialog::InternalDialog*> (panel->getContent()))
                    found.push_back (dialog);
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*f.editor);
        return found;
    };

    // Each roll ends with a release, after which the logger writes the rows that are due.
    TestPlayHead head;
    measureTone (f.processor, head, 3.0);
    ASSERT_TRUE (pumpUntil ([&] { return errorDialogs().size() == 1; }));
    const juce::String message (errorDialogs()[0]->getMessage());
    EXPECT_TRUE (message.startsWith ("The constant log cannot be written.")) << message;
    ASSERT_TRUE (pumpUntil ([&] { return status->getText() != "OK"; }));
    EXPECT_EQ (status->getText(), "Could not create the constant log folder ORVALA: a file has that name.");
    EXPECT_EQ (status->getTooltip(), logger.getWriteStatus().message);
    EXPECT_EQ (status->findColour (juce::Label::textColourId), Palette::panelWarning);
    renderToPng (*f.editor, "failing-dialog");
    errorDialogs()[0]->getButton (0)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return errorDialogs().empty(); }));
    const auto page = renderToPng (*f.editor, "failing-page");
    const auto statusArea = f.editor->getLocalArea (status, status->getLocalBounds());
    EXPECT_GT (countPixels (page, statusArea, Palette::panelWarning, 40), 20) << "the reason, in the warning colour";

    // Failing on: no second dialog.
    measureTone (f.processor, head, 2.0);
    ASSERT_TRUE (logger.waitUntilWritten (5000));
    pumpMessages (100);
    EXPECT_TRUE (errorDialogs().empty());
    EXPECT_EQ (published.constantLogErrorId.value.load(), Audio::EngineErrors::constantLogFailed);

    // Repaired: the rows held meanwhile are written, and the page says so.
    folder.deleteFile();
    logger.checkDue();
    ASSERT_TRUE (logger.waitUntilWritten (5000));
    EXPECT_FALSE (logger.getWriteStatus().failing) << logger.getWriteStatus().message;
    EXPECT_TRUE (pumpUntil ([&] { return status->getText() == "OK"; })) << status->getText();
    EXPECT_EQ (status->findColour (juce::Label::textColourId), Palette::panelText);
    EXPECT_EQ (published.constantLogErrorId.value.load(), Audio::EngineErrors::none);
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n00:00:03:000;144000;"));
    // The error dialogs poll the published code 50 times a second: they must have seen it cleared
    // before it is set again, which on a busy machine the page's status can beat.
    ASSERT_TRUE (waitForPolls (50));

    // Failing again: shown again.
    block();
    measureTone (f.processor, head, 2.0);
    EXPECT_TRUE (pumpUntil ([&] { return errorDialogs().size() == 1; }));
}
