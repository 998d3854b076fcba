/*
 * Resamples a multi-channel block by running one Resampler per channel, all prepared with the same
 * parameters. Preparing builds the channel resamplers, processing gives each its matching input
 * and output channel, and resets and runtime changes go to the whole set so that the channels stay
 * aligned. Since all are configured alike, the first one answers for the specifications and the
 * prefill count. While the set is empty, as after unpreparing, the specification getters throw and
 * processing has nothing to loop over.
 */
#include "dsp/framework/MultiChannelResampler.h"

#include "dsp/framework/Keys.h"

namespace tulmar::Resample
{

const Parameter<int>& MultiChannelResampler::getNumChannelsParameter()
{
    static const Parameter<int> parameter (Keys::numChannels, IsGreaterThan<int> (0));
    return parameter;
}

MultiChannelResampler::MultiChannelResampler (std::string instanceName)
    : Algorithm ("MultiChannelResampler", std::move (instanceName))
{
}

MultiChannelResampler::~MultiChannelResampler() = default;

Resampler& MultiChannelResampler::first() const
{
    if (channels.empty())
        throw AlgorithmExceptions::InvalidState (this, "was not prepared");
    return *channels.front();
}

void MultiChannelResampler::onPrepare (const ParameterMap& parameters)
{
    // All values are read before the channel list is touched, and the Resampler settings go into
    // one map from which each channel is prepared. The channel count stays out of that map because
    // it only decides how many resamplers are made.
    ParameterMap channelParameters;
    channelParameters[Keys::inputSampleRate] = getParameterValue (parameters, Resampler::getInputSampleRateParameter(), this);
    channelParameters[Keys::outputSampleRate] = getParameterValue (parameters, Resampler::getOutputSampleRateParameter(), this);
    channelParameters[Keys::useFixedInputBlockSize] = getParameterValue (parameters, Resampler::getUseFixedInputBlockSizeParameter(), this);
    channelParameters[Keys::maxFixedBlockSize] = getParameterValue (parameters, Resampler::getMaxFixedBlockSizeParameter(), this);
    channelParameters[Keys::interpolatorLength] = getParameterValue (parameters, Resampler::getInterpolatorLengthParameter(), this);
    const int count = getParameterValue (parameters, getNumChannelsParameter(), this);

    // Preparing again starts from new resamplers, so no state of the previous ones carries over.
    channels.clear();
    for (int c = 0; c < count; ++c)
    {
        channels.push_back (std::make_unique<Resampler>());
        channels.back()->prepare (channelParameters, true);
    }
}

void MultiChannelResampler::onReset()
{
    for (auto& channel : channels)
        channel->reset();
}

void MultiChannelResampler::onUnprepare()
{
    channels.clear();
}

Specification<MultiChannel<Vector<float>>> MultiChannelResampler::perChannel (const Specification<Vector<float>>& channel) const
{
    Specification<MultiChannel<Vector<float>>> specification;
    specification.elementSpecification = channel;
    // The count is taken from the resamplers that exist: after preparing with numChannels 6 it is
    // fixed at 6, whatever layout the blocks carry.
    specification.numChannels.setFixed ((int) channels.size());
    return specification;
}

Specification<MultiChannel<Vector<float>>> MultiChannelResampler::getMaxInputSpecification() const
{
    return perChannel (first().getMaxInputSpecification());
}

Specification<MultiChannel<Vector<float>>> MultiChannelResampler::getInputSpecification() const
{
    return perChannel (first().getInputSpecification());
}

Specification<MultiChannel<Vector<float>>> MultiChannelResampler::getMaxOutputSpecification() const
{
    return perChannel (first().getMaxOutputSpecification());
}

Specification<MultiChannel<Vector<float>>> MultiChannelResampler::getOutputSpecification() const
{
    return perChannel (first().getOutputSpecification());
}

// Both sections are windows onto the blocks' own samples, so what the resampler writes to out
// lands directly in output. A block that has no channel c makes operator[] throw.
void MultiChannelResampler::processChannel (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output,
                                            std::size_t c)
{
    const auto in = input[(int) c];
    auto out = output[(int) c];
    channels[c]->processOrThrow (in, out);
}

void MultiChannelResampler::doProcess (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output)
{
    for (std::size_t c = 0; c < channels.size(); ++c)
        processChannel (input, output, c);
}

FlaggedResult MultiChannelResampler::onRuntimeParameterChange (const std::string& key, const any& value)
{
    Result merged (true);
    if (key == Keys::prefillSamples)
    {
        // The block needs a channel for each resampler, since block[c] throws beyond its last one;
        // channels past the number of resamplers are ignored.
        const auto& block = any_cast<ReferenceWrapper<MultiChannel<Vector<float>> const>> (value).get();
        for (size_t c = 0; c < channels.size(); ++c)
        {
            // The section is a named local because the wrapper below holds only a reference, which
            // has to stay valid for the whole setRuntimeParameter call.
            const Vector<float>::Section samples = block[(int) c];
            merged.merge (channels[c]->setRuntimeParameter (key, any (ReferenceWrapper<Vector<float> const> (samples))));
        }
        return FlaggedResult (merged, false);
    }

    // One value suits all channels for these keys, so it is passed on unchanged. The loop carries
    // on after a channel refuses, and merged collects the outcomes.
    if (key == Keys::fixedBlockSize || key == Keys::desiredNonFixedBlockSize || key == Keys::fractionalInputBlockOffset)
    {
        for (auto& channel : channels)
            merged.merge (channel->setRuntimeParameter (key, value));
        return FlaggedResult (merged, false);
    }

    return FlaggedResult (Result (false), false);
}

FlaggedResult MultiChannelResampler::canComputeAuxOutput (const std::string& key, const std::type_info& type)
{
    if (key == Keys::numberOfPrefillSamples && type == typeid (int))
        return FlaggedResult::handled (Result (true));
    return FlaggedResult::notSupported();
}

any MultiChannelResampler::computeAuxOutput (const std::string& key)
{
    // Without channels the answer is an empty any, although canComputeAuxOutput accepts the key at
    // any time, so the value can be had only after preparing.
    if (key == Keys::numberOfPrefillSamples && ! channels.empty())
        return any (channels.front()->getAuxOutputValue (Resampler::AuxOutputs::numberOfPrefillSamples));
    return any();
}

} // namespace tulmar::Resample
