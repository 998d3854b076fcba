#pragma once

#include "engine/base/RealtimeParameters.h"
#include "ui/history/TimeRegionsLayer.h"

/** The pre-roll region: from the current time-line position ("hostTime") to the time from which
    the loudness results are valid again ("nextValidResultTime"), while the time line has not
    reached it yet.

    Runs on the owning layer's updater thread only; reads the two published values, which the
    worker writes meanwhile, without locking. The published values must outlive the provider. */
class PrerollTimeRegionProvider final : public TimeRegionsLayer::DataProvider
{
public:
    explicit PrerollTimeRegionProvider (const Audio::RealtimeParameters& published);

    /** 0.1 s. */
    float getUpdateIntervalInSec() override { return 0.1f; }
    bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) override;
    void fillData (Audio::TimeRange& range, std::vector<Audio::TimeRange>& out, std::atomic<bool>& abort) override;

private:
    /** Recomputes the region for `range`; true when it differs from the stored one. */
    bool updateRegion (const Audio::TimeRange& range);

    const Audio::RealtimeParameters& published;
    Audio::TimeRange storedRegion;
};
