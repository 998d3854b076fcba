/*
 * Measures the true peak of a multi-channel block by handing it to a wrapper that runs one
 * single-channel meter per channel. Preparation translates this meter's parameters into those of
 * the channel meters, builds one meter per channel of the layout and prepares them through the
 * wrapper. The layout pointer and block size kept by onPrepare then feed the specifications, and
 * processing is a single call to the wrapper.
 */
#include "dsp/metering/TruePeakMeter.h"

#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/SingleChannelTruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace tulmar::Metering
{

const Parameter<TruePeakMeter::LayoutReference>& TruePeakMeter::getChannelLayoutParameter()
{
    static const Parameter<LayoutReference> parameter (tulmar::Keys::channelLayout);
    return parameter;
}

TruePeakMeter::TruePeakMeter (std::string instanceName)
    : Algorithm ("TruePeakMeter", std::move (instanceName))
{
    addChild (&channelMeters, ChildOptions::none);
    registerParameter (getSampleRateParameter());
    registerParameter (getMaxInputBlockSizeParameter());
    registerParameter (getChannelLayoutParameter());
}

unsigned int TruePeakMeter::truncatedSampleRate (float sampleRate) noexcept
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (! (sampleRate > 0.0f))
        return 0;
    // Converting a float of 2^32 or more to a 32-bit unsigned is undefined, so such rates,
    // infinity included, saturate first. Below that the fraction is cut off: 44100.7 becomes
    // 44100.
    if (sampleRate >= 4294967296.0f)
        return 4294967295u;
    return (unsigned int) sampleRate;
}

// Shared by canPrepareChild and prepareChild, so that the check and the real preparation see the
// same translated values.
ParameterMap TruePeakMeter::makeChannelParameters (const ParameterMap& parameters) const
{
    // Values that are missing or of another type are left out: validateParameters reports them.
    ParameterMap map;
    if (const auto* rate = findParameterValue<float> (parameters, tulmar::Keys::sampleRate, this))
        SingleChannelTruePeakMeter::getSampleRateParameter().setValue (map, truncatedSampleRate (any_cast<float> (rate->second)));
    if (const auto* size = findParameterValue<unsigned int> (parameters, Keys::maxInputBlockSize, this))
        SingleChannelTruePeakMeter::getMaxInputBlockSizeParameter().setValue (map, any_cast<unsigned int> (size->second));
    return map;
}

Result TruePeakMeter::canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child != &channelMeters)
        return Algorithm::canPrepareChild (parameters, child);

    // The channel meters are created only in prepareChild, so a temporary one answers here. One is
    // enough, because all channels get the same parameters.
    SingleChannelTruePeakMeter probe ("");
    return probe.canPrepare (makeChannelParameters (parameters));
}

void TruePeakMeter::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child != &channelMeters)
    {
        Algorithm::prepareChild (parameters, child);
        return;
    }

    const auto& channelLayout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();

    std::vector<Algorithm<Vector<float>, float>*> meters;
    try
    {
        for (int c = 0; c < channelLayout.getNumChannels(); ++c)
            meters.push_back (new SingleChannelTruePeakMeter (""));
    }
    catch (...)
    {
        // The vector holds plain pointers, so the meters collected before the exception must be
        // deleted here before it travels on.
        for (auto* meter : meters)
            delete meter;
        throw;
    }
    channelMeters.setAlgorithms (meters, true);

    auto map = makeChannelParameters (parameters);
    // The wrapper takes the layout on top of the values that each channel meter gets.
    MultiMonoAlgorithmWrapper<Vector<float>, float>::getChannelLayoutParameter().setValue (map, LayoutReference (channelLayout));
    channelMeters.prepare (map, true);
}

void TruePeakMeter::onPrepare (const ParameterMap& parameters)
{
    layout = &getParameterValue (parameters, getChannelLayoutParameter(), this).get();
    maxInputBlockSize = getParameterValue (parameters, getMaxInputBlockSizeParameter(), this);
}

void TruePeakMeter::onReset()
{
}

void TruePeakMeter::onUnprepare()
{
    layout = nullptr;
    maxInputBlockSize = 0;
}

// A null layout means that the meter is not prepared; it becomes an exception here instead of a
// null dereference.
template <typename Elements>
Specification<MultiChannel<Elements>> TruePeakMeter::withChannels (const Specification<Elements>& elements) const
{
    if (layout == nullptr)
        throw AlgorithmExceptions::MissingRequiredParameter (this, tulmar::Keys::channelLayout);
    return Specification<MultiChannel<Elements>> (elements, *layout);
}

Specification<MultiChannel<Vector<float>>> TruePeakMeter::getMaxInputSpecification() const
{
    return withChannels (Specification<Vector<float>> ((int) maxInputBlockSize));
}

Specification<MultiChannel<Vector<float>>> TruePeakMeter::getInputSpecification() const
{
    // The argument is evaluated before withChannels can throw for a missing layout. With the
    // unprepared size 0 the range would be 1..0, hence the lower bound of 1.
    return withChannels (Specification<Vector<float>> (NumElementsSpecification (1, std::max (1, (int) maxInputBlockSize))));
}

Specification<MultiChannel<float>> TruePeakMeter::getMaxOutputSpecification() const
{
    return getOutputSpecification();
}

Specification<MultiChannel<float>> TruePeakMeter::getOutputSpecification() const
{
    return withChannels (Specification<float>());
}

void TruePeakMeter::doProcess (const MultiChannel<Vector<float>>& input, MultiChannel<float>& output)
{
    channelMeters.processOrThrow (input, output);
}

} // namespace tulmar::Metering
