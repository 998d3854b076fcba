/*
 * Answers for one log row whether a true-peak block ends in it and how large the peak is. Presence
 * and the all-channel value come from the unit's over list, a single channel's value from that
 * channel's own block table, and the initial value is the floor of both.
 */
#include "engine/units/TruePeakLogDataProvider.h"

#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"

#include <algorithm>
#include <limits>

namespace Audio
{

TruePeakLogDataProvider::TruePeakLogDataProvider (juce::String nameToUse, int channelToUse, double initialValueInDBTP,
                                                  TruePeakMeasuringWithHistoryUnit& unitToUse)
    : name (std::move (nameToUse)), channel (channelToUse), initialValue (initialValueInDBTP), unit (unitToUse)
{
}

bool TruePeakLogDataProvider::hasValue (const TimeRange& range)
{
    // The lowest float lets blocks of any level into the slice. getValue asks with the same
    // threshold, since a different one would make the unit rebuild its list.
    const auto slice = unit.readHistory (range, std::numeric_limits<float>::lowest());
    return slice.isValid() && slice.size() > 0;
}

double TruePeakLogDataProvider::getValue (const TimeRange& range)
{
    if (channel >= 0)
        return std::max (initialValue, unit.getChannelMaximum (range, channel).value_or (initialValue));

    const auto slice = unit.readHistory (range, std::numeric_limits<float>::lowest());
    auto value = initialValue;

    if (slice.isValid())
        for (const auto& over : slice)
            value = std::max (value, over.truePeakInDBTP);

    return value;
}

} // namespace Audio
