#pragma once

#include "panels/IOManagerListenerOnMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows the host's channel layout ("Stereo", "5.1 Surround", ...) in a label and keeps it
    current. Owned by the label and deleted with it. Message thread. */
class AudioBusLabelSyncronizer : public IOManagerListenerOnMessageThread
{
public:
    AudioBusLabelSyncronizer (Audio::IOManager& manager, juce::Label& label);

    /** A new synchroniser owned by `label`; the label shows the layout at once. */
    static AudioBusLabelSyncronizer* attachTo (Audio::IOManager& manager, juce::Label& label);

private:
    void connectionChangedOnMessageThread() override;

    juce::Component::SafePointer<juce::Label> label;
};
