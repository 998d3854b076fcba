#include "dsp/framework/BiquadFilter.h"

#include <cstdint>
#include <random>

#include "dsp/framework/Keys.h"

namespace tulmar
{

namespace
{
    constexpr int noiseLength = 512;

    /** Triangular noise of at most 1e-20: the sum of two uniform 31-bit values, centred. A fixed
        seed keeps every filter's output reproducible; every filter adds the same values. */
    const std::array<float, noiseLength>& noiseTable()
    {
        static const auto table = []
        {
            std::array<float, noiseLength> values {};
            std::minstd_rand random (0x5eed);
            for (auto& n : values)
            {
                const auto r1 = (std::int64_t) random(), r2 = (std::int64_t) random();
                n = (float) (r1 + r2 - 2147483647) * 4.656612873e-10f /* 2^-31 */ * 1e-20f;
            }
            return values;
        }();
        return table;
    }
} // namespace

BiquadFilter::BiquadFilter (std::string instanceName) : Algorithm ("BiquadFilter", std::move (instanceName)), noise (noiseTable())
{
    registerRuntimeParameter (getCoefficientsParameter());
    registerRuntimeParameter (getDelayContentParameter());
    registerAuxOutput (getDelayContentParameter());
}

BiquadFilter::~BiquadFilter() = default;

const Parameter<BiquadFilter::CoefficientsReference>& BiquadFilter::getCoefficientsParameter()
{
    static const Parameter<CoefficientsReference> parameter (Keys::coefficients);
    return parameter;
}

const Parameter<BiquadFilter::DelayContentReference>& BiquadFilter::getDelayContentParameter()
{
    static const Parameter<DelayContentReference> parameter (Keys::delayContent);
    return parameter;
}

Result BiquadFilter::process (const Vector<float>& input, Vector<float>& output)
{
    if (input.size() != output.size())
        return Result (false, "input and output must have the same length");
    return Result (true);
}

namespace
{
/** Taken values answer with the flag set; a refusal ends the search with its messages, which
    setRuntimeParameter passes back only without the flag. */
FlaggedResult answer (Result result)
{
    const bool taken = result.isOk();
    return FlaggedResult (std::move (result), taken);
}
} // namespace

FlaggedResult BiquadFilter::onRuntimeParameterChange (const std::string& key, const any& value)
{
    if (key == Keys::coefficients)
        return answer (setCoefficients (any_cast<CoefficientsReference> (value).get()));
    if (key == Keys::delayContent)
        return answer (setDelayContent (any_cast<DelayContentReference> (value).get()));
    return Algorithm::onRuntimeParameterChange (key, value);
}

Result BiquadFilter::setCoefficients (const Filter::Coefficients& c)
{
    Result result (true);
    if (c.getFilterOrder() != 2)
        result.addError ("filter order of coefficients must match the biquad filter order");
    if (c.feedBack.size() <= 0)
        result.addError ("size of feedback coefficients must be greater than 0");
    else if (c.feedBack[0] == 0.0f)
        result.addError ("first feedback coefficient must not be 0");
    if (! result.isOk())
        return result;

    float b[3] = {}, a[3] = {};
    const float a0 = c.feedBack[0];
    for (int i = 0; i < c.feedForward.size(); ++i)
        b[i] = c.feedForward[i] / a0;
    for (int i = 1; i < c.feedBack.size(); ++i)
        a[i] = -c.feedBack[i] / a0;

    b0 = b[0];
    b1 = b[1];
    b2 = b[2];
    a1 = a[1];
    a2 = a[2];
    return result;
}

Result BiquadFilter::setDelayContent (const Vector<float>& content)
{
    if (content.size() != 2)
        return Result (false, "size of delay content must match the filter order");
    const float s1 = content[0], s2 = content[1]; // the content may be this filter's own view
    state[0] = s1;
    state[1] = s2;
    return Result (true);
}

any BiquadFilter::computeAuxOutput (const std::string& key)
{
    if (key == Keys::delayContent)
        return any (DelayContentReference (delayContentView));
    return Algorithm::computeAuxOutput (key);
}

void BiquadFilter::getSettingsAndMemory (float* values) const noexcept
{
    values[0] = b0;
    values[1] = b1;
    values[2] = b2;
    values[3] = a1;
    values[4] = a2;
    values[5] = state[0];
    values[6] = state[1];
}

void BiquadFilter::takeMemory (float s1, float s2) noexcept
{
    state[0] = s1;
    state[1] = s2;
    setProcessed (true);
}

void BiquadFilter::onReset()
{
    state[0] = 0.0f;
    state[1] = 0.0f;
}

void BiquadFilter::doProcess (const Vector<float>& input, Vector<float>& output)
{
    const float* in = input.getData();
    float* out = output.getData();
    float s1 = state[0], s2 = state[1];
    for (int i = 0; i < input.size(); ++i)
    {
        const float e = in[i] + noise[(std::size_t) (i % noiseLength)];
        const float y = b0 * e + s1;
        out[i] = y;
        s1 = a1 * y + (b1 * e + s2);
        s2 = a2 * y + b2 * e;
    }
    state[0] = s1;
    state[1] = s2;
}

/** The two stages of a cascade with their coefficients and memory in locals, stepped one input
    sample at a time; `store` writes the memory back. */
struct BiquadFilter::Cascade
{
    float b10, b11, b12, a11, a12;
    float b20, b21, b22, a21, a22;
    float s11, s12, s21, s22;

    Cascade (const BiquadFilter& first, const BiquadFilter& second)
        : b10 (first.b0), b11 (first.b1), b12 (first.b2), a11 (first.a1), a12 (first.a2),
          b20 (second.b0), b21 (second.b1), b22 (second.b2), a21 (second.a1), a22 (second.a2),
          s11 (first.state[0]), s12 (first.state[1]), s21 (second.state[0]), s22 (second.state[1])
    {
    }

    float step (float x, float noise)
    {
        const float e1 = x + noise;
        const float y1 = b10 * e1 + s11;
        s11 = a11 * y1 + (b11 * e1 + s12);
        s12 = a12 * y1 + b12 * e1;

        const float e2 = y1 + noise;
        const float y2 = b20 * e2 + s21;
        s21 = a21 * y2 + (b21 * e2 + s22);
        s22 = a22 * y2 + b22 * e2;
        return y2;
    }

    void store (BiquadFilter& first, BiquadFilter& second) const
    {
        first.state[0] = s11;
        first.state[1] = s12;
        second.state[0] = s21;
        second.state[1] = s22;
        first.setProcessed (true);
        second.setProcessed (true);
    }
};

#if TULMAR_X86
/** The cascades of one or two channels in the four lanes of one SSE vector: lane 0 runs the
    first stage of channel A at sample i, lane 1 that of channel B, lane 2 the second stage of A at
    sample i - 2 (on the output lane 0 gave two steps before), lane 3 that of B. Every lane does
    the operations of `Cascade::step` on its stage in their order and nothing is fused, so outputs
    and memory are those of the scalar cascade to the bit; but the four recursions advance in one
    vector step, where the scalar loop runs them side by side as scalars. The second stages lag by
    two samples so that their input, taken across lanes, is ready a step early and only the
    recursions themselves set the pace. */
struct BiquadFilter::CascadeLanes
{
    static constexpr int lag = 2;

    /** The noise of sample i in lanes 0 and 1, and that of sample i - lag in lanes 2 and 3. */
    static const float (&noiseOfStep())[noiseLength][4]
    {
        alignas (16) static float table[noiseLength][4];
        static const bool filled = []
        {
            const auto& n = noiseTable();
            for (int i = 0; i < noiseLength; ++i)
            {
                const float earlier = n[(std::size_t) ((i + noiseLength - lag) % noiseLength)];
                table[i][0] = table[i][1] = n[(std::size_t) i];
                table[i][2] = table[i][3] = earlier;
            }
            return true;
        }();
        (void) filled;
        return table;
    }

    /** Without channel B (null filters and buffers) its lanes filter zeros through A's
        coefficients and are dropped. */
    static void run (BiquadFilter& firstA, BiquadFilter& secondA, const float* inA, float* outA, BiquadFilter* firstB,
                     BiquadFilter* secondB, const float* inB, float* outB, int numSamples) noexcept
    {
        if (firstB != nullptr && secondB != nullptr && inB != nullptr && outB != nullptr)
            run<true> (firstA, secondA, inA, outA, *firstB, *secondB, inB, outB, numSamples);
        else
            run<false> (firstA, secondA, inA, outA, firstA, secondA, inA, outA, numSamples);
    }

    template <bool withB>
    static void run (BiquadFilter& firstA, BiquadFilter& secondA, const float* inA, float* outA, BiquadFilter& fB,
                     BiquadFilter& sB, const float* inB, float* outB, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        const auto lanes = [&] (float BiquadFilter::*f) { return _mm_setr_ps (firstA.*f, fB.*f, secondA.*f, sB.*f); };
        const __m128 b0 = lanes (&BiquadFilter::b0), b1 = lanes (&BiquadFilter::b1), b2 = lanes (&BiquadFilter::b2);
        const __m128 a1 = lanes (&BiquadFilter::a1), a2 = lanes (&BiquadFilter::a2);
        __m128 s1 = _mm_setr_ps (firstA.state[0], fB.state[0], secondA.state[0], sB.state[0]);
        __m128 s2 = _mm_setr_ps (firstA.state[1], fB.state[1], secondA.state[1], sB.state[1]);
        const auto& noise = noiseOfStep();
        const auto inputOf = [inA, inB] (int i) { return _mm_setr_ps (inA[i], withB ? inB[i] : 0.0f, 0.0f, 0.0f); };

        // One step of all four lanes on the inputs x; returns y, leaves the memory in n1 and n2.
        const auto step = [&] (__m128 x, __m128 e_noise, __m128& n1, __m128& n2)
        {
            const __m128 e = _mm_add_ps (x, e_noise);
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0, e), s1);
            n1 = _mm_add_ps (_mm_mul_ps (a1, y), _mm_add_ps (_mm_mul_ps (b1, e), s2));
            n2 = _mm_add_ps (_mm_mul_ps (a2, y), _mm_mul_ps (b2, e));
            return y;
        };

        // Step i takes sample i into the first stages (i < numSamples) and sample i - lag into the
        // second ones (i >= lag); a stage that takes no sample keeps its memory.
        __m128 earlier = _mm_setzero_ps(), previous = _mm_setzero_ps(); // y of steps i - 2 and i - 1
        const auto partialStep = [&] (int i)
        {
            const bool first = i < numSamples, second = i >= lag;
            __m128 n1, n2;
            const __m128 y = step (_mm_movelh_ps (first ? inputOf (i) : _mm_setzero_ps(), earlier),
                                   _mm_load_ps (noise[i & (noiseLength - 1)]), n1, n2);
            if (first && ! second)
            {
                s1 = _mm_shuffle_ps (n1, s1, _MM_SHUFFLE (3, 2, 1, 0));
                s2 = _mm_shuffle_ps (n2, s2, _MM_SHUFFLE (3, 2, 1, 0));
            }
            else if (second && ! first)
            {
                s1 = _mm_shuffle_ps (s1, n1, _MM_SHUFFLE (3, 2, 1, 0));
                s2 = _mm_shuffle_ps (s2, n2, _MM_SHUFFLE (3, 2, 1, 0));
            }
            else if (first && second)
            {
                s1 = n1;
                s2 = n2;
            }
            if (second)
            {
                outA[i - lag] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 2, 2, 2)));
                if (withB)
                    outB[i - lag] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));
            }
            earlier = previous;
            previous = y;
        };

        int i = 0;
        for (; i < lag; ++i)
            partialStep (i);
        for (; i < numSamples; ++i)
        {
            const __m128 y = step (_mm_movelh_ps (inputOf (i), earlier), _mm_load_ps (noise[i & (noiseLength - 1)]), s1, s2);
            outA[i - lag] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 2, 2, 2)));
            if (withB)
                outB[i - lag] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));
            earlier = previous;
            previous = y;
        }
        for (; i < numSamples + lag; ++i)
            partialStep (i);

        alignas (16) float memory1[4], memory2[4];
        _mm_store_ps (memory1, s1);
        _mm_store_ps (memory2, s2);
        const auto takeMemoryOfLane = [&] (BiquadFilter& filter, int lane) { filter.takeMemory (memory1[lane], memory2[lane]); };
        takeMemoryOfLane (firstA, 0);
        takeMemoryOfLane (secondA, 2);
        if (withB)
        {
            takeMemoryOfLane (fB, 1);
            takeMemoryOfLane (sB, 3);
        }
    }
};
#endif

void BiquadFilter::processCascade (BiquadFilter& first, BiquadFilter& second, const float* in, float* out,
                                   int numSamples) noexcept
{
#if TULMAR_X86
    CascadeLanes::run (first, second, in, out, nullptr, nullptr, nullptr, nullptr, numSamples);
#else
    Cascade cascade (first, second);
    for (int i = 0; i < numSamples; ++i)
        out[i] = cascade.step (in[i], first.noise[(std::size_t) (i % noiseLength)]);
    cascade.store (first, second);
#endif
}

void BiquadFilter::processCascadePair (BiquadFilter& firstA, BiquadFilter& secondA, const float* inA, float* outA,
                                       BiquadFilter& firstB, BiquadFilter& secondB, const float* inB, float* outB,
                                       int numSamples) noexcept
{
    processCascadePairWith (widestInstructionSet(), firstA, secondA, inA, outA, firstB, secondB, inB, outB, numSamples);
}

void BiquadFilter::processCascadePairWith (InstructionSet set, BiquadFilter& firstA, BiquadFilter& secondA, const float* inA,
                                           float* outA, BiquadFilter& firstB, BiquadFilter& secondB, const float* inB,
                                           float* outB, int numSamples) noexcept
{
#if TULMAR_X86
    if (set != InstructionSet::portable)
    {
        CascadeLanes::run (firstA, secondA, inA, outA, &firstB, &secondB, inB, outB, numSamples);
        return;
    }
#else
    (void) set;
#endif

    Cascade a (firstA, secondA), b (firstB, secondB);
    for (int i = 0; i < numSamples; ++i)
    {
        const float n = firstA.noise[(std::size_t) (i % noiseLength)];
        const float xA = inA[i];
        const float xB = inB[i];
        outA[i] = a.step (xA, n);
        outB[i] = b.step (xB, n);
    }
    a.store (firstA, secondA);
    b.store (firstB, secondB);
}

} // namespace tulmar
