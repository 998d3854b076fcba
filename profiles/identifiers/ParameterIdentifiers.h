#pragma once

#include "profiles/identifiers/RealtimeParameterIdentifier.h"

/** The names of every value the system measures or publishes, and the modifier templates that
    derive values from them. Shared constants of the whole product: use these, never a string
    literal of a name. Each is built on first use and lives for the whole program. */
namespace ParameterIdentifiers
{

/** Modifier templates ("@" stands for the name). */
namespace Modifier
{
const juce::String& max();  ///< "max. @": maximum of the base value; in a profile an upper limit
const juce::String& min();  ///< "min. @": minimum of the base value; in a profile a lower limit
const juce::String& hold(); ///< "@ hold": display variant used by view configurations
const juce::String& ppm();  ///< "@ ppm": display variant used by view configurations
} // namespace Modifier

const RealtimeParameterIdentifier& hostTimeInSeconds();
const RealtimeParameterIdentifier& hostTime();
const RealtimeParameterIdentifier& hostTimeAfterJump();
const RealtimeParameterIdentifier& hostTimeRange();
const RealtimeParameterIdentifier& measurementState();
const RealtimeParameterIdentifier& framesPerSecond();
const RealtimeParameterIdentifier& integratedLoudness();   ///< "Integrated Loudness;Integrated;IL"
const RealtimeParameterIdentifier& dialogLoudness();       ///< "Dialog Loudness;Dialog IL;Dia IL"
const RealtimeParameterIdentifier& momentaryLoudness();    ///< "Momentary Loudness;Momentary;M"
const RealtimeParameterIdentifier& shortTermLoudness();    ///< "Short Term Loudness;Short Term;S"
const RealtimeParameterIdentifier& loudnessRange();        ///< "Loudness Range;LRA"
const RealtimeParameterIdentifier& dialogLoudnessRange();  ///< "Dialog Loudness Range;Dia LRA"
const RealtimeParameterIdentifier& lraUpper();             ///< "LRA_UP"
const RealtimeParameterIdentifier& lraLower();             ///< "LRA_LOW"
const RealtimeParameterIdentifier& dialogLraUpper();       ///< "DIA_LRA_UP"
const RealtimeParameterIdentifier& dialogLraLower();       ///< "DIA_LRA_LOW"
const RealtimeParameterIdentifier& lastLoudnessBlockIsGated();
const RealtimeParameterIdentifier& dialogRatio();          ///< "Dialog Ratio;Dia Ratio;Dia %"
const RealtimeParameterIdentifier& lrCorrelation();        ///< "LR Correlation; LR Corr" (short name with a leading blank)
const RealtimeParameterIdentifier& measuredTimeRange();
const RealtimeParameterIdentifier& hasBeenResetSignal();
const RealtimeParameterIdentifier& errorId();
const RealtimeParameterIdentifier& nextValidResultTime();
const RealtimeParameterIdentifier& totalAggregatedTimeInSeconds();
const RealtimeParameterIdentifier& isOfflineMode();
const RealtimeParameterIdentifier& isRestoringState();
const RealtimeParameterIdentifier& truePeak();             ///< "True Peak;TP"

// Derived values.
const RealtimeParameterIdentifier& maxMomentaryLoudness();
const RealtimeParameterIdentifier& maxShortTermLoudness();
const RealtimeParameterIdentifier& minMomentaryLoudness();
const RealtimeParameterIdentifier& minShortTermLoudness();
const RealtimeParameterIdentifier& maxTruePeak();
const RealtimeParameterIdentifier& truePeakPpm();
const RealtimeParameterIdentifier& truePeakHold();
const RealtimeParameterIdentifier& truePeakHoldPpm();
const RealtimeParameterIdentifier& momentaryLoudnessPpm();
const RealtimeParameterIdentifier& momentaryLoudnessHold();
const RealtimeParameterIdentifier& momentaryLoudnessHoldPpm();
const RealtimeParameterIdentifier& shortTermLoudnessPpm();
const RealtimeParameterIdentifier& shortTermLoudnessHold();
const RealtimeParameterIdentifier& shortTermLoudnessHoldPpm();

} // namespace ParameterIdentifiers
