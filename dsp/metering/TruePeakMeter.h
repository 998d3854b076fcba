#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/IntroducesLatency.h"
#include "dsp/framework/MultiMonoAlgorithmWrapper.h"
#include "dsp/metering/MeterParameters.h"

namespace tulmar::Metering
{

/** The true peak of every channel of a multi-channel block, one SingleChannelTruePeakMeter per
    channel: element c of the output is channel c's true peak of the block in dB relative to full
    scale (minus infinity for silence).

    Parameters (all required): "sampleRate" (float, Hz, > 0; its integer part must be above 1),
    "maxInputBlockSize" (unsigned int, > 0) and "channelLayout"
    (ReferenceWrapper<MultiChannelLayout const>, at least one channel; must outlive the
    preparation). Input: 1..maxInputBlockSize samples per channel with the layout's channels (a
    generic layout fixes only the count). Output: a MultiChannel<float> with the same layout that the
    caller creates. Latency: 12 input samples at 44100 Hz and above, 8 below. Used from one thread at
    a time; nothing is allocated per block. */
class TruePeakMeter : public Algorithm<MultiChannel<Vector<float>>, MultiChannel<float>>,
                      public AlgorithmExtensions::IntroducesLatency
{
public:
    using LayoutReference = ReferenceWrapper<MultiChannelLayout const>;

    explicit TruePeakMeter (std::string instanceName);

    static const Parameter<float>& getSampleRateParameter() { return MeterParameters::sampleRate(); }
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter() { return MeterParameters::maxInputBlockSize(); }
    static const Parameter<LayoutReference>& getChannelLayoutParameter();

    /** The sample rate the per-channel meters get: the integer part, saturated to the unsigned range
        (0 for values that are no positive number). */
    static unsigned int truncatedSampleRate (float sampleRate) noexcept;

    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;
    Specification<MultiChannel<float>> getMaxOutputSpecification() const override;
    Specification<MultiChannel<float>> getOutputSpecification() const override;

    /** The per-channel meters' common latency; throws AlgorithmExceptions::InvalidState "no
        algorithms were set" before the first preparation. */
    int getLatency() const override { return channelMeters.getLatency(); }

protected:
    Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, MultiChannel<float>& output) override;

private:
    ParameterMap makeChannelParameters (const ParameterMap& parameters) const;
    template <typename Elements>
    Specification<MultiChannel<Elements>> withChannels (const Specification<Elements>& elements) const;

    MultiMonoAlgorithmWrapper<Vector<float>, float> channelMeters { "" };
    // Copies of the prepared values, so that the per-block checks read no parameter map.
    const MultiChannelLayout* layout = nullptr;
    unsigned int maxInputBlockSize = 0;
};

} // namespace tulmar::Metering
