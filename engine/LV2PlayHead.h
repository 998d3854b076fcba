#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Audio
{

/** The transport of an LV2 host. An LV2 host tells a position (a point and a speed) only when its
    transport changes, and JUCE's LV2 client reports it only for the block that brought it: this
    keeps the last position the host told and, for a block without one, reports it carried on by
    the blocks since while it says playing and has a sample time (seconds and beats move with it
    where the host gave them; bars stay as told). A stopped position stays where it is; a new one
    from the host is taken as it is. Before the host's first position it reports a default one (no
    time, not playing). A position with nothing set counts as none.

    Used on the audio thread only; never allocates, locks or waits.

    @code
    auto position = lv2PlayHead.next (processor.getPlayHead(), buffer.getNumSamples(), processor.getSampleRate());
    @endcode */
class LV2PlayHead
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    /** The position at the start of the next block of `numSamples` at `sampleRate`. */
    PositionInfo next (juce::AudioPlayHead* hostPlayHead, int numSamples, double sampleRate) noexcept
    {
        if (hostPlayHead != nullptr)
            if (auto told = hostPlayHead->getPosition(); told && *told != PositionInfo {})
                last = *told;

        if (! last)
            return {};

        const auto position = *last;
        carryOn (*last, numSamples, sampleRate);
        return position;
    }

private:
    static void carryOn (PositionInfo& position, int numSamples, double sampleRate) noexcept
    {
        const auto samples = position.getTimeInSamples();
        if (! (position.getIsPlaying() || position.getIsRecording()) || ! samples || numSamples <= 0)
            return;

        position.setTimeInSamples (*samples + numSamples);

        if (! (sampleRate > 0.0))
            return;

        const double seconds = (double) numSamples / sampleRate;
        if (const auto timeInSeconds = position.getTimeInSeconds())
            position.setTimeInSeconds (*timeInSeconds + seconds);
        if (const auto ppq = position.getPpqPosition())
            if (const auto bpm = position.getBpm())
                position.setPpqPosition (*ppq + seconds * *bpm / 60.0);
    }

    std::optional<PositionInfo> last;
};

} // namespace Audio
