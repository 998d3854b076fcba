/*
 * Builds each shared descriptor as a static local of its accessor, so it is constructed on the
 * first call and later calls return a reference to the same object. C++ makes that first
 * construction thread-safe, and it also lets static initialisers elsewhere call an accessor
 * without depending on initialisation order. The references stay valid until the statics are
 * destroyed at program exit.
 */
#include "dsp/metering/MeterParameters.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"

namespace tulmar::Metering::MeterParameters
{

const Parameter<float>& sampleRate()
{
    // The full qualification is needed: inside this namespace a plain Keys finds
    // tulmar::Metering::Keys first, which hides the framework's keys of the same namespace name.
    static const Parameter<float> p (tulmar::Keys::sampleRate, IsGreaterThan<float> (0.0f));
    return p;
}

const Parameter<unsigned int>& maxInputBlockSize()
{
    static const Parameter<unsigned int> p (Keys::maxInputBlockSize, IsGreaterThan<unsigned int> (0u));
    return p;
}

const Parameter<long long>& startTimeOfNextInput()
{
    static const Parameter<long long> p (tulmar::Keys::startTimeOfNextInputInSamples);
    return p;
}

const Parameter<ReferenceWrapper<SurroundChannelLayout const>>& surroundChannelLayout()
{
    // This bound is inclusive, unlike the IsGreaterThan constraints used here, so a mono layout
    // passes.
    static const Parameter<ReferenceWrapper<SurroundChannelLayout const>> p (tulmar::Keys::channelLayout,
                                                                            NumChannelsIsGreaterOrEqualThan<SurroundChannelLayout const> (1));
    return p;
}

const Parameter<unsigned int>& hopSize()
{
    static const Parameter<unsigned int> p (Keys::hopSize, IsGreaterThan<unsigned int> (0u));
    return p;
}

const Parameter<unsigned int>& numHopsPerBlock()
{
    static const Parameter<unsigned int> p (Keys::numHopsPerBlock, IsGreaterThan<unsigned int> (0u));
    return p;
}

const Parameter<float>& relativeGate()
{
    // Has no constraint because a relative gate is normally negative, such as -10 LU, which an
    // above-zero test would refuse.
    static const Parameter<float> p (Keys::relativeGatingThresholdInLU);
    return p;
}

const OptionalParameter<unsigned int>& resultResolution()
{
    // The default meets the constraint as well; one decimal place means histogram bins of 0.1 LU.
    static const OptionalParameter<unsigned int> p (Keys::resultResolutionInDecimalPlaces, 1u, IsGreaterThan<unsigned int> (0u));
    return p;
}

const OptionalParameter<bool>& disableKFilter()
{
    static const OptionalParameter<bool> p (Keys::disableKFilter, false);
    return p;
}

const Parameter<SpeechClassifierBase::Factory>& classifierFactory()
{
    static const Parameter<SpeechClassifierBase::Factory> p (Keys::classifierFactory);
    return p;
}

const Parameter<float>& integratedLoudness()
{
    static const Parameter<float> p (Keys::integratedLoudnessInLUFS);
    return p;
}

const Parameter<Range<float>>& loudnessRange()
{
    static const Parameter<Range<float>> p (Keys::loudnessRangeInLUFS);
    return p;
}

const Parameter<float>& latestLoudness()
{
    static const Parameter<float> p (Keys::latestInstantaneousLoudnessInLUFS);
    return p;
}

const Parameter<float>& maxLoudness()
{
    static const Parameter<float> p (Keys::maxInstantaneousLoudnessInLUFS);
    return p;
}

const Parameter<ReferenceWrapper<LoudnessHistogram const>>& histogram()
{
    static const Parameter<ReferenceWrapper<LoudnessHistogram const>> p (Keys::loudnessHistogram);
    return p;
}

} // namespace tulmar::Metering::MeterParameters
