/*
 * Reduces loudness history entries to one point per time bucket and hands out those around the
 * requested range. fillData() reads a slice of the history, lets buildPoints() rebuild the points
 * from it, records the range, position and reset stamp it worked with, and appends the matching
 * points to the output. hasChanged() compares the unit and the range with that record but never
 * updates it, so it keeps reporting a change until a fill has run.
 */
#include "ui/history/LoudnessInstantaneousValueProvider.h"

#include "ui/history/HistoryTime.h"

#include <algorithm>
#include <cmath>

LoudnessInstantaneousValueProvider::LoudnessInstantaneousValueProvider (Audio::LoudnessMeasuringWithHistoryUnit& u, ValueKind kind)
    : unit (u), valueKind (kind)
{
}

bool LoudnessInstantaneousValueProvider::hasChanged (Audio::TimeRange& range, std::atomic<bool>&)
{
    const auto current = unit.getCurrentTime();

    if (! current.has_value())
        return false;

    // Without a valid stored range there is nothing to compare with, and sample counts taken at
    // different rates cannot be compared.
    if (! range.start.isValid() || ! range.end.isValid() || ! storedRange.start.isValid() || ! storedRange.end.isValid()
        || range.start.sampleRate != storedRange.start.sampleRate)
        return true;

    if (unit.getLastResetTimeInMs() != storedStamp)
        return true;

    if (range.start.samples != storedRange.start.samples || range.end.samples != storedRange.end.samples
        || range.end.sampleRate != storedRange.end.sampleRate)
        return true;

    // Progress outside the range needs no refill: with 0 to 10 s shown, a move from 9 to 9.1 s
    // returns true, one from 12 to 12.5 s false.
    const bool moved = storedPosition.convertedTo (current->sampleRate).samples != current->samples;
    return moved && HistoryTime::contains (HistoryTime::convertedTo (range, current->sampleRate), *current);
}

void LoudnessInstantaneousValueProvider::fillData (Audio::TimeRange& range, const Audio::Time& step, std::vector<Point>& out,
                                                   std::atomic<bool>& abort)
{
    const auto enclosing = unit.getEnclosingModifiedRange();
    const auto current = unit.getCurrentTime();

    if (! current.has_value() || ! enclosing.has_value())
        return;

    const auto historyRate = enclosing->start.sampleRate;
    const auto requested = HistoryTime::convertedTo (range, historyRate);
    const auto hop = unit.getHopTime().samples;
    const auto window = HistoryTime::ordered ({ { requested.start.samples - 2 * hop, historyRate },
                                                { requested.end.samples + 2 * hop, historyRate } });
    {
        // The unit's read lock is held while the slice lives.
        const auto slice = unit.readHistory (window);

        if (slice.isValid() && slice.size() > 0)
            buildPoints (slice, step, abort);
        else
            points.clear();
    }

    // Stored even when no points came out, so that an unchanged unit and range are not read again.
    // The position was taken before the history was read, so an advance during the read is noticed
    // at the next check.
    storedRange = requested;
    storedPosition = *current;
    storedStep = step;
    storedStamp = unit.getLastResetTimeInMs();

    if (points.empty())
        return;

    storedSpan = HistoryTime::ordered ({ { points.front().position, points.front().sampleRate },
                                         { points.back().position, points.back().sampleRate } });

    // Nothing when the points do not overlap the requested range clipped to the measured span.
    const auto a = std::max (enclosing->start.samples, requested.start.samples);
    // The outer max keeps c from falling before a when the request starts after the measured end.
    // For points spanning 100 to 200, a = 50 with c = 400 passes the test below, while a = 250
    // with c = 400 adds nothing.
    const auto c = std::max (a, std::min (enclosing->end.samples, requested.end.samples));
    const auto inSpan = [this] (std::int64_t p) { return storedSpan.start.samples <= p && p <= storedSpan.end.samples; };

    if (! inSpan (a) && ! inSpan (c) && ! (a <= storedSpan.start.samples && storedSpan.end.samples <= c))
        return;

    const auto first = std::lower_bound (points.begin(), points.end(), window.start.samples,
                                         [] (const Point& p, std::int64_t s) { return p.position < s; });
    const auto last = std::upper_bound (first, points.end(), window.end.samples,
                                        [] (std::int64_t s, const Point& p) { return s < p.position; });
    out.insert (out.end(), first, last);
}

void LoudnessInstantaneousValueProvider::buildPoints (const Audio::LoudnessHistorySlice& slice, const Audio::Time& step,
                                                      std::atomic<bool>& abort)
{
    // Buckets never narrower than one update interval.
    const auto interval = std::llround ((double) getUpdateIntervalInSec() * step.sampleRate);
    // At 48000 Hz a step of 480 samples is raised to the interval's 4800, a bucket of 0.1 s; a
    // step of 9600 gives 0.2 s.
    const double bucketSeconds = (double) std::max (std::llabs (step.samples), std::llabs (interval)) / step.sampleRate;
    // Buckets are counted from time zero, not from the first entry, so an entry keeps its bucket
    // while the range scrolls at the same step. With 0.2 s buckets, 0.12 s and 0.25 s both round
    // to bucket 1.
    const auto bucketOf = [bucketSeconds] (const Audio::Time& t) { return std::llround (t.getSeconds() / bucketSeconds); };
    const auto blockLength = unit.getBlockTime().samples;

    const auto& firstEntry = *slice.begin();
    const auto& lastEntry = *(slice.end() - 1);
    const double spanSeconds = std::abs (lastEntry.time.getSeconds() - firstEntry.time.getSeconds());

    points.clear();
    points.reserve ((std::size_t) std::ceil (spanSeconds / bucketSeconds) + 1);

    double sum = 0.0, largest = 0.0;
    int count = 0;

    const auto open = [&] (const Audio::LoudnessHistoryEntry& e, bool breakAfter)
    {
        points.push_back ({ (double) e.value, e.time.samples, e.time.sampleRate, breakAfter });
        // The maximum starts at the entry's own value; starting at zero would hide values that are
        // all negative.
        sum = largest = (double) e.value;
        count = 1;
    };

    const auto combined = [&] { return valueKind == ValueKind::mean ? sum / (double) count : largest; };

    // This break lasts only if no second bucket opens; otherwise closing the first bucket
    // overwrites it with the result of the gap test.
    open (firstEntry, true);
    auto openBucket = bucketOf (firstEntry.time);

    for (auto* e = slice.begin() + 1; e != slice.end() && ! abort.load (std::memory_order_relaxed); ++e)
    {
        const auto bucket = bucketOf (e->time);

        if (bucket == openBucket)
        {
            sum += (double) e->value;
            largest = std::max (largest, (double) e->value);
            ++count;
            continue;
        }

        // The closing point must be finished before open() runs: open() resets the sums that
        // combined() reads, and its push_back may invalidate this reference.
        auto& closing = points.back();
        closing.value = combined();
        closing.breakAfter = e->time.samples - (e - 1)->time.samples > blockLength;
        open (*e, false);
        openBucket = bucket;
    }

    // The last bucket has no successor to close it; after an abort its value covers the entries
    // read so far.
    points.back().value = combined();
}
