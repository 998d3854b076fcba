/*
 * Exercises a measurement report's way out of the program: from the export panel's buttons through
 * the command manager into ReportExport, and on to a file, a mail or an error dialog. The earlier
 * tests use the recording desktop of PanelTestHost, whose preset answers play the user and the
 * mail program. The later ones drive XdgDesktopServices itself, with environment variables
 * pointing it at scratch folders. An export yields nothing until a tone has been measured, and
 * results that arrive later are awaited by pumping the message loop.
 */
#include "editor/CommandTarget.h"
#include "panels/ReportExport.h"
#include "panels/ReportPanelFactory.h"
#include "panels/XdgDesktopServices.h"

#include "DesktopToolStandIns.h"
#include "PanelTestHost.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvala::test;

namespace
{
/** The editor's two report commands, as its command target performs them. */
struct ReportCommands : juce::ApplicationCommandTarget
{
    explicit ReportCommands (PanelHost& h) : host (h) {}
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ids.addArray ({ CommandIDs::saveReport, CommandIDs::mailReport });
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo (id == CommandIDs::saveReport ? "Save report to file" : "Send report via Mail", {}, {}, 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        // Two branches are enough because getAllCommands lists just these two IDs; a third one
        // added there would end up in the mail branch.
        if (info.commandID == CommandIDs::saveReport)
            ReportExport::saveToFile (host);
        else
            ReportExport::sendViaMail (host);
        return true;
    }
    PanelHost& host;
};

// Depth first: each child is tested before its own children are searched, and the first match
// wins, null without one. The component name is compared, not the visible text.
juce::TextButton* buttonNamed (juce::Component& root, const juce::String& name)
{
    for (auto* c : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getName() == name)
            return b;
        if (auto* found = buttonNamed (*c, name))
            return found;
    }
    return nullptr;
}

// `result` must be empty before the request is made, or the wait ends at once on the previous
// answer. True means that an answer came, not that it was a success.
bool answered (std::optional<bool>& result)
{
    return pumpUntil ([&] { return result.has_value(); });
}
} // namespace

TEST (ReportExport, FileNameCarriesTheLocalDateWithTwoDigitFields)
{
    // JUCE counts months from 0 but days from 1: (2027, 1, 1) is the first of February, hence
    // "01.02.27", and month 11 gives "12". The final `true` makes the fields local time, as in the
    // expected name.
    const struct
    {
        juce::Time time;
        const char* name;
    } cases[] = {
        { juce::Time (2027, 1, 1, 0, 0, 0, 0, true), "ORVALA Report 01.02.27.txt" },
        { juce::Time (2026, 11, 16, 23, 59, 59, 0, true), "ORVALA Report 16.12.26.txt" },
        { juce::Time (2000, 0, 9, 12, 0, 0, 0, true), "ORVALA Report 09.01.00.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReportExport::createFileName (c.time), c.name);
}

TEST (ReportExport, SavedThroughTheExportPanelAndOpened)
{
    PanelTestHost host;
    ScratchFolder folder;
    host.desktop.desktopFolder = folder.get();
    ReportCommands commands (host);
    // Registering makes the two IDs known to the manager, and the first target is where it looks
    // for someone to perform them. The button clicks need both to get as far as ReportExport.
    host.commands.registerAllCommandsForTarget (&commands);
    host.commands.setFirstCommandTarget (&commands);

    auto panel = ReportPanelFactory::create (host);
    auto* save = buttonNamed (*panel, "SAVE TO FILE");
    ASSERT_NE (save, nullptr);

    // Nothing measured: the dialog asks, but there is nothing to write, open or complain about.
    host.desktop.saveAnswer = folder.get().getChildFile ("early.txt");
    save->triggerClick(); // clicks on a later turn of the loop
    // The title is recorded when the dialog is asked for, so it shows that the command ran.
    // Draining the queue then gives a late open request or error dialog time to appear before its
    // absence is checked.
    ASSERT_TRUE (pumpUntil ([&] { return host.desktop.saveTitle.isNotEmpty(); }));
    drainMessages();
    EXPECT_EQ (host.desktop.saveTitle, "Choose a file to save");
    EXPECT_EQ (host.desktop.saveInitialFile, folder.get().getChildFile (ReportExport::createFileName (juce::Time::getCurrentTime())));
    EXPECT_FALSE (host.desktop.saveAnswer.exists());
    EXPECT_TRUE (host.desktop.opened.empty());
    EXPECT_EQ (host.dialog(), nullptr);

    host.measureTone (3.0);

    // Cancelled: nothing.
    host.desktop.saveAnswer = juce::File();
    // The first click left its title behind; uncleared, the wait below would end before this click
    // is handled.
    host.desktop.saveTitle = {};
    save->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return host.desktop.saveTitle.isNotEmpty(); }));
    drainMessages();
    EXPECT_TRUE (host.desktop.opened.empty());

    // A chosen name is used as it is (no extension added) and replaces what was there.
    const auto chosen = folder.get().getChildFile ("my report");
    chosen.replaceWithText ("old content");
    host.desktop.saveAnswer = chosen;
    save->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! host.desktop.opened.empty(); }));
    EXPECT_TRUE (chosen.loadFileAsString().startsWith ("****** ORVALA Report ******\r\n"));
    ASSERT_EQ (host.desktop.opened.size(), 1u);
    EXPECT_EQ (host.desktop.opened[0], chosen);

    // A folder that cannot take it: the reason in an "Error" dialog, nothing opened.
    host.desktop.saveAnswer = folder.get().getChildFile ("gone").getChildFile ("report.txt");
    // Nothing here creates the folder "gone", so the write fails. The open count stays at the 1
    // left by the save before.
    save->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return host.dialog() != nullptr; }));
    EXPECT_TRUE (host.dialogText().startsWith ("Error: Could not write the report.")) << host.dialogText();
    EXPECT_EQ (host.desktop.opened.size(), 1u);
    // `commands` is declared after `host` and so is destroyed first; the manager inside `host`
    // keeps a raw pointer to it and has to drop that beforehand.
    host.commands.setFirstCommandTarget (nullptr);
}

// Calls sendViaMail directly, without buttons or commands. RecordingDesktop answers inside
// composeMail, so a recorded mail can be checked as soon as the call returns, while dialogs are
// awaited.
TEST (ReportExport, MailGoesFromThePrivateFolderAndFailuresShowTheErrorDialog)
{
    PanelTestHost host;
    ScratchFolder folder;
    host.desktop.mailFolder = folder.get();

    // Nothing measured: no report, no message, no dialog.
    ReportExport::sendViaMail (host);
    EXPECT_TRUE (host.desktop.mails.empty());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 0);

    host.measureTone (3.0);
    const auto name = ReportExport::createFileName (juce::Time::getCurrentTime());
    ReportExport::sendViaMail (host);
    ASSERT_EQ (host.desktop.mails.size(), 1u);
    EXPECT_EQ (host.desktop.mails[0].first, name);
    EXPECT_EQ (host.desktop.mails[0].second, folder.get().getChildFile (name));
    EXPECT_TRUE (folder.get().getChildFile (name).loadFileAsString().startsWith ("****** ORVALA Report ******"));
    EXPECT_EQ (host.dialog(), nullptr);

    // The second mail of the day replaces the first copy; the mail program is not reached.
    folder.get().getChildFile (name).replaceWithText ("first");
    host.desktop.mailReached = false;
    ReportExport::sendViaMail (host);
    EXPECT_TRUE (folder.get().getChildFile (name).loadFileAsString().startsWith ("****** ORVALA Report ******"));
    ASSERT_TRUE (pumpUntil ([&] { return host.dialog() != nullptr; }));
    EXPECT_EQ (host.dialogText(), "Error: Could not open email client.");
    EXPECT_TRUE (host.answerDialog ("OK"));

    // The mail program answers while another dialog is open (the constant log's error, say): its
    // message follows that one instead of being lost.
    host.overlays.showDialog (Dialog::createUIDialog ({ "Error", "The constant log cannot be written.", { { "OK", {}, true } } }), true);
    ReportExport::sendViaMail (host);
    pumpMessages (20);
    EXPECT_EQ (host.dialogText(), "Error: The constant log cannot be written.");
    // Clicked directly because answerDialog waits for a moment with no dialog on screen, and here
    // the next message takes this one's place.
    host.dialog()->getButton (0)->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return host.dialogText() == "Error: Could not open email client."; })) << host.dialogText();
    EXPECT_TRUE (host.answerDialog ("OK"));

    // No private folder: told, and the mail program is not asked.
    host.desktop.mailFolder = juce::File();
    ReportExport::sendViaMail (host);
    // Three mails were requested before this call: one that succeeded and two that were not
    // reached. The fourth attempt stops at the missing folder and adds none.
    EXPECT_EQ (host.desktop.mails.size(), 3u);
    ASSERT_TRUE (pumpUntil ([&] { return host.dialog() != nullptr; }));
    EXPECT_TRUE (host.dialogText().startsWith ("Error: Could not write the report")) << host.dialogText();
}

TEST (XdgDesktopServices, ToolsGetEachArgumentUnchangedAndRunNothingElse)
{
    ensureJuceStarted();
    ScratchFolder tools;
    ScratchFolder files ("orvala test \"quoted\" $(touch pwned) 'x'");
    const auto marker = files.get().getParentDirectory().getChildFile ("pwned");
    writeStandInTool (tools.get(), "xdg-email", 0);
    writeStandInTool (tools.get(), "xdg-open", 0);
    // PATH is replaced, not extended, so an xdg-email or xdg-open installed on the machine is not
    // picked up from it.
    const ScopedEnvironment path ("PATH", tools.get().getFullPathName());

    const auto attachment = files.get().getChildFile ("ORVALA Report \"1\" $(touch pwned) `id`.txt");
    attachment.replaceWithText ("report");
    const juce::String subject ("Report \"quoted\" 'single' $(touch pwned) `id` ; rm -rf x");

    XdgDesktopServices desktop;
    std::optional<bool> result;
    desktop.composeMail (subject, attachment, [&] (bool ok) { result = ok; });
    ASSERT_TRUE (answered (result));
    EXPECT_TRUE (*result);
    EXPECT_EQ (readArguments (tools.get().getChildFile ("xdg-email.args")),
               (juce::StringArray { "--subject", subject, "--attach", attachment.getFullPathName() }));

    // Without the reset, the mail's answer would end the next wait before xdg-open has noted its
    // arguments.
    result.reset();
    desktop.openFile (attachment, [&] (bool ok) { result = ok; });
    ASSERT_TRUE (answered (result));
    EXPECT_TRUE (*result);
    EXPECT_EQ (readArguments (tools.get().getChildFile ("xdg-open.args")), juce::StringArray { attachment.getFullPathName() });
    EXPECT_FALSE (marker.exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (XdgDesktopServices, AMissingOrFailingMailToolIsAFailure)
{
    ensureJuceStarted();
    ScratchFolder tools;
    const ScopedEnvironment path ("PATH", tools.get().getFullPathName());
    XdgDesktopServices desktop;
    std::optional<bool> result;

    desktop.composeMail ("subject", tools.get().getChildFile ("a.txt"), [&] (bool ok) { result = ok; });
    ASSERT_TRUE (answered (result));
    EXPECT_FALSE (*result) << "no xdg-email on PATH";

    // Now the tool is found and runs, but ends with a non-zero status; starting it is not enough
    // to count as success.
    writeStandInTool (tools.get(), "xdg-email", 3);
    result.reset();
    desktop.composeMail ("subject", tools.get().getChildFile ("a.txt"), [&] (bool ok) { result = ok; });
    ASSERT_TRUE (answered (result));
    EXPECT_FALSE (*result) << "exit status 3";
}

// Joins both halves: getDesktop prefers desktopOverride to the recording desktop, so ReportExport
// works with the real services, and the failure caused by the empty PATH folder travels back into
// the dialog.
TEST (XdgDesktopServices, WithoutAMailToolTheReportCommandShowsTheErrorDialog)
{
    PanelTestHost host;
    ScratchFolder cache, tools;
    const ScopedEnvironment path ("PATH", tools.get().getFullPathName());
    const ScopedEnvironment cacheHome ("XDG_CACHE_HOME", cache.get().getFullPathName());
    XdgDesktopServices desktop;
    host.desktopOverride = &desktop;
    host.measureTone (3.0);

    ReportExport::sendViaMail (host);
    ASSERT_TRUE (pumpUntil ([&] { return host.dialog() != nullptr; }));
    EXPECT_EQ (host.dialogText(), "Error: Could not open email client.");
    const auto copy = cache.get().getChildFile ("ORVALA/Mail").getChildFile (ReportExport::createFileName (juce::Time::getCurrentTime()));
    EXPECT_TRUE (copy.existsAsFile()) << "the copy stays";
}

TEST (XdgDesktopServices, MailFolderIsPrivateAndNeverALink)
{
    ensureJuceStarted();
    ScratchFolder cache;
    const ScopedEnvironment cacheHome ("XDG_CACHE_HOME", cache.get().getFullPathName());
    XdgDesktopServices desktop;
    const auto expected = cache.get().getChildFile ("ORVALA/Mail");
    // Gives the folder's permission bits, or -1 when lstat fails. lstat looks at the entry itself
    // instead of following a link, and the mask drops the file type bits so that the result
    // compares directly with 0700, access for the owner alone.
    const auto mode = [&] {
        struct stat info {};
        return ::lstat (expected.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    };

    EXPECT_EQ (desktop.getPrivateMailFolder(), expected);
    EXPECT_EQ (mode(), 0700);

    ::chmod (expected.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (desktop.getPrivateMailFolder(), expected);
    EXPECT_EQ (mode(), 0700) << "an existing folder is narrowed";

    // A link planted in its place (to a folder others can read) is refused.
    ScratchFolder elsewhere;
    // createSymbolicLink can replace an existing link but not a real folder, so the folder has to
    // go first.
    expected.deleteRecursively();
    ASSERT_TRUE (elsewhere.get().createSymbolicLink (expected, true));
    EXPECT_EQ (desktop.getPrivateMailFolder(), juce::File());
}

TEST (XdgDesktopServices, SaveDialogStartsOnTheDesktopOrTheHomeFolder)
{
    ensureJuceStarted();
    ScratchFolder home;
    const ScopedEnvironment homeVariable ("HOME", home.get().getFullPathName());
    XdgDesktopServices desktop;
    EXPECT_EQ (desktop.getDesktopFolder(), home.get());
    // The same object has to answer differently once this folder exists, so the first result must
    // not be remembered.
    ASSERT_TRUE (home.get().getChildFile ("Desktop").createDirectory());
    EXPECT_EQ (desktop.getDesktopFolder(), home.get().getChildFile ("Desktop"));
    EXPECT_EQ (desktop.getManualFile().getFileName(), "ORVALA User Manual.pdf");
}
