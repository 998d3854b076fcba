/*
 * Turns a kind number into the value of one log column for a row. Block extremes come from a slice
 * of the unit's history inside the row's range, while the other kinds read a value of the whole
 * measurement and ignore the range. Each method opens its own slice, so the history may change
 * between hasValue and getValue.
 */
#include "engine/units/LoudnessLogDataProvider.h"

#include "engine/units/DialogLoudnessMeasuringUnit.h"
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"

#include <algorithm>

namespace Audio
{

LoudnessLogDataProvider::LoudnessLogDataProvider (juce::String nameToUse, LoudnessMeasuringWithHistoryUnit& unitToUse,
                                                  DialogLoudnessMeasuringUnit& dialogUnitToUse, int kindToUse)
    : name (std::move (nameToUse)), unit (unitToUse), dialogUnit (dialogUnitToUse), kind (kindToUse)
{
}

bool LoudnessLogDataProvider::hasValue (const TimeRange& range)
{
    const auto slice = unit.readHistory (range);
    return slice.isValid() && slice.size() > 0;
}

double LoudnessLogDataProvider::getValue (const TimeRange& range)
{
    switch (kind)
    {
        case minimumBlockLoudness:
        case maximumBlockLoudness:
        {
            const auto slice = unit.readHistory (range);

            // Checked again because blocks may have gone since hasValue, and the end pointer that
            // min_element gives for an empty slice must not be dereferenced.
            if (! slice.isValid() || slice.size() == 0)
                return 0.0;

            const auto byValue = [] (const LoudnessHistoryEntry& a, const LoudnessHistoryEntry& b) { return a.value < b.value; };
            // The number is copied out before the slice gives up its read lock.
            return kind == minimumBlockLoudness ? std::min_element (slice.begin(), slice.end(), byValue)->value
                                                : std::max_element (slice.begin(), slice.end(), byValue)->value;
        }

        case integratedLoudness:  return unit.integratedLoudness.get();
        case loudnessRange:       return unit.loudnessRangeWidth.get();
        case dialogLoudness:      return dialogUnit.dialogueLoudness.get();
        case dialogLoudnessRange: return dialogUnit.loudnessRangeWidth.get();
        case dialogRatio:         return dialogUnit.speechContent.get();
        default:                  return 0.0;
    }
}

} // namespace Audio
