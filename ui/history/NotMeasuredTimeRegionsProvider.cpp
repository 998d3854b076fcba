/*
 * Finds the stretches of the shown range that no measured range covers. fillData() gathers the
 * measured starts and ends that fall in view, completes them with the edges of the view and pairs
 * them up as gaps; the range and position it stores are what hasChanged() compares with later.
 */
#include "ui/history/NotMeasuredTimeRegionsProvider.h"

#include "ui/history/HistoryTime.h"

NotMeasuredTimeRegionsProvider::NotMeasuredTimeRegionsProvider (Audio::LoudnessMeasuringWithHistoryUnit& u) : unit (u)
{
}

bool NotMeasuredTimeRegionsProvider::hasChanged (Audio::TimeRange& range, std::atomic<bool>&)
{
    const auto current = unit.getCurrentTime();

    if (! current.has_value())
        return false;

    const bool inside = HistoryTime::contains (HistoryTime::convertedTo (range, current->sampleRate), *current);
    const bool moved = ! storedPosition.isValid() || storedPosition.convertedTo (current->sampleRate).samples != current->samples;

    bool rangeChanged = true;

    if (storedRange.start.isValid() && storedRange.end.isValid())
    {
        const auto stored = HistoryTime::convertedTo (storedRange, range.start.sampleRate);
        rangeChanged = stored.start.samples != range.start.samples || stored.end.samples != range.end.samples
                    || range.end.sampleRate != range.start.sampleRate;
    }

    return rangeChanged || (moved && inside);
}

void NotMeasuredTimeRegionsProvider::fillData (Audio::TimeRange& range, std::vector<Audio::TimeRange>& out, std::atomic<bool>&)
{
    const auto measured = unit.copyModifiedRanges();

    if (measured.empty())
    {
        // Back to the state before a first fill, so the next hasChanged() does not compare with an
        // outdated range.
        storedRange = {};
        storedPosition = {};
        return;
    }

    const auto rate = measured.front().start.sampleRate;
    storedRange = HistoryTime::convertedTo (range, rate);
    storedPosition = unit.getCurrentTime().value_or (Audio::Time {});

    // One sample wider on each side, to tell whether measuring continues beyond the edges of the
    // view.
    const auto bounds = HistoryTime::ordered ({ { storedRange.start.samples - 1, rate }, { storedRange.end.samples + 1, rate } });
    std::vector<Audio::Time> boundaries;
    bool loInside = false, hiInside = false;

    for (const auto& m : measured)
    {
        if (HistoryTime::contains (bounds, m.start))
            boundaries.push_back (m.start);

        if (HistoryTime::contains (bounds, m.end))
            boundaries.push_back (m.end);

        loInside = loInside || HistoryTime::contains (m, bounds.start);
        hiInside = hiInside || HistoryTime::contains (m, bounds.end);
    }

    // An uncovered edge becomes a boundary itself. For a view of 1000 to 2000 with 1200 to 1500
    // and 1700 to 2500 measured, the list becomes 1000, 1200, 1500, 1700, giving the gaps 1000 to
    // 1200 and 1500 to 1700.
    if (! loInside)
        boundaries.insert (boundaries.begin(), storedRange.start);

    if (! hiInside || boundaries.empty())
        boundaries.push_back (storedRange.end);

    const auto firstOut = out.size();

    // Pairing relies on measured ranges in ascending order without overlap. A fully covered view
    // has one boundary, the range end, and so yields no pair.
    for (std::size_t i = 0; i + 1 < boundaries.size(); i += 2)
        out.push_back (HistoryTime::ordered ({ boundaries[i], boundaries[i + 1] }));

    // A short stretch not yet measured at the live edge is left out.
    if (out.size() > firstOut)
    {
        const auto& last = out.back();
        const bool holdsEnd = last.start.samples <= storedRange.end.samples && storedRange.end.samples <= last.end.samples;

        // Only the gap that holds the end of the view is dropped: at 48000 Hz, 9599 samples go and
        // 9600 stay, while short gaps elsewhere are kept.
        if (holdsEnd && (double) (last.end.samples - last.start.samples) / last.end.sampleRate < 0.2)
            out.pop_back();
    }
}
