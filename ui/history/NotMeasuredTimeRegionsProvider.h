#pragma once

#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "ui/history/TimeRegionsLayer.h"

/** The regions of the shown range that the loudness unit has not measured: the gaps between its
    measured spans, and the stretches before the first and after the last. A short stretch
    (under 0.2 s) at the end of the shown range is left out, so the live edge does not flicker.

    Runs on the owning layer's updater thread only; reads the unit's measured spans and current
    time, which the worker updates meanwhile, as copies. The unit must outlive the provider. */
class NotMeasuredTimeRegionsProvider final : public TimeRegionsLayer::DataProvider
{
public:
    explicit NotMeasuredTimeRegionsProvider (Audio::LoudnessMeasuringWithHistoryUnit& unit);

    /** 0.1 s. */
    float getUpdateIntervalInSec() override { return 0.1f; }
    bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) override;
    void fillData (Audio::TimeRange& range, std::vector<Audio::TimeRange>& out, std::atomic<bool>& abort) override;

private:
    Audio::LoudnessMeasuringWithHistoryUnit& unit;
    Audio::TimeRange storedRange;
    Audio::Time storedPosition;
};
