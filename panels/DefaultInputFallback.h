#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** A device setup without any input channel meters silence. Reading the setup through this
    object opens the default devices with every input (and no output) instead, and reads the setup
    again; but only once while the input set stays empty, so that a default device that has no
    inputs either is not opened again on every read. An input set that is not empty arms it again.
    Shared by the audio page's device rows, and kept across rebuilds of the page by its
    `PanelHost`. Message thread.

    @code
    const auto setup = host.getDefaultInputFallback().readSetup (deviceManager);
    @endcode */
class DefaultInputFallback
{
public:
    /** The inputs asked for when falling back: all a device has. */
    static constexpr int allInputs = 256;

    /** `devices`' setup, read after falling back to the default devices when it has no inputs
        and that has not been tried since its inputs were last not empty. */
    juce::AudioDeviceManager::AudioDeviceSetup readSetup (juce::AudioDeviceManager& devices);

private:
    bool tried = false;
};
