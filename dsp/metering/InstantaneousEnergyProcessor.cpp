/*
 * Turns a multi-channel block into one loudness-style energy value. One single-channel processor
 * per channel fills a per-channel buffer, and the processing step adds that buffer up with weights
 * fixed at preparation. The child hooks create the processors and the class's own prepare hook
 * derives the weights; both read the same layout parameter, so buffer, weights and processors
 * agree on the channel count.
 */
#include "dsp/metering/InstantaneousEnergyProcessor.h"

#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/SingleChannelEnergyProcessor.h"

#include <cmath>

namespace tulmar::Metering
{

namespace
{
    /** +1.5 dB for the surround channels. */
    constexpr float surroundWeight = 1.4125375747680664f;
} // namespace

// The function-local static is built at the first call, so registration and both later lookups
// share one descriptor.
const Parameter<InstantaneousEnergyProcessor::LayoutReference>& InstantaneousEnergyProcessor::getChannelLayoutParameter()
{
    static const Parameter<LayoutReference> parameter (tulmar::Keys::channelLayout,
                                                       NumChannelsIsGreaterOrEqualThan<SurroundChannelLayout const> (1));
    return parameter;
}

InstantaneousEnergyProcessor::InstantaneousEnergyProcessor (std::string instanceName)
    : Algorithm ("InstantaneousEnergyProcessor", std::move (instanceName))
{
    addChild (&channelEnergies, ChildOptions::none);
    registerParameter (getChannelLayoutParameter());
}

float InstantaneousEnergyProcessor::getChannelWeight (const optional<SurroundChannelLayout::SpeakerPosition>& position)
{
    // A weight of 0 makes doProcess leave the channel out of the sum altogether.
    if (! position.hasValue())
        return 0.0f;

    // The absolute value treats left and right alike: at elevation 0, an azimuth of -110 becomes
    // 110 and earns the surround weight, while 30 gives 1. Azimuths of exactly 60 and 120 are
    // included, an elevation of exactly 30 is not.
    const float azimuth = std::abs (position->azimuth);
    if (azimuth >= 60.0f && azimuth <= 120.0f && std::abs (position->elevation) < 30.0f)
        return surroundWeight;

    return 1.0f;
}

Result InstantaneousEnergyProcessor::canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child == &channelEnergies)
    {
        // The real per-channel processors are created only in prepareChild, so a temporary one of
        // the same class answers for them.
        SingleChannelEnergyProcessor probe ("");
        return probe.canPrepare (parameters);
    }
    return Algorithm::canPrepareChild (parameters, child);
}

void InstantaneousEnergyProcessor::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child != &channelEnergies)
    {
        Algorithm::prepareChild (parameters, child);
        return;
    }

    const auto& channelLayout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();

    std::vector<Algorithm<Vector<float>, float>*> processors;
    for (int c = 0; c < channelLayout.getNumChannels(); ++c)
        processors.push_back (new SingleChannelEnergyProcessor (""));
    channelEnergies.setAlgorithms (processors, true);

    ParameterMap wrapperParameters;
    // An any holds exactly the type put into it, so the layout is wrapped anew as a reference to
    // the general MultiChannelLayout.
    wrapperParameters[tulmar::Keys::channelLayout] = any (ReferenceWrapper<MultiChannelLayout const> (channelLayout));
    channelEnergies.prepare (wrapperParameters, true);
}

void InstantaneousEnergyProcessor::onPrepare (const ParameterMap& parameters)
{
    layout = &getParameterValue (parameters, getChannelLayoutParameter(), this).get();

    // Both buffers take the same layout, which lets doProcess use one channel index for energies
    // and weights.
    energies.setChannelLayout (*layout, 0.0f);
    weights.setChannelLayout (*layout, 0.0f);

    for (int c = 0; c < layout->getNumChannels(); ++c)
        weights[c] = getChannelWeight (layout->getSpeakerPosition (c));
}

void InstantaneousEnergyProcessor::onReset()
{
}

void InstantaneousEnergyProcessor::onUnprepare()
{
    energies.setChannelLayout (MultiChannelLayout::Default, 0.0f);
    weights.setChannelLayout (MultiChannelLayout::Default, 0.0f);
}

Specification<MultiChannel<Vector<float>>> InstantaneousEnergyProcessor::channelsWith (const Specification<Vector<float>>& elements) const
{
    if (layout == nullptr)
        return Specification<MultiChannel<Vector<float>>> (elements, MultiChannelLayout::Default);
    return Specification<MultiChannel<Vector<float>>> (elements, *layout);
}

Specification<MultiChannel<Vector<float>>> InstantaneousEnergyProcessor::getMaxInputSpecification() const
{
    return getInputSpecification();
}

Specification<MultiChannel<Vector<float>>> InstantaneousEnergyProcessor::getInputSpecification() const
{
    // The merged specification of the single-channel processors: at least one sample.
    return channelsWith (Specification<Vector<float>> (NumElementsSpecification (1, optional<int>())));
}

void InstantaneousEnergyProcessor::doProcess (const MultiChannel<Vector<float>>& input, float& output)
{
    channelEnergies.processOrThrow (input, energies);

    output = 0.0f;
    // Energies 2, 4 and 9 with weights 1, 1.4125 and 0 give 7.65. Skipping zero weights also keeps
    // an infinite or NaN energy of such a channel out of the result, since 0 times either is NaN.
    for (int c = 0; c < energies.getNumChannels(); ++c)
        if (weights[c] != 0.0f)
            output = weights[c] * energies[c] + output;
}

} // namespace tulmar::Metering
