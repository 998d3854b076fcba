#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvala::test
{

/** A host transport that tests and benchmarks drive: it reports `playing` and `timeInSamples`,
    or no position at all while `hasPosition` is false. Moving the time on is the caller's part. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (timeInSamples);
        return info;
    }

    bool hasPosition = true;
    bool playing = false;
    juce::int64 timeInSamples = 0;
};

} // namespace orvala::test
