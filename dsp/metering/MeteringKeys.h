#pragma once

// Parameter, runtime-parameter and aux-output keys of the meters. Every key is defined once
// here; the meters, the measuring units and the tests use these constants. Some stored keys keep
// historical spellings ("gatingThesholdInLUFS", "...Continious...") on purpose.

#include "dsp/framework/Keys.h"

namespace tulmar::Metering::Keys
{

// Preparation parameters shared by the meters.
/** Largest host block a meter accepts, in samples (unsigned int). */
inline constexpr const char* maxInputBlockSize = "maxInputBlockSize";

// Loudness meters: preparation parameters.
/** Hop length in samples (unsigned int). */
inline constexpr const char* hopSize = "hopSize";
/** Hops per loudness block (unsigned int): 4 hops of 0.1 s give 0.4 s blocks. */
inline constexpr const char* numHopsPerBlock = "numHopsPerBlock";
/** Absolute gate in LUFS (float). */
inline constexpr const char* absoluteGatingThresholdInLUFS = "absoluteGatingThresholdInLUFS";
/** Relative gate in LU (float). */
inline constexpr const char* relativeGatingThresholdInLU = "relativeGatingThresholdInLU";
/** Histogram bin width as decimal places of a LU (unsigned int, default 1). */
inline constexpr const char* resultResolutionInDecimalPlaces = "resultResolutionInDecimalPlaces";
/** Measure without K-weighting (bool, default false). */
inline constexpr const char* disableKFilter = "disableKFilter";

// Loudness meters: runtime parameters.
/** Hop index of the next input hop of the time-aligned loudness meter (int). */
inline constexpr const char* timeIndexOfNextInput = "timeIndexOfNextInput";
inline constexpr const char* resetTimeIndexRangeOfModifiedInstantaneousLoudness = "resetTimeIndexRangeOfModifiedInstantaneousLoudness";
inline constexpr const char* resetTimeIndexRangeOfContinuousModifiedInstantaneousLoudness = "resetTimeIndexRangeOfContinuousModifiedInstantaneousLoudness";
inline constexpr const char* resetTimeStampRangeOfModifiedInstantaneousLoudness = "resetTimeStampRangeOfModifiedInstantaneousLoudness";
inline constexpr const char* resetTimeStampRangeOfContinuousModifiedInstantaneousLoudness = "resetTimeStampRangeOfContinuousModifiedInstantaneousLoudness";

// Loudness meters: aux outputs.
inline constexpr const char* integratedLoudnessInLUFS = "integratedLoudnessInLUFS";
/** The time-aligned meter's gating threshold (stored spelling). */
inline constexpr const char* gatingThesholdInLUFS = "gatingThesholdInLUFS";
/** The meter with history's gating threshold. */
inline constexpr const char* gatingThresholdInLUFS = "gatingThresholdInLUFS";
inline constexpr const char* loudnessRangeInLUFS = "loudnessRangeInLUFS";
inline constexpr const char* latestInstantaneousLoudnessInLUFS = "latestInstantaneousLoudnessInLUFS";
inline constexpr const char* maxInstantaneousLoudnessInLUFS = "maxInstantaneousLoudnessInLUFS";
inline constexpr const char* loudnessHistogram = "loudnessHistogram";
inline constexpr const char* timeIndexRangeOfModifiedInstantaneousLoudness = "timeIndexRangeOfModifiedInstantaneousLoudness";
/** Stored spelling. */
inline constexpr const char* timeIndexRangeOfContiniousModifiedInstantaneousLoudness = "timeIndexRangeOfContiniousModifiedInstantaneousLoudness";
inline constexpr const char* timeStampRangeOfModifiedInstantaneousLoudnessInS = "timeStampRangeOfModifiedInstantaneousLoudnessInS";
inline constexpr const char* timeStampRangeOfContinuousModifiedInstantaneousLoudnessInS = "timeStampRangeOfContinuousModifiedInstantaneousLoudnessInS";

// True-peak meters: preparation parameters.
/** Oversampling ratio of the true-peak upsampler (int, 4 or 6). */
inline constexpr const char* upsampleRatio = "upsampleRatio";
/** Samples per internal block of the true-peak meter with history (unsigned int). */
inline constexpr const char* internalBlockSize = "internalBlockSize";
/** A channel whose block true peak is above this is an over (float, dB). */
inline constexpr const char* truePeakThresholdInDb = "truePeakThresholdInDb";

// True-peak meter with history: runtime parameters.
/** True clears the history's modified range (bool). */
inline constexpr const char* resetTimeStampRangeOfModifiedTruePeakOvers = "resetTimeStampRangeOfModifiedTruePeakOvers";

// True-peak meter with history: aux outputs.
inline constexpr const char* truePeaksOfLatestBlockInDBTP = "truePeaksOfLatestBlockInDBTP";
inline constexpr const char* truePeakOversOfLatestBlockInDBTP = "truePeakOversOfLatestBlockInDBTP";
inline constexpr const char* maxTruePeakInDBTP = "maxTruePeakInDBTP";
inline constexpr const char* timeStampRangeOfModifiedTruePeakOversInS = "timeStampRangeOfModifiedTruePeakOversInS";
inline constexpr const char* timeStampRangeOfContinuousModifiedTruePeakOversInS = "timeStampRangeOfContinuousModifiedTruePeakOversInS";

// Channel remapper: preparation parameters.
/** Layouts of the input and the output block: ReferenceWrapper<MultiChannelLayout const>. */
inline constexpr const char* inputChannelLayout = "inputChannelLayout";
inline constexpr const char* outputChannelLayout = "outputChannelLayout";
/** Per output channel the input channel to copy, or -1 for silence (std::vector<int>). */
inline constexpr const char* channelRouting = "channelRouting";

// Speech classifier and speech-gated meter: preparation parameters.
/** Function that returns a new speech classifier, SpeechClassifierBase* (*)(). */
inline constexpr const char* classifierFactory = "classifierFactory";
/** One flag per channel of the layout; set flags mark speech channels (std::vector<bool>). */
inline constexpr const char* speechChannelMask = "speechChannelMask";
/** Count every classified block as speech (bool, default false). */
inline constexpr const char* disableSpeechClassifier = "disableSpeechClassifier";

// Speech-gated meter: runtime parameters.
/** Time line position of classifier block 0 (SampleTime); only before the first block. */
inline constexpr const char* startTimeOfFirstBlockInSamples = "startTimeOfFirstBlockInSamples";

// Speech-gated meter: aux outputs.
/** Share of the measured classifier blocks that were speech, in percent (float). */
inline constexpr const char* speechContentInPercent = "speechContentInPercent";

} // namespace tulmar::Metering::Keys
