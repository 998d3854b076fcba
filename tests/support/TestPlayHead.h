#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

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

/** Feeds `signal` into both channels of a stereo processor in blocks of `blockSize` (a last
    partial block is left out), moving `head` on by each block. The caller's thread. */
inline void feedStereo (juce::AudioProcessor& processor, TestPlayHead& head, const std::vector<float>& signal, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (std::size_t done = 0; done + (std::size_t) blockSize <= signal.size(); done += (std::size_t) blockSize)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal.data() + done, blockSize);
        processor.processBlock (buffer, midi);
        head.timeInSamples += blockSize;
    }
}

} // namespace orvala::test
