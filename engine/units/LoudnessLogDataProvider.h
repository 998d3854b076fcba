#pragma once

#include "engine/units/ConstantLogger.h"

namespace Audio
{

class LoudnessMeasuringWithHistoryUnit;
class DialogLoudnessMeasuringUnit;

/** A loudness column of the constant log. Whether a row has a value comes from the first
    unit's block loudness history; the value is, by kind, the smallest or largest block
    loudness of the row, or a value of the whole measurement as it stands when the row is
    written (integrated loudness, loudness range, and the dialogue unit's loudness, loudness
    range and share of speech). Any thread but the audio thread; the units outlive it. */
class LoudnessLogDataProvider : public ConstantLogger::AbstractDataProvider
{
public:
    enum Kind : int
    {
        minimumBlockLoudness = 0, ///< smallest block loudness in the row, LUFS
        maximumBlockLoudness = 1, ///< largest block loudness in the row, LUFS
        integratedLoudness = 2,   ///< the first unit's integrated loudness, LUFS
        loudnessRange = 3,        ///< the first unit's loudness range, LU
        dialogLoudness = 4,       ///< the dialogue unit's integrated loudness, LUFS
        dialogLoudnessRange = 5,  ///< the dialogue unit's loudness range, LU
        dialogRatio = 6           ///< the dialogue unit's share of speech, percent
    };

    LoudnessLogDataProvider (juce::String name, LoudnessMeasuringWithHistoryUnit& unit,
                             DialogLoudnessMeasuringUnit& dialogUnit, int kind);

    juce::String getName() const override { return name; }
    bool hasValue (const TimeRange& range) override;
    /** Kinds above 6 give 0. */
    double getValue (const TimeRange& range) override;

private:
    const juce::String name;
    LoudnessMeasuringWithHistoryUnit& unit;
    DialogLoudnessMeasuringUnit& dialogUnit;
    const int kind;
};

} // namespace Audio
