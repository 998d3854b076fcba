/*
 * Supplies the editor's panels and report commands. The setup panel, the export panel and the
 * report commands each fetch the editor's panel host with the file-wide device source, so that
 * source has to be set before the first of them runs. The about box needs neither, and the drop
 * zone turns a dropped file into a file window over the editor.
 */
#include "panels/EditorPanels.h"

#include "panels/AboutComponent.h"
#include "panels/FileMeterComponent.h"
#include "panels/OfflineMeterFileDragAndDropComponent.h"
#include "panels/ReportExport.h"
#include "panels/ReportPanelFactory.h"
#include "panels/SetupPanelFactory.h"

namespace
{
PeerPanelHost::DeviceSource deviceSource = nullptr;
} // namespace

juce::AudioProcessorEditor* EditorPanels::createEditor (Audio::PluginProcessor& processor)
{
    // One instance, made at the first call, serves every editor through a plain pointer, so it
    // must outlive them all.
    static EditorPanels panels;
    return new Peer (processor, &panels);
}

void EditorPanels::setDeviceSource (PeerPanelHost::DeviceSource source)
{
    deviceSource = source;
}

std::unique_ptr<juce::Component> EditorPanels::createSetupPanel (Peer& editor)
{
    return SetupPanelFactory::create (PeerPanelHost::get (editor, deviceSource));
}

std::unique_ptr<juce::Component> EditorPanels::createExportPanel (Peer& editor)
{
    return ReportPanelFactory::create (PeerPanelHost::get (editor, deviceSource));
}

std::unique_ptr<juce::Component> EditorPanels::createAboutPanel (Peer&)
{
    return std::make_unique<AboutComponent>();
}

std::unique_ptr<juce::Component> EditorPanels::createDropZone (Peer& editor, std::unique_ptr<juce::Component> idleIcon,
                                                               std::unique_ptr<juce::Component> dropIcon,
                                                               std::function<void()> onClick)
{
    /** The editor as the dropped-file window's host, while the window opens. */
    struct WindowHost : FileMeterComponent::Host
    {
        explicit WindowHost (Peer& e) : editor (e) {}
        juce::Component& getFileMeterParent() override { return editor; }
        juce::ValueTree getFileMeterSettings() override { return editor.getSettings(); }
        Peer& editor;
    };

    auto zone = std::make_unique<OfflineMeterFileDragAndDropComponent>();
    zone->setIdleIcon (std::move (idleIcon), juce::RelativeRectangle ("0, 0, parent.width, parent.height"));
    // The four parts are left, top, right and bottom, not width and height: in a zone of 100 by 50
    // the drop icon spans 20, 10 to 80, 40.
    zone->setDropIcon (std::move (dropIcon), juce::RelativeRectangle ("parent.width * 0.2, parent.height * 0.2, "
                                                                      "parent.width * 0.8, parent.height * 0.8"));
    zone->onClick = std::move (onClick);
    // The callback can outlive the editor, so it holds a safe pointer that turns null when the
    // editor is deleted.
    zone->onFileDropped = [safeEditor = juce::Component::SafePointer<Peer> (&editor)] (const juce::File& file)
    {
        if (safeEditor == nullptr)
            return;
        // This host lives on the stack, so it is valid only until openFile returns.
        WindowHost host (*safeEditor);
        FileMeterComponent::openFile (file, host);
    };
    return zone;
}

bool EditorPanels::exportReport (Peer& editor, bool mail)
{
    auto& host = PeerPanelHost::get (editor, deviceSource);
    if (mail)
        ReportExport::sendViaMail (host);
    else
        ReportExport::saveToFile (host);
    return true;
}
