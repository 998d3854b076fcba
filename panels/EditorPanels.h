#pragma once

#include "editor/Peer.h"
#include "panels/PeerPanelHost.h"

/** The panels that the editor opens, as the panels library supplies them: the contents of the
    setup and export panels, the About dialog, the head's drop zone and the report export.
    Stateless apart from where the Standalone's devices are found; one instance serves every
    editor. Message thread. */
class EditorPanels : public Peer::PanelProvider
{
public:
    /** The editor of a host-facing processor, with these panels. */
    static juce::AudioProcessorEditor* createEditor (Audio::PluginProcessor& processor);

    /** Where the audio page finds the Standalone's device manager (null, the default: nowhere).
        Set once by the plug-in module before any editor opens. */
    static void setDeviceSource (PeerPanelHost::DeviceSource source);

    /** The "SETUP" panel. */
    std::unique_ptr<juce::Component> createSetupPanel (Peer&) override;
    /** The "EXPORT" panel. */
    std::unique_ptr<juce::Component> createExportPanel (Peer&) override;
    /** The about box. */
    std::unique_ptr<juce::Component> createAboutPanel (Peer&) override;
    /** The drop zone for files to measure (`OfflineMeterFileDragAndDropComponent`): a dropped file
        opens a dropped-file window over `editor` (`FileMeterComponent`). */
    std::unique_ptr<juce::Component> createDropZone (Peer& editor, std::unique_ptr<juce::Component> idleIcon,
                                                     std::unique_ptr<juce::Component> dropIcon,
                                                     std::function<void()> onClick) override;
    /** The report commands: the save dialog, or the mail program. */
    bool exportReport (Peer&, bool mail) override;
};
