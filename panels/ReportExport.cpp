#include "panels/ReportExport.h"

#include "engine/base/ProductInfo.h"
#include "ui/toolkit/Dialog.h"

namespace ReportExport
{

namespace
{
/** An "Error" dialog with an "OK" button (also the Escape key), when the host is still there;
    after the modal dialog that may be open when the answer of a save dialog or of the mail
    program comes. */
void showError (const juce::WeakReference<PanelHost>& host, const juce::String& message)
{
    if (host == nullptr)
        return;
    Dialog::Config config { "Error", message.toStdString(), { { "OK", {}, true } } };
    host->getOverlayManager().showDialogInTurn (config);
}

/** Writes the report into `file`. False when there is nothing to report yet, or when it cannot
    be written: then an "Error" dialog tells why. */
bool writeReport (PanelHost& host, const juce::File& file)
{
    auto& generator = host.getReportGenerator();
    if (generator.createReport (file))
        return true;
    if (generator.hasMeasuredRange())
        showError (&host, "Could not write the report. " + generator.getLastError());
    return false;
}
} // namespace

juce::String createFileName (juce::Time now)
{
    return juce::String (ProductInfo::name) + " Report " + now.formatted ("%d.%m.%y") + ".txt";
}

void saveToFile (PanelHost& host)
{
    auto& desktop = host.getDesktop();
    const auto initialFile = desktop.getDesktopFolder().getChildFile (createFileName (juce::Time::getCurrentTime()));
    const juce::WeakReference<PanelHost> weakHost (&host);
    desktop.chooseFileToSave ("Choose a file to save", initialFile, [weakHost] (const juce::File& chosen) {
        if (weakHost == nullptr || chosen == juce::File())
            return;
        if (writeReport (*weakHost, chosen))
            weakHost->getDesktop().openFile (chosen, {});
    });
}

void sendViaMail (PanelHost& host)
{
    if (! host.getReportGenerator().hasMeasuredRange())
        return;

    auto& desktop = host.getDesktop();
    const auto name = createFileName (juce::Time::getCurrentTime());
    const auto folder = desktop.getPrivateMailFolder();
    if (folder == juce::File())
    {
        showError (&host, "Could not write the report: there is no private folder for mail.");
        return;
    }

    const auto file = folder.getChildFile (name);
    if (! writeReport (host, file))
        return;

    const juce::WeakReference<PanelHost> weakHost (&host);
    desktop.composeMail (name, file, [weakHost] (bool reached) {
        if (! reached)
            showError (weakHost, mailFailedMessage);
    });
}

} // namespace ReportExport
