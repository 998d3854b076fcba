#include "engine/PluginProcessor.h"

// The plug-in wrappers' one way in: each host-facing instance measures live audio.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Audio::PluginProcessor (false);
}
