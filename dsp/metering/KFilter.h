#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/BiquadFilter.h"

namespace tulmar::Metering
{

/** The K-weighting of ITU-R BS.1770 for one channel: the high-shelf pre-filter followed by the RLB
    high-pass, each a biquad. Maps a block to a block of the same length; input and output may be
    the same vector.

    Parameters: "sampleRate" (float, > 0) and "maxInputBlockSize" (unsigned int, > 0), the longest
    block it accepts. Preparing designs both stages for the rate (see KWeightingDesign.h) and
    allocates the work buffer; nothing is allocated while processing. */
class KFilter : public Algorithm<Vector<float>, Vector<float>>
{
public:
    explicit KFilter (std::string instanceName);

    static const Parameter<float>& getSampleRateParameter();
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter();

    Specification<Vector<float>> getMaxInputSpecification() const override;
    Specification<Vector<float>> getInputSpecification() const override;
    Specification<Vector<float>> getMaxOutputSpecification() const override;
    Specification<Vector<float>> getOutputSpecification() const override;

    /** "input and output must have the same length" and/or "input and output length must not be
        greater than maxInputBlockSize"; an unprepared filter refuses every non-empty block. */
    Result process (const Vector<float>& input, Vector<float>& output) override;

    /** processOrThrow on `a` and on `b` in one pass over both channels: the same outputs and
        filter states to the bit, in about half the time. The two filters must be distinct and
        the channels' buffers must not overlap. Throws as processOrThrow does. */
    static void processPairOrThrow (KFilter& a, const Vector<float>& inputA, Vector<float>& outputA, KFilter& b,
                                    const Vector<float>& inputB, Vector<float>& outputB);

    /** Both stages' `BiquadFilter::getSettingsAndMemory`, the shelf's first. */
    static constexpr int numSettingsAndMemoryValues = 2 * BiquadFilter::numSettingsAndMemoryValues;
    void getSettingsAndMemory (float* values) const noexcept;

    /** Takes over both stages' memory from values that `getSettingsAndMemory` of a filter with
        the same settings gave after a block, as if this filter had filtered the block itself. */
    void takeMemory (const float* values) noexcept;

protected:
    Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;

    /** The stages' memory is cleared by their own reset; the work buffer is kept (the default
        reset would prepare it anew, allocating on every restart of the filters). */
    void onReset() override;

    void doProcess (const Vector<float>& input, Vector<float>& output) override;

private:
    BiquadFilter shelf { "" };
    BiquadFilter highPass { "" };
    Vector<float> scratch;
};

} // namespace tulmar::Metering
