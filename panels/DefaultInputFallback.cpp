#include "panels/DefaultInputFallback.h"

juce::AudioDeviceManager::AudioDeviceSetup DefaultInputFallback::readSetup (juce::AudioDeviceManager& devices)
{
    auto setup = devices.getAudioDeviceSetup();
    if (! setup.inputChannels.isZero())
    {
        tried = false;
        return setup;
    }
    if (tried)
        return setup;

    tried = true;
    // Its error is the device manager's to keep: the rows show whatever setup it ends with.
    devices.initialiseWithDefaultDevices (allInputs, 0);
    return devices.getAudioDeviceSetup();
}
