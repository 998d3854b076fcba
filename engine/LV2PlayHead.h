#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

namespace Audio
{

/** The transport of an LV2 host. An LV2 host tells a position (a point and a speed) only when its
    transport changes, and JUCE's LV2 client reports it only for the block that brought it: this
    keeps the last position the host told and, for a block without one, reports it carried on by
    the blocks since while it says playing and has a sample time (seconds and beats move with it
    where the host gave them; bars stay as told). A stopped position stays where it is.

    Every position the host sends counts as told, however little it holds: a speed of 0 alone (a
    stop, which JUCE's client reports as a position with nothing but "not playing") stops the
    transport where it stands. As LV2 positions go, a position updates what it holds: its play
    state, and the sample time (with the seconds), tempo, beat, bar and time signature it gives;
    what it leaves out keeps its value from before. Before the host's first position, and after
    `forget`, it reports a default one (no time, not playing).

    Used on the audio thread only, but `forget`, which any thread may call; never allocates,
    locks or waits.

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
        if (forgetRequested.load (std::memory_order_relaxed) && forgetRequested.exchange (false))
            last.reset();

        if (hostPlayHead != nullptr)
            if (auto told = hostPlayHead->getPosition())
                last = last ? updated (*last, *told) : *told;

        if (! last)
            return {};

        const auto position = *last;
        carryOn (*last, numSamples, sampleRate);
        return position;
    }

    /** Forgets what the host told, from the next block on (at release and preparation: a host
        tells its transport afresh after them). Any thread. */
    void forget() noexcept { forgetRequested.store (true); }

private:
    /** `known` updated by what `told` holds. */
    static PositionInfo updated (const PositionInfo& known, const PositionInfo& told) noexcept
    {
        auto position = told;
        if (! told.getTimeInSamples())
        {
            position.setTimeInSamples (known.getTimeInSamples());
            position.setTimeInSeconds (known.getTimeInSeconds());
        }
        if (! told.getBpm())
            position.setBpm (known.getBpm());
        if (! told.getPpqPosition())
            position.setPpqPosition (known.getPpqPosition());
        if (! told.getBarCount())
            position.setBarCount (known.getBarCount());
        if (! told.getTimeSignature())
            position.setTimeSignature (known.getTimeSignature());
        return position;
    }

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
    std::atomic<bool> forgetRequested { false };
};

} // namespace Audio
