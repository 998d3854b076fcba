#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Audio
{

/** The transport of the Standalone application. Its audio player never reports a playing
    transport, but a live input is always "playing": this keeps the player's position (or counts
    samples itself when there is none) and reports it as playing, so that the Standalone measures
    its input as a plug-in host would. Used on the audio thread only; never allocates. */
class StandalonePlayHead
{
public:
    /** The position of the next block of `numSamples` at `sampleRate`, from `hostPlayHead` when it
        gives one. */
    juce::AudioPlayHead::PositionInfo next (juce::AudioPlayHead* hostPlayHead, int numSamples, double sampleRate) noexcept
    {
        juce::AudioPlayHead::PositionInfo info;
        if (hostPlayHead != nullptr)
            if (auto position = hostPlayHead->getPosition())
                info = *position;

        if (! info.getTimeInSamples())
            info.setTimeInSamples (samplesSoFar);
        if (! info.getTimeInSeconds() && sampleRate > 0.0)
            info.setTimeInSeconds ((double) *info.getTimeInSamples() / sampleRate);
        info.setIsPlaying (true);

        samplesSoFar = *info.getTimeInSamples() + numSamples;
        return info;
    }

private:
    juce::int64 samplesSoFar = 0;
};

} // namespace Audio
