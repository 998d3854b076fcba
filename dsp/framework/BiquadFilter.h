#pragma once

#include <array>

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/FilterCoefficients.h"
#include "dsp/framework/InstructionSets.h"
#include "dsp/framework/ReferenceWrapper.h"

namespace tulmar
{

/** One second-order IIR section (transposed direct form II, single precision) filtering one
    channel's block into an output block of the same length; in place is allowed.

    Coefficients and filter memory are set at run time: the runtime parameter "coefficients"
    (ReferenceWrapper<Filter::Coefficients const>, order 2, a0 != 0; normalised by a0 and copied),
    and "delayContent" (ReferenceWrapper<Vector<float> const> of two values). The aux output
    "delayContent" is a live view of the two state values, for saving the filter memory. A
    rejected value changes nothing. Until the first accepted coefficients the filter passes its
    input through.

    About 1e-20 of fixed triangular noise is added to every input sample (the same 512 values in
    every block, starting again at the first), which keeps the recursion out of denormal numbers
    when the input falls silent. Blocks allocate nothing. One thread at a time. */
class BiquadFilter : public Algorithm<Vector<float>, Vector<float>>
{
public:
    using CoefficientsReference = ReferenceWrapper<Filter::Coefficients const>;
    using DelayContentReference = ReferenceWrapper<Vector<float> const>;

    explicit BiquadFilter (std::string instanceName);
    ~BiquadFilter() override;

    BiquadFilter (const BiquadFilter&) = delete;
    BiquadFilter& operator= (const BiquadFilter&) = delete;

    /** Runtime parameter "coefficients". */
    static const Parameter<CoefficientsReference>& getCoefficientsParameter();

    /** Runtime parameter and aux output "delayContent". */
    static const Parameter<DelayContentReference>& getDelayContentParameter();

    /** Fails with "input and output must have the same length" unless they have. */
    Result process (const Vector<float>& input, Vector<float>& output) override;

    /** Filters `numSamples` values through `first` and then `second` in one pass. Each stage does
        the same operations in the same order as a block of its own (the output is identical to
        the bit), but both recursions advance together, in the lanes of one vector where the
        processor has them. Both filters must be prepared and distinct; `input` and `output` may
        be the same. */
    static void processCascade (BiquadFilter& first, BiquadFilter& second, const float* input, float* output,
                                int numSamples) noexcept;

    /** processCascade for two channels at once: channel A through `firstA` and `secondA`, channel
        B through `firstB` and `secondB`, each identical to the bit to its own processCascade, with
        all four recursions in flight together. The four filters must be prepared and distinct; a
        channel's input and output may be the same, the two channels' buffers must not overlap. */
    static void processCascadePair (BiquadFilter& firstA, BiquadFilter& secondA, const float* inputA, float* outputA,
                                    BiquadFilter& firstB, BiquadFilter& secondB, const float* inputB, float* outputB,
                                    int numSamples) noexcept;

    /** processCascadePair with the arithmetic of `set`: `InstructionSet::portable` steps the four
        recursions as scalars, any other set runs them in the lanes of one SSE vector (on x86;
        elsewhere every set steps scalars). Both give the same output and memory to the bit. */
    static void processCascadePairWith (InstructionSet set, BiquadFilter& firstA, BiquadFilter& secondA, const float* inputA,
                                        float* outputA, BiquadFilter& firstB, BiquadFilter& secondB, const float* inputB,
                                        float* outputB, int numSamples) noexcept;

    /** The normalised coefficients and the memory, in this order: b0, b1, b2, a'1, a'2, s1, s2.
        Two filters that hold the same seven values give the same output for the same block. */
    static constexpr int numSettingsAndMemoryValues = 7;
    void getSettingsAndMemory (float* values) const noexcept;

    /** Takes over the memory (s1, s2) that a filter with the same settings reached on a block,
        as if this filter had filtered the block itself. */
    void takeMemory (float s1, float s2) noexcept;

protected:
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    any computeAuxOutput (const std::string& key) override;

    /** Zeroes the filter memory. */
    void onReset() override;

    void doProcess (const Vector<float>& input, Vector<float>& output) override;

private:
    struct Cascade;
    struct CascadeLanes;

    static constexpr int noiseLength = 512;

    Result setCoefficients (const Filter::Coefficients& coefficients);
    Result setDelayContent (const Vector<float>& content);

    /** The noise every filter adds (one table for all). */
    const std::array<float, noiseLength>& noise;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f; // negated and normalised feedback: a'1 = -a1 / a0, a'2 = -a2 / a0
    float state[2] = { 0.0f, 0.0f };
    Vector<float>::Section delayContentView { 2, state };
};

} // namespace tulmar
