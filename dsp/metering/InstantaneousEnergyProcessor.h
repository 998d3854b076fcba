#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/MultiMonoAlgorithmWrapper.h"
#include "dsp/framework/SurroundChannelLayout.h"

namespace tulmar::Metering
{

/** The channel-weighted energy of a multi-channel block as ITU-R BS.1770 defines it before the
    mean: the sum over channels of weight * (sum of squares). Channels without a speaker position
    (LFE) weigh 0, channels at 60..120 degrees azimuth (either side) below 30 degrees elevation
    weigh +1.5 dB, all others 1.

    Parameter: "channelLayout" (ReferenceWrapper<SurroundChannelLayout const>, at least one channel),
    which must outlive the preparation. */
class InstantaneousEnergyProcessor : public Algorithm<MultiChannel<Vector<float>>, float>
{
public:
    using LayoutReference = ReferenceWrapper<SurroundChannelLayout const>;

    explicit InstantaneousEnergyProcessor (std::string instanceName);

    /** The registered "channelLayout" descriptor. */
    static const Parameter<LayoutReference>& getChannelLayoutParameter();

    /** The weight of a channel at this position (0 for none). */
    static float getChannelWeight (const optional<SurroundChannelLayout::SpeakerPosition>& position);

    /** The weights of the prepared channels (none while unprepared). */
    const MultiChannel<float>& getChannelWeights() const noexcept { return weights; }

    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;

protected:
    Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, float& output) override;

private:
    Specification<MultiChannel<Vector<float>>> channelsWith (const Specification<Vector<float>>& elements) const;

    MultiMonoAlgorithmWrapper<Vector<float>, float> channelEnergies { "" };
    MultiChannel<float> energies;
    MultiChannel<float> weights;
    const SurroundChannelLayout* layout = nullptr;
};

} // namespace tulmar::Metering
