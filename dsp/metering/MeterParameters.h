#pragma once

#include "dsp/framework/Parameter.h"
#include "dsp/framework/Range.h"
#include "dsp/framework/ReferenceWrapper.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "dsp/metering/LoudnessHistogram.h"
#include "dsp/metering/SpeechClassifierBase.h"

/** The parameter and aux-output descriptors that several meters share, each defined once. A
    meter's own `get...Parameter` or `get...Output` returns one of these where its key, type,
    default and constraint are the same. */
namespace tulmar::Metering::MeterParameters
{

/** "sampleRate" (float), above 0. */
const Parameter<float>& sampleRate();
/** "maxInputBlockSize" (unsigned int), above 0. */
const Parameter<unsigned int>& maxInputBlockSize();
/** "startTimeOfNextInputInSamples" (long long), a runtime parameter. */
const Parameter<long long>& startTimeOfNextInput();
/** "channelLayout" (a surround layout by reference), at least one channel. */
const Parameter<ReferenceWrapper<SurroundChannelLayout const>>& surroundChannelLayout();
/** "hopSize" (unsigned int), above 0. */
const Parameter<unsigned int>& hopSize();
/** "numHopsPerBlock" (unsigned int), above 0. */
const Parameter<unsigned int>& numHopsPerBlock();
/** "relativeGatingThresholdInLU" (float). */
const Parameter<float>& relativeGate();
/** "resultResolutionInDecimalPlaces" (unsigned int), above 0, default 1. */
const OptionalParameter<unsigned int>& resultResolution();
/** "disableKFilter" (bool), default false. */
const OptionalParameter<bool>& disableKFilter();
/** "classifierFactory" (a speech classifier factory). */
const Parameter<SpeechClassifierBase::Factory>& classifierFactory();

/** "integratedLoudnessInLUFS" (float). */
const Parameter<float>& integratedLoudness();
/** "loudnessRangeInLUFS" (range of float). */
const Parameter<Range<float>>& loudnessRange();
/** "latestInstantaneousLoudnessInLUFS" (float). */
const Parameter<float>& latestLoudness();
/** "maxInstantaneousLoudnessInLUFS" (float). */
const Parameter<float>& maxLoudness();
/** "loudnessHistogram" (the histogram by reference). */
const Parameter<ReferenceWrapper<LoudnessHistogram const>>& histogram();

} // namespace tulmar::Metering::MeterParameters
