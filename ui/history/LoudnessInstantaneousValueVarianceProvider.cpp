/*
 * Turns the points of a curve into records holding the lowest and highest value over a window
 * reaching back from each point. Both hasChanged() and fillData() pass the source the same
 * extended range, so the source judges changes against the range it was last asked to fill.
 */
#include "ui/history/LoudnessInstantaneousValueVarianceProvider.h"

#include "ui/history/HistoryTime.h"

#include <algorithm>
#include <cmath>

LoudnessInstantaneousValueVarianceProvider::LoudnessInstantaneousValueVarianceProvider (
    std::unique_ptr<TimeBasedValueLayer::DataProvider> sourceToUse, float window)
    : source (std::move (sourceToUse)), windowInMs (window)
{
    jassert (source != nullptr);
}

Audio::TimeRange LoudnessInstantaneousValueVarianceProvider::extended (const Audio::TimeRange& range) const
{
    // The negative divisor makes this an offset into the past: 3000 ms at 48000 Hz gives -144000,
    // moving a start of 480000 to 336000.
    const auto back = std::llround ((double) windowInMs / -1000.0 * range.start.sampleRate);
    return HistoryTime::ordered ({ { range.start.samples + back, range.start.sampleRate }, range.end });
}

bool LoudnessInstantaneousValueVarianceProvider::hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort)
{
    auto longer = extended (range);
    return source->hasChanged (longer, abort);
}

void LoudnessInstantaneousValueVarianceProvider::fillData (Audio::TimeRange& range, const Audio::Time& step,
                                                          std::vector<TimeBasedRangeLayer::Range>& out, std::atomic<bool>& abort)
{
    auto longer = extended (range);
    sourcePoints.clear();
    source->fillData (longer, step, sourcePoints, abort);

    if (sourcePoints.empty() || abort.load())
        return;

    // Records already in the output stay in place; only those added from here on are reversed at
    // the end.
    const auto firstOut = out.size();

    for (auto i = sourcePoints.size(); i-- > 0 && ! abort.load (std::memory_order_relaxed);)
    {
        const auto& p = sourcePoints[i];
        double lowest = p.value, highest = p.value;

        if (! p.breakAfter)
        {
            const auto w = std::llround ((double) windowInMs / 1000.0 * p.sampleRate);
            // For a 3000 ms window at 48000 Hz, a point at 480000 looks back to 336000. Unbroken
            // neighbours at 340000 and 330000 both count, and the scan stops after the second.
            const Audio::TimeRange window { { p.position - w, p.sampleRate }, { p.position, p.sampleRate } };

            // Nearest first; the first point that neither breaks nor lies in the window still
            // counts, and ends the scan.
            for (auto j = i; j-- > 0;)
            {
                const auto& q = sourcePoints[j];
                lowest = std::min (lowest, q.value);
                highest = std::max (highest, q.value);

                if (! q.breakAfter && ! HistoryTime::contains (window, { q.position, q.sampleRate }))
                    break;
            }
        }

        out.push_back ({ p.position, p.sampleRate, lowest, std::max (lowest, highest), p.breakAfter });
    }

    // The loop ran from the latest point to the earliest, so this restores the source's order.
    // After an abort the records present are those of the latest points.
    std::reverse (out.begin() + (std::ptrdiff_t) firstOut, out.end());
}
