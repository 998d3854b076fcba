#pragma once

#include "engine/AbstractTimeLinePosition.h"

#include <functional>

namespace Audio
{

/** The time line follows the wall clock ("systemTime"): the local time of day at the start of
    the measurement plus the samples counted since. The first update after construction or
    `reset` fixes the time of day of the start. Saved keys: "position" and "startOffset". */
class SystemTimePosition : public AbstractTimeLinePosition
{
public:
    /** Where the position reads the time and the time zone. The default is the system's; tests
        inject fixed ones. */
    struct Clock
    {
        /** Milliseconds since the epoch (seconds x 1000 + microseconds / 1000). */
        std::function<std::int64_t()> currentTimeInMs;

        /** Seconds since the epoch of the local midnight that starts the day containing
            `secondsSinceEpoch` (the local date with hour, minute and second 0). */
        std::function<std::int64_t (std::int64_t secondsSinceEpoch)> localMidnightInSeconds;

        /** The system's clock (`gettimeofday`) and time zone (`localtime_r`, `mktime`). */
        static Clock system();
    };

    SystemTimePosition();
    explicit SystemTimePosition (Clock clockToUse);

    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    std::optional<Time> getPosition() const override;
    void advance (std::int64_t numSamples) override;
    void rewind (std::int64_t numSamples) override;
    void reset() override;
    void update (double sampleRate, const std::optional<juce::AudioPlayHead::PositionInfo>& info) override;

private:
    Clock clock;
    std::optional<Time> position;    // samples counted since the start
    std::optional<Time> startOffset; // local time of day at the start, in samples since midnight
};

} // namespace Audio
