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

    /** `watchedFromStart` false: nobody edits a profile or watches the values until an editor
        says so (`Engine::setWatched`, `ProfileManager::setEditsExpected`); no timer starts. */
    explicit PluginProcessor (bool isFileProcessor, bool watchedFromStart = true);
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

    /** Makes the editor of a processor (the host owns it); may throw. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (PluginProcessor&);

    /** Installs the maker of the editor, process-wide: the plug-in module installs the user
        interface before it creates a processor. The engine itself knows no editor. Any thread. */
    static void setEditorFactory (EditorFactory factory) noexcept;

    /** A new editor from the installed factory; null without one, or when building it failed
        (reported, never thrown into the host). */
    juce::AudioProcessorEditor* createEditor() override;
    /** True once an editor factory is installed. */
    bool hasEditor() const override;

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

    /** Prepares the processor to measure a file, or the configuration of a saved session, that
        it is fed itself: sample rate and block size, the main input bus and the measured channels
        set to `layout`, then prepared. Refused, with nothing changed, for a rate outside
        `minSampleRate` .. `maxSampleRate`, a block size outside 1 .. `maxBlockSize` and a layout
        whose channels the bus cannot take; refused afterwards when the engine does not measure
        every channel of the layout. Returns an empty text when prepared, else one sentence that
        says why not. On the message thread or with the message manager locked (it writes the
        bus layout and notifies the bus manager's listeners). */
    juce::String prepareForOffline (const juce::AudioChannelSet& layout, double sampleRate, int blockSize);

    /** Takes on a saved session: prepares as `prepareForOffline` does, then hands `state` (the
        host-state block the session holds, when it holds one) to `setStateInformation`. The
        engine publishes "isRestoringState" true from the start to the end of the call. Returns
        what `prepareForOffline` returns. Threads as `prepareForOffline`. */
    juce::String restoreSession (const juce::AudioChannelSet& layout, double sampleRate, int blockSize,
                                 const juce::MemoryBlock* state);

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
