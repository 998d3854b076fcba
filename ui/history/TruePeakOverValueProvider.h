#pragma once

#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"
#include "ui/history/TimeBasedValueLayer.h"

#include <atomic>

/** The points of the true-peak layer: the unit's overs (internal blocks at or above the over
    threshold) over the whole measured span, one point per pixel bucket holding the largest true
    peak of its overs, of which those inside the shown range are handed out. A change of the
    threshold by 0.01 dB or more refills.

    Runs on the owning layer's updater thread only, apart from `setOverThreshold`. The unit is
    written by the engine's worker meanwhile: its history is read under its read lock, released
    as soon as the points are built. The unit must outlive the provider. */
class TruePeakOverValueProvider final : public TimeBasedValueLayer::DataProvider
{
public:
    explicit TruePeakOverValueProvider (Audio::TruePeakMeasuringWithHistoryUnit& unit);

    /** The true peak from which a block counts as an over, dBTP (0 until set). Any thread; the
        editor sets the active profile's maximum true peak. */
    void setOverThreshold (float thresholdInDBTP) noexcept { overThresholdInDB.store (thresholdInDBTP); }
    float getOverThreshold() const noexcept { return overThresholdInDB.load(); }

    /** 0.1 s. */
    float getUpdateIntervalInSec() override { return 0.1f; }
    bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) override;
    /** Does not consult `abort`. */
    void fillData (Audio::TimeRange& range, const Audio::Time& step, std::vector<TimeBasedValueLayer::Point>& out,
                   std::atomic<bool>& abort) override;

private:
    using Point = TimeBasedValueLayer::Point;

    Audio::TruePeakMeasuringWithHistoryUnit& unit;
    std::atomic<float> overThresholdInDB { 0.0f };
    Audio::Time storedPosition;
    Audio::Time storedStep;
    Audio::TimeRange storedRange;
    std::vector<Point> points;
    std::int64_t storedStamp = 0;
    float storedThreshold = 0.0f;
};
