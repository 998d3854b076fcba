/*
 * Turns the unit's blocks at or above the threshold into points, one per pixel-wide bucket of
 * time. fillData rebuilds the points of the whole measured span, appends those inside the shown
 * range to the output and stores the range, position, reset stamp and threshold it worked with.
 * hasChanged compares the present state with these stored values, so a new input to the fill has
 * to be added in both places.
 */
#include "ui/history/TruePeakOverValueProvider.h"

#include "ui/history/HistoryTime.h"

#include <algorithm>
#include <cmath>

TruePeakOverValueProvider::TruePeakOverValueProvider (Audio::TruePeakMeasuringWithHistoryUnit& u) : unit (u)
{
}

bool TruePeakOverValueProvider::hasChanged (Audio::TimeRange& range, std::atomic<bool>&)
{
    // Sample counts of different rates cannot be compared, so a changed rate asks for a refill
    // before the positions are looked at.
    if (! range.start.isValid() || ! range.end.isValid() || ! storedRange.start.isValid() || ! storedRange.end.isValid()
        || range.start.sampleRate != storedRange.start.sampleRate)
        return true;

    const auto current = unit.getCurrentTime();

    // Without a current time there is no refill, and the checks below wait until the unit reports
    // one.
    if (! current.has_value())
        return false;

    if (! current->isValid() || current->sampleRate != range.start.sampleRate)
        return true;

    if (range.start.samples != storedRange.start.samples || range.end.samples != storedRange.end.samples
        || range.end.sampleRate != storedRange.end.sampleRate)
        return true;

    // 0.01 dB or more; the small allowance absorbs the single-precision difference of the two.
    if (std::abs ((double) storedThreshold - (double) overThresholdInDB.load()) >= 0.01 - 1.0e-6
        || unit.getLastResetTimeInMs() != storedStamp)
        return true;

    // A moving position matters only inside the shown range: with 0 to 48000 shown, a step from
    // 1000 to 5800 refills, while a position of 96000 does not.
    const bool inRange = range.start.samples <= current->samples
                      && (current->samples < range.end.samples || (current->samples == range.end.samples && current->sampleRate == range.end.sampleRate));
    return *current != storedPosition && inRange;
}

void TruePeakOverValueProvider::fillData (Audio::TimeRange& range, const Audio::Time& step, std::vector<Point>& out,
                                          std::atomic<bool>&)
{
    const auto unitRate = (double) unit.getSampleRate();
    // A unit without a measured span gives the range 0 to 0, which is read below as 0 to 1.
    const auto enclosing = unit.getEnclosingModifiedRange().value_or (Audio::TimeRange { { 0, unitRate }, { 0, unitRate } });
    // Taken before the history is read: if the unit moves on during the read, its position differs
    // from the stored one and hasChanged can ask for another fill.
    const auto current = unit.getCurrentTime().value_or (Audio::Time { 0, unitRate });
    const auto threshold = overThresholdInDB.load();

    // The threshold goes into the read and is stored with this fill, so only overs are marked
    // and a later change of the threshold refills. The read ends before its range's end: one
    // sample more keeps the block that ends the measured span.
    const Audio::TimeRange whole { enclosing.start, { enclosing.end.samples + 1, enclosing.end.sampleRate } };
    {
        const auto slice = unit.readHistory (whole, threshold);
        points.clear();

        if (slice.isValid() && slice.size() > 0)
        {
            const double bucketSeconds = (double) std::llabs (step.samples) / step.sampleRate;

            // A zero step (more pixels than samples) puts every over into a bucket of its own.
            const auto bucketOf = [bucketSeconds] (const Audio::Time& t)
            {
                // Rounding centres the buckets on multiples of the step. With 480 samples at 48000
                // Hz a bucket is 0.01 s: an over at 1.004 s falls into bucket 100, one at 1.006 s
                // into 101.
                return bucketSeconds > 0.0 ? std::llround (t.getSeconds() / bucketSeconds) : (long long) t.samples;
            };

            // The first over opens the first bucket here and is met again by the loop, where the
            // maximum leaves it unchanged.
            auto openBucket = bucketOf (slice.begin()->time);
            points.push_back ({ slice.begin()->truePeakInDBTP, slice.begin()->time.samples, slice.begin()->time.sampleRate, false });

            for (const auto& over : slice)
            {
                const auto bucket = bucketOf (over.time);

                if (bucket == openBucket)
                {
                    // The point keeps the time of the bucket's first over and takes the largest
                    // peak: -0.5 followed by 0.3 gives one point of 0.3 at the earlier time.
                    points.back().value = std::max (points.back().value, over.truePeakInDBTP);
                    continue;
                }

                points.push_back ({ over.truePeakInDBTP, over.time.samples, over.time.sampleRate, false });
                openBucket = bucket;
            }
        }
    }

    storedRange = range;
    storedPosition = current;
    storedStep = step;
    storedStamp = unit.getLastResetTimeInMs();
    storedThreshold = threshold;

    const auto afterStart = [&range] (const Point& p)
    {
        return range.start.samples < p.position || (range.start.samples == p.position && range.start.sampleRate == p.sampleRate);
    };
    const auto beforeEnd = [&range] (const Point& p)
    {
        return p.position < range.end.samples || (p.position == range.end.samples && p.sampleRate == range.end.sampleRate);
    };

    // Both searches are binary and need the points in time order, as the slice delivers them. At
    // one common rate, a range of 1000 to 5000 over points at 400, 1000, 3000 and 6000 hands out
    // 1000 and 3000.
    const auto first = std::partition_point (points.begin(), points.end(), [&] (const Point& p) { return ! afterStart (p); });
    const auto last = std::partition_point (first, points.end(), beforeEnd);
    out.insert (out.end(), first, last);
}
