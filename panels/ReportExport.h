#pragma once

#include "panels/PanelHost.h"

/** The two report commands: "Save report to file" asks where to save the measurement's text
    report, writes it there and opens it; "Send report via Mail" writes it into the private mail
    folder and hands it to the mail program, subject the file's name. Both are asynchronous: they
    return at once, and what follows (the save dialog's answer, the mail program's) arrives on
    the message thread, doing nothing when the editor has gone meanwhile.

    While nothing has been measured there is no report: nothing is written, opened or mailed, and
    nothing is shown (the save dialog still asks first). A report that cannot be written, and a mail program that cannot be reached, are told in an
    "Error" dialog. Message thread. */
namespace ReportExport
{

/** "ORVALA Report " and the local date of `now` as "%d.%m.%y", then ".txt":
    1 February 2027 gives "ORVALA Report 01.02.27.txt". */
juce::String createFileName (juce::Time now);

/** The save command: the save dialog starts in the desktop folder on the report's name; a
    confirmed file gets the report (the dialog has asked before replacing one) and is opened. */
void saveToFile (PanelHost& host);

/** The mail command: the report goes into the private mail folder under its name (a second mail
    on the same day replaces the first) and to the mail program. */
void sendViaMail (PanelHost& host);

/** The message of the dialog shown when the mail program cannot be reached. */
inline constexpr const char* mailFailedMessage = "Could not open email client.";

} // namespace ReportExport
