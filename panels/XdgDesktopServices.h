#pragma once

#include "panels/DesktopServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The desktop services of a freedesktop system: files open through `xdg-open`, mail goes
    through `xdg-email` (both from the `xdg-utils` package), mailed copies live in a folder of the
    user's cache that only the user can enter, and the save dialog is JUCE's (the system's own
    where JUCE finds one).

    The tools are started with an argument vector, looked up on PATH, never through a shell: what
    a file name or subject holds reaches the tool as one argument, unchanged. Each runs on a thread
    of this object; its answer comes back on the message thread. A tool that is still running
    after `answerTimeoutMs` has reached its application (a mail program may keep the tool waiting
    while the message is open) and counts as a success. Message thread. */
class XdgDesktopServices : public DesktopServices
{
public:
    XdgDesktopServices();
    /** Stops waiting for running tools (they go on running) and closes an open save dialog. */
    ~XdgDesktopServices() override;

    /** `xdg-open <path>`. */
    void openFile (const juce::File& file, std::function<void (bool)> onDone) override;
    /** `xdg-email --subject <subject> --attach <path>`; false when the tool is missing or fails. */
    void composeMail (const juce::String& subject, const juce::File& attachment, std::function<void (bool)> onDone) override;
    /** "ORVALA/Mail" in `$XDG_CACHE_HOME` (when absolute) or `~/.cache`, mode 0700; refused (an
        invalid file) when it is a link, belongs to someone else or cannot be made private. */
    juce::File getPrivateMailFolder() override;
    void chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                           std::function<void (const juce::File&)> onChosen) override;
    juce::File getDesktopFolder() override;
    /** "ORVALA User Manual.pdf" in "tulmar/ORVALA" under JUCE's common application data folder. */
    juce::File getManualFile() override;

    /** Runs `arguments` (program first) and waits for it, at most `timeoutMs` or until `shouldStop`
        says so: the exit code, or nothing while it still runs; -1 when it could not be started.
        Standard input, output and error go to /dev/null. Any thread. */
    static std::optional<int> run (const juce::StringArray& arguments, int timeoutMs, std::function<bool()> shouldStop = {});

    static constexpr int answerTimeoutMs = 10000;

private:
    void runTool (const juce::StringArray& arguments, std::function<void (bool)> onDone);

    juce::ThreadPool pool { 4 };
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (XdgDesktopServices)
};
