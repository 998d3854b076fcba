#pragma once

#include "engine/base/SeqLockValue.h"
#include "engine/base/TimeRange.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Audio
{

/** The spans of the time line whose history a meter has written or rewritten, kept ordered by
    start and disjoint: a new span absorbs every stored span it touches. The thread that owns
    the unit's meter changes and reads the list; any thread reads the enclosing range, which is
    published whole after every change, and may copy the list (`copyRanges`). */
class ModifiedRanges
{
public:
    /** Adds [range.start, range.end]: stored spans that contain either end or lie between them
        join it. Ends compare by samples; at an equal position a stored end counts as equal
        only at the same rate. */
    void merge (const TimeRange& range);

    /** Extends the list by one history block that starts at `blockStart` and ends at
        `blockEnd`: a new span after a gap, otherwise the last span grows to the block's end.
        Used to rebuild the list from a restored history, block by block in time order. */
    void appendBlock (const Time& blockStart, const Time& blockEnd);

    void clear();

    /** The spans (owner thread). */
    const std::vector<TimeRange>& getRanges() const noexcept { return ranges; }

    /** A copy of the spans. Any thread: the owner changes the spans under a short lock that the
        copy takes too (it never allocates while holding it). */
    std::vector<TimeRange> copyRanges() const;

    /** From the first span's start to the last span's end; nothing when empty. Any thread. */
    std::optional<TimeRange> getEnclosingRange() const;

private:
    struct Published
    {
        TimeRange range;
        bool present = false;
    };

    void publish();

    std::vector<TimeRange> ranges;
    mutable juce::SpinLock rangesLock;
    SeqLockValue<Published> enclosing;
};

} // namespace Audio
