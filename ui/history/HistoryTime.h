#pragma once

#include "engine/base/TimeRange.h"

#include <utility>

/** Time arithmetic shared by the history data providers. Conversions round to the nearest
    sample, halves away from zero (`Audio::Time::convertedTo`). */
namespace HistoryTime
{

/** The range with its ends exchanged when the end lies before the start. */
inline Audio::TimeRange ordered (Audio::TimeRange range) noexcept
{
    if (range.end.samples < range.start.samples)
        std::swap (range.start, range.end);

    return range;
}

/** Both ends converted to `rate`, then ordered. */
inline Audio::TimeRange convertedTo (const Audio::TimeRange& range, double rate) noexcept
{
    return ordered ({ range.start.convertedTo (rate), range.end.convertedTo (rate) });
}

/** a lies before b, or at the same position at the same rate. */
inline bool atOrBefore (const Audio::Time& a, const Audio::Time& b) noexcept
{
    return a.samples < b.samples || (a.samples == b.samples && a.sampleRate == b.sampleRate);
}

/** `t` lies in [range.start, range.end], an end counting only at the same rate. */
inline bool contains (const Audio::TimeRange& range, const Audio::Time& t) noexcept
{
    return atOrBefore (range.start, t) && atOrBefore (t, range.end);
}

} // namespace HistoryTime
