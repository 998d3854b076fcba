/*
 * Tracks the stretch from the current position to the time of valid results. Both public calls go
 * through updateRegion, which reads the two published times afresh and keeps the outcome in
 * storedRegion.
 */
#include "ui/history/PrerollTimeRegionProvider.h"

#include "ui/history/HistoryTime.h"

PrerollTimeRegionProvider::PrerollTimeRegionProvider (const Audio::RealtimeParameters& p) : published (p)
{
}

bool PrerollTimeRegionProvider::updateRegion (const Audio::TimeRange& range)
{
    const auto now = published.hostTime.value.load();
    const auto validFrom = published.nextValidResultTime.value.load();

    if (! now.isValid() || ! validFrom.isValid())
        return false;

    const auto shown = HistoryTime::convertedTo (range, now.sampleRate);

    if ((now.samples < shown.start.samples && validFrom.samples < shown.start.samples)
        || (now.samples > shown.end.samples && validFrom.samples > shown.end.samples))
        return false;

    if (now.sampleRate != validFrom.sampleRate)
        return false;

    // Once the time line has passed validFrom, the region collapses to nothing, as in 96000 to
    // 96000. The first such call still stores it and reports a change if a filled region was held;
    // later calls end here.
    if (now.samples > validFrom.samples && storedRegion.end.samples <= storedRegion.start.samples)
        return false;

    const Audio::TimeRange region { now.samples <= validFrom.samples ? now : validFrom, validFrom };
    const bool changed = region != storedRegion;
    storedRegion = region;
    return changed;
}

bool PrerollTimeRegionProvider::hasChanged (Audio::TimeRange& range, std::atomic<bool>&)
{
    return updateRegion (range);
}

void PrerollTimeRegionProvider::fillData (Audio::TimeRange& range, std::vector<Audio::TimeRange>& out, std::atomic<bool>&)
{
    updateRegion (range);

    if (storedRegion.start.samples != storedRegion.end.samples)
        out.push_back (storedRegion);
}
