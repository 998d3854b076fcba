/*
 * Connects the host's calls to Impl, which does the measuring; calls that may throw run inside
 * guarded, so a failure ends there and the preset result is returned. Bus callbacks lead to Impl's
 * updateIOManager, which brings the measured layout in line with the bus. For files and sessions,
 * prepareForOffline plays the host's part: it sets rate, block size and bus layout, prepares, then
 * checks what the engine took on.
 */
#include "engine/PluginProcessor.h"

#include "engine/PluginProcessorImpl.h"
#include "engine/base/ChannelLimits.h"
#include "engine/base/ProductInfo.h"
#include "engine/base/StreamLimits.h"

#include <atomic>

namespace Audio
{

PluginProcessor::PluginProcessor (bool isFileProcessor, bool watchedFromStart)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Main", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Main", juce::AudioChannelSet::stereo(), true)),
      hostIdentity ([this] { return HostIdentity { juce::PluginHostType().type, wrapperType }; }),
      fileProcessor (isFileProcessor)
{
    // Built last, because Impl's constructor already uses this processor. Bus callbacks that
    // arrive before the assignment find a null impl and are ignored; Impl reads the layout itself
    // at the end of its construction.
    impl = std::make_unique<Impl> (*this, isFileProcessor, watchedFromStart);
}

PluginProcessor::~PluginProcessor()
{
    // reset clears the pointer before it deletes Impl, so a bus callback during the destruction is
    // ignored, and the processor's other members still exist while Impl shuts down.
    impl.reset();
}

const juce::String PluginProcessor::getName() const { return ProductInfo::name; }

namespace
{
std::atomic<PluginProcessor::EditorFactory> editorFactory { nullptr };
} // namespace

void PluginProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory = factory;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    juce::AudioProcessorEditor* editor = nullptr;
    // Loaded once, so that the factory tested is the one called even if another is installed
    // meanwhile.
    if (auto factory = editorFactory.load())
        guarded ("opening the editor", [&] { editor = factory (*this); });
    return editor;
}

bool PluginProcessor::hasEditor() const
{
    return editorFactory.load() != nullptr;
}

Engine& PluginProcessor::getEngine() noexcept { return *impl; }
const Engine& PluginProcessor::getEngine() const noexcept { return *impl; }

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    guarded ("preparation", [&] { impl->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock); });
}

void PluginProcessor::releaseResources()
{
    guarded ("release", [&] { impl->releaseResources(); });
}

// Needs no guarded: handOver is noexcept and catches everything itself.
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Pass-through: the output buffer already holds the input.
    impl->handOver (buffer);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Stays false when the check throws, which refuses the layout.
    bool supported = false;
    guarded ("layout check", [&] {
        // hostIdentity can be replaced, and calling an empty function would throw; an empty one
        // counts as an unknown host.
        const auto identity = hostIdentity ? hostIdentity() : HostIdentity {};
        supported = Impl::isLayoutSupported (layouts, identity);
    });
    return supported;
}

juce::String PluginProcessor::prepareForOffline (const juce::AudioChannelSet& layout, double sampleRate, int blockSize)
{
    // The negated range also refuses NaN, which fails both comparisons. In the message 500.000 is
    // shortened to 500.
    if (! (sampleRate >= minSampleRate && sampleRate <= maxSampleRate))
        return "the sample rate of " + juce::String (sampleRate, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")
             + " Hz lies outside " + juce::String ((int) (minSampleRate / 1000.0)) + " to " + juce::String ((int) (maxSampleRate / 1000.0))
             + " kHz";
    if (blockSize < 1 || blockSize > maxBlockSize)
        return "the block size of " + juce::String (blockSize) + " samples lies outside 1 to " + juce::String (maxBlockSize);

    const auto refusal = "the meter cannot measure " + juce::String (layout.size()) + " channels ("
                       + (layout.size() > 0 ? layout.getDescription() : juce::String ("no speakers")) + ")";
    if (layout.size() < 1 || layout.size() > maxNumChannels)
        return refusal;

    // A bus that refuses the layout (a decoded 6.1 or 7.1 file names its speakers in WAV order,
    // which no named set has) serves with another set of as many channels, its own or the
    // canonical one, whose channels then reach the measured channels of the layout one by one.
    const auto busTakes = [this] (const juce::AudioChannelSet& set)
    {
        // Input and output change together because a layout with two different main sets is
        // refused.
        auto candidate = getBusesLayout();
        candidate.getChannelSet (true, 0) = set;
        candidate.getChannelSet (false, 0) = set;
        return isBusesLayoutSupported (candidate);
    };
    const auto sameCount = juce::AudioChannelSet::canonicalChannelSet (layout.size());
    const bool takesLayout = busTakes (layout);
    // Refused only if the bus takes neither this layout nor the canonical set and does not already
    // have as many channels. Nothing has been changed up to here.
    if (! takesLayout && getMainBusNumInputChannels() != layout.size() && ! busTakes (sameCount))
        return refusal;

    // Impl reads the rate and block size back from the processor, so they must be set before it
    // prepares.
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    if (! takesLayout && getMainBusNumInputChannels() != layout.size())
        setChannelLayoutOfBus (true, 0, sameCount);
    setChannelLayoutOfBus (true, 0, layout);
    // The number of channels decides, not the set's name: the bus may have kept another set of the
    // same size.
    if (getMainBusNumInputChannels() != layout.size())
        return refusal;

    prepareToPlay (sampleRate, blockSize);
    auto& engine = getEngine();
    // On a file processor updateIOManager returns before it sets the measured layout, so that is
    // done here.
    engine.getIOManager().setLayout (layout, juce::sendNotificationSync);

    // prepareToPlay reports nothing back, so success is read from the engine: the measured layout
    // must be the one asked for, with as many active channels.
    if (engine.getIOManager().getInternalLayout() != layout || engine.getActiveChannels().countNumberOfSetBits() != layout.size())
        return refusal;
    return {};
}

juce::String PluginProcessor::restoreSession (const juce::AudioChannelSet& layout, double sampleRate, int blockSize,
                                              const juce::MemoryBlock* state)
{
    // The destructor clears the mark on every way out, a refusal or an exception included.
    struct RestoringMark
    {
        Impl& engine;
        explicit RestoringMark (Impl& e) : engine (e) { engine.setRestoringState (true); }
        ~RestoringMark() { engine.setRestoringState (false); }
    } mark (*impl);

    auto refusal = prepareForOffline (layout, sampleRate, blockSize);
    // A refused configuration never gets the state.
    if (refusal.isEmpty() && state != nullptr)
        setStateInformation (state->getData(), (int) state->getSize());
    return refusal;
}

void PluginProcessor::numChannelsChanged()
{
    if (impl != nullptr)
        guarded ("channel change", [&] { impl->updateIOManager(); });
}

void PluginProcessor::numBusesChanged()
{
    if (impl != nullptr)
        guarded ("bus change", [&] { impl->updateIOManager(); });
}

void PluginProcessor::processorLayoutsChanged()
{
    if (impl != nullptr)
        guarded ("layout change", [&] { impl->updateIOManager(); });
}

} // namespace Audio
