#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/IntroducesLatency.h"
#include "dsp/metering/MeterParameters.h"
#include "dsp/metering/SimpleUpsampler.h"

namespace tulmar::Metering
{

/** The true peak of one channel's block: the largest absolute value of the block upsampled by 4
    (sample rates of 44100 Hz and above) or 6 (below), as 20 x log10 in single precision, in dB
    relative to a full-scale sample value of 1.0 (minus infinity for silence).

    Parameters (both required): "sampleRate" (unsigned int, Hz, > 1) and "maxInputBlockSize"
    (unsigned int, > 0). Input: 1..maxInputBlockSize samples. Latency: that of its upsampler, 12
    input samples at 4x, 8 at 6x. Reset clears the upsampler's history. The upsampled block lives in
    a buffer allocated at preparation; nothing is allocated per block. */
class SingleChannelTruePeakMeter : public Algorithm<Vector<float>, float>,
                                   public AlgorithmExtensions::IntroducesLatency
{
public:
    explicit SingleChannelTruePeakMeter (std::string instanceName);

    static const Parameter<unsigned int>& getSampleRateParameter();
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter() { return MeterParameters::maxInputBlockSize(); }

    /** 4 for sample rates above 44099 Hz, else 6. */
    static int upsampleRatioFor (unsigned int sampleRate) noexcept { return sampleRate > 44099u ? 4 : 6; }

    /** Those of the upsampler. */
    Specification<Vector<float>> getMaxInputSpecification() const override;
    Specification<Vector<float>> getInputSpecification() const override;

    int getLatency() const override { return upsampler.getLatency(); }

    /** The upsampler child (for inspection). */
    const SimpleUpsampler& getUpsampler() const noexcept { return upsampler; }

    /** The upsampled-block buffer: maxInputBlockSize x ratio floats while prepared. */
    const Vector<float>& getUpsampledBuffer() const noexcept { return upsampled; }

protected:
    /** For the upsampler: its parameters are derived here and always valid, but a block size whose
        upsampled block the upsampler cannot hold is refused. */
    Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const Vector<float>& input, float& output) override;

private:
    SimpleUpsampler upsampler { "" };
    Vector<float> upsampled;
    int ratio = 0;
};

} // namespace tulmar::Metering
