#include "engine/PluginProcessor.h"

namespace Audio
{

PluginProcessor::PluginProcessor (bool isFileProcessor)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Main", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Main", juce::AudioChannelSet::stereo(), true)),
      fileProcessor (isFileProcessor)
{
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const { return "ORVALA"; }

void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    return ! in.isDisabled() && in == layouts.getMainOutputChannelSet();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Pass-through: the output buffer already holds the input.
}

} // namespace Audio
