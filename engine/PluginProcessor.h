#pragma once

#include "engine/interface/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Audio
{

/** The measuring processor: one input and one output bus named "Main", stereo by default. Audio
    passes through unchanged; every block is handed to the engine's worker thread, which measures
    it. `isFileProcessor` is true for the private processor that measures dropped files.

    The editor, the panels and the file meter see the engine through `getEngine`. No exception
    ever leaves an override into the host. */
class PluginProcessor : public juce::AudioProcessor
{
public:
    /** Who hosts the plug-in, as far as the accepted channel layouts care. */
    struct HostIdentity
    {
        juce::PluginHostType::HostType host = juce::PluginHostType::UnknownHost;
        juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined;
    };

    explicit PluginProcessor (bool isFileProcessor);
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    /** The editor comes with the user interface; until then there is none. */
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The host's state chunk carries nothing. */
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    void numChannelsChanged() override;
    void numBusesChanged() override;
    void processorLayoutsChanged() override;

    bool isFileProcessor() const noexcept { return fileProcessor; }

    /** The engine behind this processor, for the editor, the panels and the file meter. Lives as
        long as the processor. */
    Engine& getEngine() noexcept;
    const Engine& getEngine() const noexcept;

    /** The host and wrapper used to narrow the accepted layouts (Adobe Premiere Pro, and Ableton
        Live under the VST wrapper, take at most two channels besides 7.0.2 and 7.1.2). Replaced
        by tests to simulate those hosts. */
    std::function<HostIdentity()> hostIdentity;

    class Impl;

private:
    std::unique_ptr<Impl> impl;
    const bool fileProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace Audio
