#pragma once

#include "engine/base/Time.h"

#include <juce_core/juce_core.h>

#include <string>

/** What the inspection layer asks a history layer: its value near a moment. The value-curve layer
    (and with it the true-peak layer) implements it; the inspection layer holds its sources by
    weak reference and skips those that have gone. Reached as
    `InspectionLayer::AbstractInspectionDataSource`. Message thread. */
class InspectionDataSource
{
public:
    /** How `getValueAt` picks a point around the time. */
    enum class SearchMode : int
    {
        atOrBefore = 0, ///< the last point at or before the time
        after = 1,      ///< the first point after it
        nearest = 2     ///< the nearer of those two in samples, the earlier one on a tie
    };

    /** One answer. `sourceName` and `unit` are filled even when nothing was found. */
    struct Result
    {
        /** The time of the value found. */
        Audio::Time position;
        /** The value found (a double); void when nothing was found. */
        juce::var value;
        bool found = false;
        /** The source's name (a layer gives its identifier); keys its legend row. */
        std::string sourceName;
        /** The unit text of the source (a layer gives its scale description's text). */
        std::string unit;
    };

    virtual ~InspectionDataSource() = default;

    /** Whether the source takes part now. */
    virtual bool isInspectable() const = 0;

    /** The source's value near `time`. */
    virtual Result getValueAt (const Audio::Time& time, SearchMode mode) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (InspectionDataSource)
};
