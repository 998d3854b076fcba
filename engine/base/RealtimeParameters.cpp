/*
 * Sets up the whole published set in one initializer list. Each single value gets a name and one
 * start value, which serves as both default and current value, so changing a number here also
 * changes what resetToDefault writes later. The per-channel vectors get only a name here; their
 * start values come from resize.
 */
#include "engine/base/RealtimeParameters.h"

#include "profiles/identifiers/ParameterIdentifiers.h"

namespace Audio
{

namespace id = ParameterIdentifiers;

// The list follows the order of declaration in the struct, which is the order C++ initialises
// members in, whatever is written here. overallMaxTruePeak and maxTruePeaks use the same base
// identifier; the vector adds a channel modifier for each slot, which tells its entries from the
// overall value. The vectors start with a count of 0, so a loop over one does nothing until resize
// has run.
RealtimeParameters::RealtimeParameters()
    : integrated (id::integratedLoudness(), -120.0f),
      momentary (id::momentaryLoudness(), -120.0f),
      momentaryPPMValue (id::momentaryLoudnessPpm(), -120.0f),
      momentaryMax (id::maxMomentaryLoudness(), -120.0f),
      shortTerm (id::shortTermLoudness(), -120.0f),
      shortTermPPMValue (id::shortTermLoudnessPpm(), -120.0f),
      shortTermMax (id::maxShortTermLoudness(), -120.0f),
      lra (id::loudnessRange(), -1.0f),
      lraUpper (id::lraUpper(), -120.0f),
      lraLower (id::lraLower(), -120.0f),
      dialogIntegrated (id::dialogLoudness(), -120.0f),
      dialogLra (id::dialogLoudnessRange(), -1.0f),
      dialogLraUpper (id::dialogLraUpper(), -120.0f),
      dialogLraLower (id::dialogLraLower(), -120.0f),
      dialogRatio (id::dialogRatio(), -1.0f),
      lastLoudnessBlockIsGated (id::lastLoudnessBlockIsGated(), false),
      hasBeenResetSignal (id::hasBeenResetSignal(), false),
      overallMaxTruePeak (id::maxTruePeak(), -120.0f),
      lrCorrelation (id::lrCorrelation(), 0.0f),
      truePeaks (id::truePeak()),
      truePeaksPPM (id::truePeakPpm()),
      truePeaksHold (id::truePeakHold()),
      truePeaksHoldPPM (id::truePeakHoldPpm()),
      maxTruePeaks (id::maxTruePeak()),
      hostTime (id::hostTime(), Time { 0, 0.0 }),
      hostTimeAfterJump (id::hostTimeAfterJump(), Time { 0, 0.0 }),
      hostTimeRangeBeforeJump ({}, TimeRange {}),
      hostTimeRange (id::hostTimeRange(), TimeRange {}),
      measuredTimeRange (id::measuredTimeRange(), TimeRange {}),
      nextValidResultTime (id::nextValidResultTime(), Time { 0, 0.0 }),
      totalAggregatedTimeInSeconds (id::totalAggregatedTimeInSeconds(), 0.0),
      hostIsPlaying ({}, false),
      measurementState (id::measurementState(), idle),
      blocksPerSecond ({}, 0),
      isOfflineMode (id::isOfflineMode(), false),
      isRestoringState (id::isRestoringState(), false),
      errorId (id::errorId(), 0),
      constantLogErrorId ({}, 0),
      nonFiniteSamples ({}, 0),
      samplesBeyondRange ({}, 0)
{
}

} // namespace Audio
