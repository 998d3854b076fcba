#pragma once

#include "panels/PanelHost.h"

/** Keeps one combo box of the Standalone's audio settings in step with its device manager: the
    device type, the input device, the sample rate or the buffer size. It lists what the device
    manager offers, shows the current setting, applies the user's choice (a device type at once;
    the others after the audio-settings confirmation while data exist, where "Cancel" shows the
    current setting again) and refills after every change the device manager broadcasts. A refill
    reads the setup through the host's `DefaultInputFallback`, so a setup without inputs first
    gets the default devices with all their inputs (once while it stays without). Owned by
    its combo box and deleted after it; an answer to its confirmation that comes after that does
    nothing. Message thread. */
class AudioDevicePropertyComboBoxSyncronizer : public juce::ComboBox::Listener,
                                               public juce::ChangeListener
{
public:
    enum class PropertyType
    {
        deviceType = 0,
        inputDevice = 1,
        sampleRate = 2,
        bufferSize = 3
    };

    AudioDevicePropertyComboBoxSyncronizer (PanelHost& host, juce::AudioDeviceManager& deviceManager,
                                            juce::ComboBox& comboBox, PropertyType type);
    ~AudioDevicePropertyComboBoxSyncronizer() override;

    /** A new synchroniser owned by `box` (deleted on the message thread after it). */
    static AudioDevicePropertyComboBoxSyncronizer* attachTo (PanelHost& host, juce::AudioDeviceManager& deviceManager,
                                                             juce::ComboBox& box, PropertyType type);

    /** Refills the combo box when `source` is the device manager. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    /** "512 samples (11.6ms)": the size, and its duration at `sampleRate` with one decimal. */
    static juce::String formatBufferSize (int samples, double sampleRate);

    /** One value per listed item: type or device names, sample rates (double), buffer sizes (int). */
    const juce::Array<juce::var>& getItemValues() const noexcept { return itemValues; }

    /** Stops following the device manager and applying choices: called as the combo box goes,
        since the synchroniser itself is deleted later and the device manager may be gone by then. */
    void detach();

private:
    void refill();

    PanelHost& host;
    juce::AudioDeviceManager* deviceManager;
    juce::WeakReference<juce::Component> comboBox;
    const PropertyType type;
    juce::Array<juce::var> itemValues;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDevicePropertyComboBoxSyncronizer)
    JUCE_DECLARE_NON_COPYABLE (AudioDevicePropertyComboBoxSyncronizer)
};
