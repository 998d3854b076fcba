#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Audio
{

/** The play head of a file being measured: a playing transport at the file position. Only the
    time in samples, the time in seconds and the playing flag are set. The feeding thread moves
    the position; the processor reads it on that same thread. */
class FilePlayHead : public juce::AudioPlayHead
{
public:
    explicit FilePlayHead (double fileSampleRate) : sampleRate (fileSampleRate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto samples = position.load();
        PositionInfo info;
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setIsPlaying (true);
        return info;
    }

    /** The file position in samples of the next block. */
    std::atomic<juce::int64> position { 0 };

private:
    const double sampleRate;
};

} // namespace Audio
