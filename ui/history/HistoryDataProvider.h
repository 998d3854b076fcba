#pragma once

#include "engine/base/TimeRange.h"

#include <atomic>
#include <vector>

/** Turns a history into the records a curve or band layer draws (reached as
    `TimeBasedValueLayer::DataProvider` and `TimeBasedRangeLayer::DataProvider`). Called only from
    the layer's updater thread. */
template <typename Record>
class HistoryDataProvider
{
public:
    virtual ~HistoryDataProvider() = default;

    /** The updater's wake interval, seconds. */
    virtual float getUpdateIntervalInSec() = 0;

    /** True when the data for `range` (the updater's copy of the layer's range) differs from the
        last fill. */
    virtual bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) = 0;

    /** Appends the records of `range` to `out` (cleared and reserved by the caller), about one per
        `step` (samples at the range start's rate; 0 when the range is shorter than the layer is
        wide). `range` is the caller's copy and may be changed. Should return early once `abort`
        is set. */
    virtual void fillData (Audio::TimeRange& range, const Audio::Time& step, std::vector<Record>& out,
                           std::atomic<bool>& abort) = 0;
};
