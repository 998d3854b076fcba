#pragma once

#include "editor/Peer.h"

/** The panels that the editor opens, as the panels library supplies them: the contents of the
    setup and export panels, the About dialog, the head's drop zone and the report export.
    Stateless; one instance serves every editor. Message thread. */
class EditorPanels : public Peer::PanelProvider
{
public:
    /** The editor of a host-facing processor, with these panels. */
    static juce::AudioProcessorEditor* createEditor (Audio::PluginProcessor& processor);

    /** The about box. */
    std::unique_ptr<juce::Component> createAboutPanel (Peer&) override;

    /** The drop zone for files to measure (`OfflineMeterFileDragAndDropComponent`): a dropped file
        opens a dropped-file window over `editor` (`FileMeterComponent`). */
    std::unique_ptr<juce::Component> createDropZone (Peer& editor, std::unique_ptr<juce::Component> idleIcon,
                                                     std::unique_ptr<juce::Component> dropIcon,
                                                     std::function<void()> onClick) override;
};
