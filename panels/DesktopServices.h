#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the panels ask of the desktop they run on: opening a file with its default application,
    handing a file to the mail program, a private folder for mailed copies, the save dialog and the
    places the dialog and the manual live. `XdgDesktopServices` is the freedesktop implementation;
    tests put their own in its place. Message thread; callbacks come back on the message thread. */
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    /** Opens `file` with the application the desktop associates with it; the file itself is never
        run. Returns at once; `onDone` (may be empty) learns whether the opener succeeded. */
    virtual void openFile (const juce::File& file, std::function<void (bool)> onDone) = 0;

    /** Opens a new message of the user's mail program with `subject` and `attachment`. Returns at
        once; `onDone` (may be empty) learns whether the mail program was reached. */
    virtual void composeMail (const juce::String& subject, const juce::File& attachment,
                              std::function<void (bool)> onDone) = 0;

    /** A folder that only the user can enter, for copies of reports that are mailed; created when
        missing. An invalid file (`juce::File()`) when no such folder can be had. */
    virtual juce::File getPrivateMailFolder() = 0;

    /** Shows the save dialog titled `title` on `initialFile` and returns at once; the dialog asks
        before an existing file is replaced. `onChosen` gets the confirmed file, or an invalid file
        when the user cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                   std::function<void (const juce::File&)> onChosen) = 0;

    /** Where the save dialog starts: the user's desktop folder, or the home folder when there is
        no desktop folder. */
    virtual juce::File getDesktopFolder() = 0;

    /** The user manual's path (whether or not the file exists). */
    virtual juce::File getManualFile() = 0;
};
