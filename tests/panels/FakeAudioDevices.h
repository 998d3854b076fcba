/*
 * Stands in for audio hardware behind JUCE's device interfaces, so that code which lists, creates
 * and opens devices can run without a driver. The type hands out name lists fixed at construction
 * and creates devices that get copies of its rates, sizes and input channel names. Opening a
 * device just records what was asked for, and the getters report it back. Each device counts its
 * openings in its type's counter through a reference, so the type has to outlive the devices it
 * creates.
 */
#pragma once

// A device type of the test's own for the audio settings page: devices that open at any rate and
// size they are offered, with the channels asked for of those they have, and never call back.

#include <juce_audio_devices/juce_audio_devices.h>

namespace orvala::test
{

struct FakeDevice : juce::AudioIODevice
{
    FakeDevice (const juce::String& name, const juce::String& type, juce::Array<double> sampleRates, juce::Array<int> bufferSizes,
                juce::StringArray inputChannelNames, int& openCount)
        : juce::AudioIODevice (name, type), rates (std::move (sampleRates)), sizes (std::move (bufferSizes)),
          inputNames (std::move (inputChannelNames)), opens (openCount) {}

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return rates; }
    juce::Array<int> getAvailableBufferSizes() override { return sizes; }
    // The first size given is the default; with no sizes given, juce::Array hands back 0.
    int getDefaultBufferSize() override { return sizes.getFirst(); }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double sampleRate, int bufferSize) override
    {
        // Clears the bits from count upwards, so that a channel the device lacks is not reported
        // as active. Asked for channels 0 to 3 with a count of 2, the highest bit is 3, so the two
        // bits from 2 on are cleared and 0 and 1 remain. An empty set has -1 as its highest bit;
        // jmax then keeps the length from going negative.
        const auto within = [] (juce::BigInteger channels, int count) {
            channels.setRange (count, juce::jmax (0, channels.getHighestBit() + 1 - count), false);
            return channels;
        };
        activeInputs = within (inputs, inputNames.size());
        // The 2 has to match the number of names in getOutputChannelNames.
        activeOutputs = within (outputs, 2);
        rate = sampleRate;
        size = bufferSize;
        opened = true;
        ++opens;
        // An empty string tells JUCE that the device opened.
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return size; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    juce::Array<double> rates;
    juce::Array<int> sizes;
    juce::StringArray inputNames;
    int& opens;
    juce::BigInteger activeInputs, activeOutputs;
    double rate = 0.0;
    int size = 0;
    bool opened = false, playing = false;
};

struct FakeDeviceType : juce::AudioIODeviceType
{
    FakeDeviceType (const juce::String& name, juce::StringArray outputNames, juce::StringArray inputNames,
                    juce::Array<double> sampleRates, juce::Array<int> bufferSizes)
        : juce::AudioIODeviceType (name), outputs (std::move (outputNames)), inputs (std::move (inputNames)),
          rates (std::move (sampleRates)), sizes (std::move (bufferSizes)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputs : outputs; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Devices are found by name; a null device, or a name the chosen list lacks, gives -1.
        return device == nullptr ? -1 : (asInput ? inputs : outputs).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The caller owns the new device. It carries the output's name, and the input's when no
        // output is asked for.
        return new FakeDevice (outputName.isNotEmpty() ? outputName : inputName, getTypeName(), rates, sizes, inputChannelNames, opens);
    }

    juce::StringArray outputs, inputs;
    juce::Array<double> rates;
    juce::Array<int> sizes;
    /** The input channels of every device of this type. */
    juce::StringArray inputChannelNames { "In 1", "In 2" };
    /** How often a device of this type was opened. */
    int opens = 0;
};

} // namespace orvala::test
