#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/CResampleBase.h"
#include "dsp/framework/ReferenceWrapper.h"

namespace tulmar::Resample
{

/** A mono sample-rate converter (the windowed-sinc core of CResampleBase) as an algorithm.

    Parameters: "inputSampleRate" and "outputSampleRate" (float, > 0; their ratio in/out at most
    1000), "useFixedInputBlockSize" (bool), "maxFixedBlockSize" (int, > 0) and
    "interpolatorLength" (int, 1..120, default 16).

    With a fixed input block size every call takes exactly the current block size of input and
    yields what the core makes of it (the output specification tells that count before each
    call); otherwise every call yields exactly the current block size of output and the input
    specification tells how much input that needs. The specifications depend on the core's state,
    so ask for them before every block.

    Runtime parameters: "fixedBlockSize" (int), "desiredNonFixedBlockSize" (int), and, only right
    after a reset, "fractionalInputBlockOffset" (float, delays the first output; clears the
    history) followed by "prefillSamples" (ReferenceWrapper<Vector<float> const> of exactly
    "numberOfPrefillSamples" samples: the history before the first input). A value of another
    type throws bad_any_cast.

    Aux output: "numberOfPrefillSamples" (int), the input samples the converter holds back. */
class Resampler : public Algorithm<Vector<float>, Vector<float>>
{
public:
    explicit Resampler (std::string instanceName = {});
    ~Resampler() override;

    struct AuxOutputs
    {
        static const Parameter<int> numberOfPrefillSamples;
    };

    static const Parameter<float>& getInputSampleRateParameter();
    static const Parameter<float>& getOutputSampleRateParameter();
    static const Parameter<bool>& getUseFixedInputBlockSizeParameter();
    static const Parameter<int>& getMaxFixedBlockSizeParameter();
    static const OptionalParameter<int>& getInterpolatorLengthParameter();

    Specification<Vector<float>> getMaxInputSpecification() const override;
    Specification<Vector<float>> getInputSpecification() const override;
    Specification<Vector<float>> getMaxOutputSpecification() const override;
    Specification<Vector<float>> getOutputSpecification() const override;

protected:
    void onPrepare (const ParameterMap& parameters) override;
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type) override;
    any computeAuxOutput (const std::string& key) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const Vector<float>& input, Vector<float>& output) override;

private:
    void destroyCore();

    bool justReset = false;
    float inRate = 0.0f;
    float outRate = 0.0f;
    bool fixedInput = true;
    int maxInputBlockSize = 0;
    int maxOutputBlockSize = 0;
    CResampleBase* core = nullptr;
    int currentBlockSize = 0;
};

} // namespace tulmar::Resample
