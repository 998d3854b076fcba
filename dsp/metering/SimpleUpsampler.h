#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/CSimpleUpsampleWithFixedLatency.h"
#include "dsp/framework/IntroducesLatency.h"
#include "dsp/metering/MeterParameters.h"

namespace tulmar::Metering
{

/** Raises the sample rate of a mono block by 4 or 6 with the fixed-latency polyphase upsampler.

    Parameters (both required): "upsampleRatio" (int, 4 or 6) and "maxInputBlockSize" (unsigned
    int, > 0, at most CSimpleUpsampleWithFixedLatency::maxSupportedBlockSize). Input: n samples,
    1 <= n <= maxInputBlockSize; output: exactly ratio x n samples. Latency 12 input samples at 4x,
    8 at 6x. Reset clears the filter history. Allocates nothing per block. */
class SimpleUpsampler : public Algorithm<Vector<float>, Vector<float>>,
                        public AlgorithmExtensions::IntroducesLatency
{
public:
    explicit SimpleUpsampler (std::string instanceName);

    static const Parameter<int>& getUpsampleRatioParameter();
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter() { return MeterParameters::maxInputBlockSize(); }

    Specification<Vector<float>> getMaxInputSpecification() const override;
    Specification<Vector<float>> getInputSpecification() const override;
    Specification<Vector<float>> getMaxOutputSpecification() const override;
    Specification<Vector<float>> getOutputSpecification() const override;

    /** "output size must be upsampleFactor * input size." and "input length must not be greater
        than maxInputBlockSize"; neither the prepared state nor the specifications are checked (an
        unprepared upsampler throws AlgorithmExceptions::MissingRequiredParameter). */
    Result process (const Vector<float>& input, Vector<float>& output) override;

    int getLatency() const override { return upsampler.getLatency(); }

    /** Runs a block as process would, but keeps only the largest magnitude of its upsampled output
        instead of writing it (CSimpleUpsampleWithFixedLatency::processLargestMagnitude). False,
        changing nothing, where that cannot be done (unprepared, an empty or too long block,
        samples that could overflow): process the block then. */
    bool processLargestMagnitude (const Vector<float>& input, float& peak);

protected:
    /** Succeeds for an "upsampleRatio" of 4 or 6 and a "maxInputBlockSize" the upsampler can hold. */
    Result validateParameters (const ParameterMap& parameters) override;
    void onPrepare (const ParameterMap& parameters) override;
    void onUnprepare() override;
    void doProcess (const Vector<float>& input, Vector<float>& output) override;

private:
    /** The stored values; MissingRequiredParameter while unprepared. */
    int preparedRatio() const;
    unsigned int preparedMaxInputBlockSize() const;

    CSimpleUpsampleWithFixedLatency upsampler;
    int ratio = 0;                      // 0 while unprepared
    unsigned int maxInputBlockSize = 0;
};

} // namespace tulmar::Metering
