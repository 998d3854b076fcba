/*
 * Keeps a sorted list of disjoint time spans and joins new spans into it. Each change is made
 * under the spin lock and ends by publishing the enclosing range, so readers of that range take no
 * lock, while a reader that wants the whole list copies it under the lock.
 */
#include "engine/units/ModifiedRanges.h"

#include <algorithm>

namespace Audio
{

namespace
{
/** a <= b on the time line; an equal position at another rate does not count as equal. */
bool atOrBefore (const Time& a, const Time& b) noexcept
{
    // Sample 100 at 44100 Hz and sample 100 at 48000 Hz are each not at or before the other.
    return a.samples < b.samples || (a.samples == b.samples && a.sampleRate == b.sampleRate);
}

bool contains (const TimeRange& r, const Time& t) noexcept { return atOrBefore (r.start, t) && atOrBefore (t, r.end); }
} // namespace

void ModifiedRanges::merge (const TimeRange& range)
{
    const juce::SpinLock::ScopedLockType sl (rangesLock);
    auto merged = range;

    if (merged.end.samples < merged.start.samples)
        std::swap (merged.start, merged.end);

    // Every stored span that holds an end of the new one, or lies inside it, joins it.
    auto first = std::find_if (ranges.begin(), ranges.end(), [&] (const TimeRange& r)
                               { return contains (r, merged.start) || atOrBefore (merged.start, r.start); });
    // With [0, 100] and [200, 300] stored, a new [50, 250] takes in both and becomes [0, 300]; a
    // new [120, 150] takes in neither and is inserted before [200, 300].
    auto last = first;

    while (last != ranges.end() && (contains (*last, merged.end) || atOrBefore (last->end, merged.end)))
        ++last;

    if (first != last)
    {
        if (first->start.samples < merged.start.samples)
            merged.start = first->start;

        if (std::prev (last)->end.samples > merged.end.samples)
            merged.end = std::prev (last)->end;

        // Nothing changes when one stored span already holds the whole new one.
        if (std::next (first) == last && *first == merged)
            return;

        first = ranges.erase (first, last);
    }

    ranges.insert (first, merged);
    publish();
}

void ModifiedRanges::appendBlock (const Time& blockStart, const Time& blockEnd)
{
    const juce::SpinLock::ScopedLockType sl (rangesLock);

    if (ranges.empty() || ranges.back().end.samples < blockStart.samples)
    {
        // The span starts at the block's end, the time its history entry carries: blocks 0 to 100
        // and 100 to 200 give [100, 200].
        ranges.push_back ({ blockEnd, blockEnd });
    }
    else
    {
        ranges.back().end = blockEnd;

        // Keeps start at or before end when a block ends ahead of the whole span.
        if (blockEnd.samples < ranges.back().start.samples)
            ranges.back().start = blockEnd;
    }

    publish();
}

void ModifiedRanges::clear()
{
    const juce::SpinLock::ScopedLockType sl (rangesLock);
    ranges.clear();
    publish();
}

std::vector<TimeRange> ModifiedRanges::copyRanges() const
{
    std::vector<TimeRange> copy;

    for (;;)
    {
        std::size_t needed = 0;
        {
            const juce::SpinLock::ScopedLockType sl (rangesLock);
            needed = ranges.size();

            if (copy.capacity() >= needed)
            {
                copy.assign (ranges.begin(), ranges.end());
                return copy;
            }
        }

        // Allocates with the lock released; the list may grow meanwhile, so the loop checks again,
        // and the spare room makes another round unlikely.
        copy.reserve (needed + 8);
    }
}

std::optional<TimeRange> ModifiedRanges::getEnclosingRange() const
{
    const auto p = enclosing.load();
    return p.present ? std::optional<TimeRange> (p.range) : std::nullopt;
}

// Runs with `rangesLock` held, so the range matches the list just changed.
void ModifiedRanges::publish()
{
    const auto range = TimeRange::getEnclosingRange (ranges);
    enclosing.store ({ range.value_or (TimeRange {}), range.has_value() });
}

} // namespace Audio
