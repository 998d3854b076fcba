#pragma once

#include "engine/base/TimeRange.h"
#include "engine/units/LockedHistorySlice.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Audio
{

/** The copy of a unit's history that readers read (the history view's layers, the constant log,
    the report): entries in time order, brought up to date by the reading thread itself from what
    the worker mirrors lock-free, and handed out under a lock that the returned slice holds for
    reading. The loudness and the true-peak units with history keep one each.

    `read` from any thread (readers take turns on the lock); `startOver` from any thread. */
template <typename Entry>
class HistoryCopy
{
public:
    using Slice = LockedHistorySlice<Entry>;

    /** The next read starts from an empty copy (after a reset, or for a new meter). */
    void startOver() noexcept { generation.fetch_add (1); }

    /** The entries in `range`, after the copy was brought up to date.

        With the lock held for writing, `update (entries, startedOver)` adds what is new to the
        copy (or rebuilds it) and returns whether it changed; `startedOver` says that the copy was
        just emptied. The entries in the range are those from the first for which
        `isInRange (entry)` holds up to the first after it for which `isPastRange (entry)` holds.
        `question` is whatever else the reader asks (the true-peak threshold): an unchanged copy
        answers the same range and question from the last answer. */
    template <typename Update, typename InRange, typename PastRange>
    Slice read (const TimeRange& range, float question, Update&& update, InRange&& isInRange, PastRange&& isPastRange)
    {
        lock.enterWrite();
        bool changed = false;
        bool startedOver = false;

        if (generation.load() != generationSeen)
        {
            generationSeen = generation.load();
            entries.clear();
            lastQuery = {};
            changed = startedOver = true;
        }

        changed = update (entries, startedOver) || changed;

        if (! changed && lastQuery.valid && range == lastQuery.range && question == lastQuery.question)
            return Slice::afterWriting (entries, lastQuery.first, lastQuery.end, true, lock);

        lastQuery = {};
        lastQuery.question = question;

        const auto first = std::find_if (entries.begin(), entries.end(), isInRange);

        if (first == entries.end())
            return Slice::afterWriting (entries, 0, 0, false, lock);

        const auto end = std::find_if (first, entries.end(), isPastRange);

        lastQuery.range = range;
        lastQuery.first = static_cast<std::size_t> (first - entries.begin());
        lastQuery.end = static_cast<std::size_t> (end - entries.begin());
        lastQuery.valid = true;
        return Slice::afterWriting (entries, lastQuery.first, lastQuery.end, true, lock);
    }

    /** The question of the last read; for `update`, which holds the lock. */
    float getLastQuestion() const noexcept { return lastQuery.question; }

private:
    struct Query
    {
        TimeRange range;
        float question = std::numeric_limits<float>::lowest();
        std::size_t first = 0, end = 0;
        bool valid = false;
    };

    std::vector<Entry> entries;
    Query lastQuery;
    juce::ReadWriteLock lock;
    std::atomic<std::uint32_t> generation { 0 };
    std::uint32_t generationSeen = 0;
};

} // namespace Audio
