#pragma once

#include "panels/IOManagerListenerOnMessageThread.h"
#include "panels/PanelHost.h"

#include <vector>

/** Keeps a combo box and the measured channel layout in step: lists every layout the channel
    configuration supports (item i stands for the i-th), shows the current one, applies the
    user's choice (after the layout confirmation while data exist; "Cancel" shows the current
    layout again) and follows every change of the configuration. Owned by its combo box and
    deleted with it; an answer to its confirmation that comes after that does nothing.
    Message thread. */
class AudioBusComboBoxSyncronizer : public juce::ComboBox::Listener,
                                    public IOManagerListenerOnMessageThread
{
public:
    AudioBusComboBoxSyncronizer (PanelHost& host, juce::WeakReference<juce::Component> comboBox);
    ~AudioBusComboBoxSyncronizer() override;

    /** A new synchroniser owned by `box`. */
    static AudioBusComboBoxSyncronizer* attachTo (PanelHost& host, juce::ComboBox& box);

    /** Lists the supported layouts again and selects the current one, without notification. */
    void rebuildItems();

    void comboBoxChanged (juce::ComboBox* box) override;

    const std::vector<juce::AudioChannelSet>& getLayouts() const noexcept { return layouts; }

private:
    void connectionChangedOnMessageThread() override { rebuildItems(); }
    juce::ComboBox* getComboBox() const;

    PanelHost& host;
    juce::WeakReference<juce::Component> comboBox;
    std::vector<juce::AudioChannelSet> layouts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioBusComboBoxSyncronizer)
    JUCE_DECLARE_NON_COPYABLE (AudioBusComboBoxSyncronizer)
};
