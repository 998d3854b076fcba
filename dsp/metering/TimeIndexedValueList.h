#pragma once

#include "dsp/framework/Optional.h"
#include "dsp/framework/Range.h"

#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tulmar::Metering
{

/** Ordered (time index, value) entries behind the meters' histories. Time indices count hops or
    blocks on a meter's grid.

    Values are written at `getNextTimeIndex()`, which advances by one per write and can be moved by
    the owner to measure a stretch again: a write to a stored index replaces its value. The list
    records the hull of all indices written (`getModifiedRange`) and the latest run of adjacent
    written indices (`getContinuousModifiedRange`) until the owner clears them.

    The entries lie side by side (eight bytes each for a float value; a day of 100 ms hops takes
    under 7 MB), not one allocation each. Iterators stay valid until the next change of the list.

    Used from one thread at a time. Moving the next index is linear in the distance moved; writing
    at the cursor is O(1) when it replaces an entry or appends, and otherwise moves the entries on
    the shorter side of the cursor. */
template <typename ValueType>
class TimeIndexedValueList
{
public:
    struct Entry
    {
        int timeIndex;
        ValueType value;
    };

    using Entries = std::deque<Entry>;
    using const_iterator = typename Entries::const_iterator;

    TimeIndexedValueList() = default;

    /** Copies entries, next index and ranges; the copy's cursor stands at the same index. */
    TimeIndexedValueList (const TimeIndexedValueList& other) { *this = other; }

    TimeIndexedValueList& operator= (const TimeIndexedValueList& other)
    {
        if (this != &other)
        {
            entries = other.entries;
            nextTimeIndex = other.nextTimeIndex;
            modifiedRange = other.modifiedRange;
            continuousModifiedRange = other.continuousModifiedRange;
            placeCursor();
        }
        return *this;
    }

    /** Takes the entries and the next time index of another list; the cursor moves to the first
        entry at or after that index. This list's modified ranges stay as they are. */
    void takeEntriesOf (const TimeIndexedValueList& other)
    {
        if (this == &other)
            return;
        entries = other.entries;
        nextTimeIndex = other.nextTimeIndex;
        placeCursor();
    }

    const_iterator begin() const noexcept { return entries.begin(); }
    const_iterator end() const noexcept { return entries.end(); }
    std::size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }

    int getNextTimeIndex() const noexcept { return nextTimeIndex; }

    /** Position of the first entry whose index is >= the next time index (or the end). */
    const_iterator getCursor() const noexcept { return entries.begin() + (std::ptrdiff_t) cursor; }

    const optional<Range<int>>& getModifiedRange() const noexcept { return modifiedRange; }
    const optional<Range<int>>& getContinuousModifiedRange() const noexcept { return continuousModifiedRange; }

    /** Moves the next write to index t and the cursor to the first entry with index >= t. */
    void setNextTimeIndex (int t)
    {
        if (t == nextTimeIndex)
            return;

        nextTimeIndex = t;

        if (entries.empty())
            return;

        while (cursor < entries.size() && entries[cursor].timeIndex < t)
            ++cursor;

        while (cursor > 0 && entries[cursor - 1].timeIndex >= t)
            --cursor;
    }

    /** Writes a value at the next time index, which then advances by one. Returns the value it
        replaced, if the index was already stored. */
    optional<ValueType> write (ValueType value)
    {
        const int t = nextTimeIndex;
        optional<ValueType> replaced;

        if (cursor < entries.size() && entries[cursor].timeIndex == t)
        {
            replaced = std::move (entries[cursor].value);
            entries[cursor].value = std::move (value);
        }
        else if (cursor == entries.size())
        {
            entries.push_back (Entry { t, std::move (value) });
        }
        else
        {
            entries.insert (entries.begin() + (std::ptrdiff_t) cursor, Entry { t, std::move (value) });
        }
        ++cursor; // past the entry written

        updateRanges (t);
        nextTimeIndex = t == std::numeric_limits<int>::max() ? t : t + 1;
        return replaced;
    }

    /** Removes the entry at the next time index and returns its value; the cursor moves to the
        following entry, the next index stays. Throws std::runtime_error when there is no entry. */
    ValueType erase()
    {
        if (cursor >= entries.size() || entries[cursor].timeIndex != nextTimeIndex)
            throw std::runtime_error ("No point exists at next write index.");

        ValueType value = std::move (entries[cursor].value);
        const int t = entries[cursor].timeIndex;
        entries.erase (entries.begin() + (std::ptrdiff_t) cursor);
        updateRanges (t);
        return value;
    }

    /** The longest run of consecutive indices around the entry just before the cursor (after a
        write: the entry written), reaching at most -fromIndexOffset indices below it and at most
        toIndexOffset above. Returns (first, end); empty when no entry precedes the cursor. */
    std::pair<const_iterator, const_iterator> getRunAround (int fromIndexOffset, int toIndexOffset) const
    {
        if (fromIndexOffset > 0)
            throw std::runtime_error ("fromIndexOffset must be <= 0");
        if (toIndexOffset < 0)
            throw std::runtime_error ("toIndexOffset must be >= 0");

        const_iterator last = getCursor();

        if (last == entries.begin())
            return { last, last };

        const_iterator reference = std::prev (last);
        const long long referenceIndex = reference->timeIndex;

        const_iterator first = reference;
        while (first != entries.begin())
        {
            const auto before = std::prev (first);
            if ((long long) before->timeIndex != (long long) first->timeIndex - 1
                || referenceIndex - before->timeIndex > -(long long) fromIndexOffset)
                break;
            first = before;
        }

        const_iterator runEnd = std::next (reference);
        const_iterator previous = reference;
        while (runEnd != entries.end()
               && (long long) runEnd->timeIndex == (long long) previous->timeIndex + 1
               && (long long) runEnd->timeIndex - referenceIndex <= (long long) toIndexOffset)
        {
            previous = runEnd;
            ++runEnd;
        }

        return { first, runEnd };
    }

    void clearModifiedRange() noexcept { modifiedRange.reset(); }
    void clearContinuousModifiedRange() noexcept { continuousModifiedRange.reset(); }

    /** Removes every entry; the next index becomes 0. The modified ranges stay. */
    void clear() noexcept
    {
        entries.clear();
        entries.shrink_to_fit();
        cursor = 0;
        nextTimeIndex = 0;
    }

private:
    static constexpr long long lowest = std::numeric_limits<int>::min();
    static constexpr long long highest = std::numeric_limits<int>::max();

    static long long startOf (const Range<int>& r) { return r.start.hasValue() ? *r.start : lowest; }
    static long long endOf (const Range<int>& r) { return r.end.hasValue() ? *r.end : highest; }

    static void widen (Range<int>& r, int t)
    {
        if (r.start.hasValue() && t < *r.start)
            r.start = t;
        if (r.end.hasValue() && t > *r.end)
            r.end = t;
    }

    void updateRanges (int t)
    {
        if (! modifiedRange.hasValue())
            modifiedRange = Range<int> (t, t);
        else
            widen (*modifiedRange, t);

        if (! continuousModifiedRange.hasValue())
        {
            continuousModifiedRange = Range<int> (t, t);
            return;
        }

        auto& run = *continuousModifiedRange;
        const bool adjacent = startOf (run) == (long long) t + 1 || (long long) t == endOf (run) + 1;

        if (adjacent)
            widen (run, t);
        else
            continuousModifiedRange = Range<int> (t, t);
    }

    /** The cursor at the first entry whose index is >= the next time index. */
    void placeCursor() noexcept
    {
        cursor = 0;
        while (cursor < entries.size() && entries[cursor].timeIndex < nextTimeIndex)
            ++cursor;
    }

    Entries entries;
    std::size_t cursor = 0; ///< position of the first entry whose index is >= the next time index
    int nextTimeIndex = 0;
    optional<Range<int>> modifiedRange;
    optional<Range<int>> continuousModifiedRange;
};

} // namespace tulmar::Metering
