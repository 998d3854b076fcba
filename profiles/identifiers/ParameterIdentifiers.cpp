/*
 * Builds the shared identifiers as function-local statics, each constructed once, on its first
 * call, which C++ makes thread-safe. Derived identifiers call the function of their base, so the
 * base is built in time whatever is asked for first. The strings and their order form the identity
 * of a value: changing one here means that identifiers stored with the old names no longer compare
 * equal.
 */
#include "profiles/identifiers/ParameterIdentifiers.h"

namespace ParameterIdentifiers
{

namespace Modifier
{
// The "@" is what folding replaces, so each template needs one to keep the name: "max. @" turns
// "M" into "max. M".
const juce::String& max() { static const juce::String s ("max. @"); return s; }
const juce::String& min() { static const juce::String s ("min. @"); return s; }
const juce::String& hold() { static const juce::String s ("@ hold"); return s; }
const juce::String& ppm() { static const juce::String s ("@ ppm"); return s; }
} // namespace Modifier

// `construction` is the constructor's argument list with its own parentheses. They are required:
// the preprocessor does not treat braces as grouping, so the commas inside a juce::StringArray {
// ... } would otherwise split it into several macro arguments.
#define ORVALA_IDENTIFIER(function, construction)                              \
    const RealtimeParameterIdentifier& function()                              \
    {                                                                          \
        static const RealtimeParameterIdentifier identifier construction;      \
        return identifier;                                                     \
    }

// Three forms follow: a single text, split at ";"; a list of names, taken as they are; and a base
// with one more modifier. Chained bases collect modifiers in order: momentaryLoudnessHoldPpm()
// extends momentaryLoudnessHold(), so it holds "@ hold" and then "@ ppm", and its shortest name
// reads "M hold ppm".
ORVALA_IDENTIFIER (hostTimeInSeconds, ("hostTimeInSeconds"))
ORVALA_IDENTIFIER (hostTime, ("hostTime"))
ORVALA_IDENTIFIER (hostTimeAfterJump, ("hostTimeAfterJump"))
ORVALA_IDENTIFIER (hostTimeRange, ("hostTimeRange"))
ORVALA_IDENTIFIER (measurementState, ("measurementState"))
ORVALA_IDENTIFIER (framesPerSecond, ("framesPerSecond"))
ORVALA_IDENTIFIER (integratedLoudness, (juce::StringArray { "Integrated Loudness", "Integrated", "IL" }))
ORVALA_IDENTIFIER (dialogLoudness, (juce::StringArray { "Dialog Loudness", "Dialog IL", "Dia IL" }))
ORVALA_IDENTIFIER (momentaryLoudness, (juce::StringArray { "Momentary Loudness", "Momentary", "M" }))
ORVALA_IDENTIFIER (shortTermLoudness, (juce::StringArray { "Short Term Loudness", "Short Term", "S" }))
ORVALA_IDENTIFIER (loudnessRange, (juce::StringArray { "Loudness Range", "LRA" }))
ORVALA_IDENTIFIER (dialogLoudnessRange, (juce::StringArray { "Dialog Loudness Range", "Dia LRA" }))
ORVALA_IDENTIFIER (lraUpper, ("LRA_UP"))
ORVALA_IDENTIFIER (lraLower, ("LRA_LOW"))
ORVALA_IDENTIFIER (dialogLraUpper, ("DIA_LRA_UP"))
ORVALA_IDENTIFIER (dialogLraLower, ("DIA_LRA_LOW"))
ORVALA_IDENTIFIER (lastLoudnessBlockIsGated, ("LastLoudnessBlockIsGated"))
ORVALA_IDENTIFIER (dialogRatio, (juce::StringArray { "Dialog Ratio", "Dia Ratio", "Dia %" }))
ORVALA_IDENTIFIER (lrCorrelation, ("LR Correlation; LR Corr"))
ORVALA_IDENTIFIER (measuredTimeRange, ("measuredTimeRange"))
ORVALA_IDENTIFIER (hasBeenResetSignal, ("hasBeenResetSignal"))
ORVALA_IDENTIFIER (errorId, ("errorId"))
ORVALA_IDENTIFIER (nextValidResultTime, ("nextValidResultTime"))
ORVALA_IDENTIFIER (totalAggregatedTimeInSeconds, ("totalAggregatedTimeInSeconds"))
ORVALA_IDENTIFIER (isOfflineMode, ("isOfflineMode"))
ORVALA_IDENTIFIER (isRestoringState, ("isRestoringState"))
ORVALA_IDENTIFIER (truePeak, (juce::StringArray { "True Peak", "TP" }))

ORVALA_IDENTIFIER (maxMomentaryLoudness, (momentaryLoudness(), Modifier::max()))
ORVALA_IDENTIFIER (maxShortTermLoudness, (shortTermLoudness(), Modifier::max()))
ORVALA_IDENTIFIER (minMomentaryLoudness, (momentaryLoudness(), Modifier::min()))
ORVALA_IDENTIFIER (minShortTermLoudness, (shortTermLoudness(), Modifier::min()))
ORVALA_IDENTIFIER (maxTruePeak, (truePeak(), Modifier::max()))
ORVALA_IDENTIFIER (truePeakPpm, (truePeak(), Modifier::ppm()))
ORVALA_IDENTIFIER (truePeakHold, (truePeak(), Modifier::hold()))
ORVALA_IDENTIFIER (truePeakHoldPpm, (truePeakHold(), Modifier::ppm()))
ORVALA_IDENTIFIER (momentaryLoudnessPpm, (momentaryLoudness(), Modifier::ppm()))
ORVALA_IDENTIFIER (momentaryLoudnessHold, (momentaryLoudness(), Modifier::hold()))
ORVALA_IDENTIFIER (momentaryLoudnessHoldPpm, (momentaryLoudnessHold(), Modifier::ppm()))
ORVALA_IDENTIFIER (shortTermLoudnessPpm, (shortTermLoudness(), Modifier::ppm()))
ORVALA_IDENTIFIER (shortTermLoudnessHold, (shortTermLoudness(), Modifier::hold()))
ORVALA_IDENTIFIER (shortTermLoudnessHoldPpm, (shortTermLoudnessHold(), Modifier::ppm()))

#undef ORVALA_IDENTIFIER

} // namespace ParameterIdentifiers
