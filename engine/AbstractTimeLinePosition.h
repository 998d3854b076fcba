#pragma once

#include "engine/base/Restorable.h"
#include "engine/base/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Audio
{

/** One way of producing the measurement time of each block: the host's play head, a counter of
    processed samples or the wall clock. The per-block step updates every position with every
    block and advances it after each measured block; the position manager makes one of them the
    time line's source. All operations run on the worker thread or on the thread that prepares
    or resets the engine (never at the same time); there is no locking inside. */
class AbstractTimeLinePosition : public Restorable
{
public:
    ~AbstractTimeLinePosition() override = default;

    /** The current time, or nothing when the position has none yet. */
    virtual std::optional<Time> getPosition() const = 0;

    /** Moves the position forward by `numSamples`. */
    virtual void advance (std::int64_t numSamples) = 0;

    /** Moves the position back by `numSamples`. */
    virtual void rewind (std::int64_t numSamples) = 0;

    /** Forgets the position, as after construction (the processed-sample counter restarts at 0). */
    virtual void reset() = 0;

    /** Called for every block with the prepared sample rate and the block's play-head
        information when the host supplied one. */
    virtual void update (double sampleRate, const std::optional<juce::AudioPlayHead::PositionInfo>& info) = 0;
};

} // namespace Audio
