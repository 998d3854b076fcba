#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One block handed to a measuring unit: `numSamples` samples of every channel of `buffer`,
    starting at `startSample`. The unit reads the buffer during `process` only. */
struct ProcessingBlock
{
    juce::AudioBuffer<float>* buffer = nullptr;
    int startSample = 0;
    int numSamples = 0;
};
