#pragma once

#include "engine/AbstractTimeLinePosition.h"
#include "engine/base/Restorable.h"
#include "engine/base/TimeRange.h"

#include <optional>

namespace Audio
{

/** The measurement time line: follows the active time position block by block and keeps the
    span of time measured so far. The position manager sets its source.

    Runs on the worker thread (per-block step) and on the thread that prepares or resets the
    engine, never both at once; other threads read the published values the per-block step
    fills from it. Saved keys: "position" and "range". */
class TimeLine : public Restorable
{
public:
    TimeLine() = default;

    /** Takes the source's current time and grows (or restarts) the measured range. */
    void update();

    /** The source's time at the last update. */
    std::optional<Time> getCurrentTime() const { return currentTime; }

    /** The span measured so far, when valid. */
    std::optional<TimeRange> getRange() const;

    /** The active position (owned by the manager); null when none is selected. */
    AbstractTimeLinePosition* getSource() const noexcept { return source; }

    /** Makes `newSource` the active position and starts over: no current time, an invalid
        range and a range restart at the next update. */
    void setSource (AbstractTimeLinePosition* newSource);

    /** The engine reset: the next update restarts the range; the source (when there is one) is
        reset; current time and range are cleared. */
    void reset();

    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

private:
    void clear();

    AbstractTimeLinePosition* source = nullptr;
    std::optional<Time> currentTime;
    TimeRange range;
    bool rangeValid = false; // clearing the range keeps its bounds
    bool rangeRestart = true;
};

} // namespace Audio
