#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One block handed to a measuring unit: `numSamples` samples of every channel of `buffer`,
    starting at `startSample`. The unit reads the buffer during `process` only, unless
    `samplesStay`: then the samples (not the buffer object) stay where and as they are until the
    engine settles the units' sample caches (`settleSampleCache`), which may refer to them until
    then instead of copying them (offline hand-overs, never the real-time path). */
struct ProcessingBlock
{
    juce::AudioBuffer<float>* buffer = nullptr;
    int startSample = 0;
    int numSamples = 0;
    bool samplesStay = false;
};
