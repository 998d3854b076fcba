#include "engine/PluginProcessor.h"

#include "engine/PluginProcessorImpl.h"


namespace Audio
{

PluginProcessor::PluginProcessor (bool isFileProcessor)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Main", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Main", juce::AudioChannelSet::stereo(), true)),
      hostIdentity ([this] { return HostIdentity { juce::PluginHostType().type, wrapperType }; }),
      fileProcessor (isFileProcessor)
{
    impl = std::make_unique<Impl> (*this, isFileProcessor);
}

PluginProcessor::~PluginProcessor()
{
    impl.reset();
}

const juce::String PluginProcessor::getName() const { return "ORVALA"; }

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

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Pass-through: the output buffer already holds the input.
    impl->handOver (buffer);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    bool supported = false;
    guarded ("layout check", [&] {
        const auto identity = hostIdentity ? hostIdentity() : HostIdentity {};
        supported = Impl::isLayoutSupported (layouts, identity);
    });
    return supported;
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
