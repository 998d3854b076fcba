#pragma once

#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "ui/history/TimeBasedValueLayer.h"

/** The points of a loudness curve: the unit's loudness history over the shown range (widened by
    two hops on each side), one point per pixel bucket of at least 0.1 s, each the mean (value
    kind 1) or the maximum of its entries; a point before a gap of more than one block length
    interrupts the curve. Skips fills while the range, the unit and (when it lies in view) its
    current time stay the same.

    Runs on the owning layer's updater thread only; its stored state needs no lock. The unit is
    written by the engine's worker meanwhile: its history is read under its read lock, released
    as soon as the points are built. The unit must outlive the provider. */
class LoudnessInstantaneousValueProvider final : public TimeBasedValueLayer::DataProvider
{
public:
    /** How the entries of one bucket are combined. */
    enum class ValueKind : int
    {
        maximum = 0,
        mean = 1
    };

    LoudnessInstantaneousValueProvider (Audio::LoudnessMeasuringWithHistoryUnit& unit, ValueKind valueKind);

    /** 0.1 s. */
    float getUpdateIntervalInSec() override { return 0.1f; }
    bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) override;
    void fillData (Audio::TimeRange& range, const Audio::Time& step, std::vector<TimeBasedValueLayer::Point>& out,
                   std::atomic<bool>& abort) override;

private:
    using Point = TimeBasedValueLayer::Point;

    /** Builds `points` from the entries of one read. */
    void buildPoints (const Audio::LoudnessHistorySlice& slice, const Audio::Time& step, std::atomic<bool>& abort);

    Audio::LoudnessMeasuringWithHistoryUnit& unit;
    const ValueKind valueKind;
    Audio::Time storedPosition;
    Audio::Time storedStep;
    Audio::TimeRange storedRange;
    Audio::TimeRange storedSpan;
    std::vector<Point> points;
    std::int64_t storedStamp = 0;
};
