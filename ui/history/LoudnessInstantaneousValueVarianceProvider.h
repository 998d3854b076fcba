#pragma once

#include "ui/history/TimeBasedRangeLayer.h"
#include "ui/history/TimeBasedValueLayer.h"

#include <memory>

/** The records of the loudness variance band: for every point of a loudness curve, the minimum
    and the maximum of the curve over the window before it (3 s in the editor). Reads the points
    from a value provider that it owns, over the shown range extended backwards by the window.

    Runs on the owning layer's updater thread only. */
class LoudnessInstantaneousValueVarianceProvider final : public TimeBasedRangeLayer::DataProvider
{
public:
    LoudnessInstantaneousValueVarianceProvider (std::unique_ptr<TimeBasedValueLayer::DataProvider> source, float windowInMs);

    /** The source's interval. */
    float getUpdateIntervalInSec() override { return source->getUpdateIntervalInSec(); }
    bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) override;
    void fillData (Audio::TimeRange& range, const Audio::Time& step, std::vector<TimeBasedRangeLayer::Range>& out,
                   std::atomic<bool>& abort) override;

private:
    /** The range extended backwards by the window. */
    Audio::TimeRange extended (const Audio::TimeRange& range) const;

    const std::unique_ptr<TimeBasedValueLayer::DataProvider> source;
    const float windowInMs;
    std::vector<TimeBasedValueLayer::Point> sourcePoints;
};
