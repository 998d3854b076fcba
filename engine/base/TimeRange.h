#pragma once

#include "engine/base/Time.h"

#include <optional>
#include <vector>

namespace Audio
{

/** Two times of the measurement time line. Ranges built by the time line are ordered
    (start.samples <= end.samples); ranges compare their ends on samples alone. Its `juce::var`
    form is the array [start, end] of the two times' var forms. */
struct TimeRange
{
    Time start;
    Time end;

    TimeRange() = default;
    constexpr TimeRange (Time startToUse, Time endToUse) noexcept : start (startToUse), end (endToUse) {}

    /** end.samples - start.samples. */
    std::int64_t getLengthInSamples() const noexcept { return end.samples - start.samples; }

    /** start.samples <= samples <= end.samples. */
    bool contains (std::int64_t samples) const noexcept { return start.samples <= samples && samples <= end.samples; }

    /** Both ends equal in position and rate. */
    bool operator== (const TimeRange& other) const noexcept { return start == other.start && end == other.end; }
    bool operator!= (const TimeRange& other) const noexcept { return ! operator== (other); }

    /** A range at `rate` of the same length as `range` (converted from the rate of its end),
        centred on `centreInSamples`. Used by the history view's zoom. */
    static TimeRange centredOn (const TimeRange& range, std::int64_t centreInSamples, double rate);

    /** From the first range's start to the last range's end, the two swapped when the end lies
        before the start; nothing for an empty list. */
    static std::optional<TimeRange> getEnclosingRange (const std::vector<TimeRange>& ranges);
};

} // namespace Audio

template <>
struct juce::VariantConverter<Audio::TimeRange>
{
    /** [start, end], each in the var form of `Audio::Time`. */
    static juce::var toVar (const Audio::TimeRange& range);

    /** An array of exactly two whose times both have a rate of at least 1 gives the two times,
        swapped when the second has fewer samples; anything else gives two zero times. */
    static Audio::TimeRange fromVar (const juce::var& v);
};
