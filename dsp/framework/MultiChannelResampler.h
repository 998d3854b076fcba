#pragma once

#include "dsp/framework/Resampler.h"

#include <memory>
#include <vector>

namespace tulmar::Resample
{

/** One Resampler per channel, driven in lockstep over multi-channel blocks.

    Parameters: those of Resampler plus "numChannels" (int, > 0). Runtime parameters as for
    Resampler, set on every channel; "prefillSamples" takes a
    ReferenceWrapper<MultiChannel<Vector<float>> const> with one channel per resampler. The
    merged result of the channels comes back with every channel's message. The specifications
    (per channel those of the first resampler, the channel count fixed) and the aux output
    "numberOfPrefillSamples" are defined only while prepared. The channel resamplers are not
    children of the algorithm tree. */
class MultiChannelResampler : public Algorithm<MultiChannel<Vector<float>>, MultiChannel<Vector<float>>>
{
public:
    explicit MultiChannelResampler (std::string instanceName = {});
    ~MultiChannelResampler() override;

    static const Parameter<int>& getNumChannelsParameter();

    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getMaxOutputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getOutputSpecification() const override;

protected:
    void onPrepare (const ParameterMap& parameters) override;
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type) override;
    any computeAuxOutput (const std::string& key) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output) override;

private:
    Specification<MultiChannel<Vector<float>>> perChannel (const Specification<Vector<float>>& channel) const;
    Resampler& first() const;

    void processChannel (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output, std::size_t c);

    std::vector<std::unique_ptr<Resampler>> channels;
};

} // namespace tulmar::Resample
