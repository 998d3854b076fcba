#include "dsp/framework/BiquadFilter.h"

#include <cstdint>
#include <random>

#include "dsp/framework/Keys.h"

namespace tulmar
{

BiquadFilter::BiquadFilter (std::string instanceName) : Algorithm ("BiquadFilter", std::move (instanceName))
{
    // Triangular noise of at most 1e-20: the sum of two uniform 31-bit values, centred. A fixed
    // seed keeps every filter's output reproducible.
    std::minstd_rand random (0x5eed);
    for (auto& n : noise)
    {
        const auto r1 = (std::int64_t) random(), r2 = (std::int64_t) random();
        n = (float) (r1 + r2 - 2147483647) * 4.656612873e-10f /* 2^-31 */ * 1e-20f;
    }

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
    const float* noise1;
    const float* noise2;
    float b10, b11, b12, a11, a12;
    float b20, b21, b22, a21, a22;
    float s11, s12, s21, s22;

    Cascade (const BiquadFilter& first, const BiquadFilter& second)
        : noise1 (first.noise.data()), noise2 (second.noise.data()),
          b10 (first.b0), b11 (first.b1), b12 (first.b2), a11 (first.a1), a12 (first.a2),
          b20 (second.b0), b21 (second.b1), b22 (second.b2), a21 (second.a1), a22 (second.a2),
          s11 (first.state[0]), s12 (first.state[1]), s21 (second.state[0]), s22 (second.state[1])
    {
    }

    float step (float x, std::size_t n)
    {
        const float e1 = x + noise1[n];
        const float y1 = b10 * e1 + s11;
        s11 = a11 * y1 + (b11 * e1 + s12);
        s12 = a12 * y1 + b12 * e1;

        const float e2 = y1 + noise2[n];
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

void BiquadFilter::processCascade (BiquadFilter& first, BiquadFilter& second, const float* in, float* out,
                                   int numSamples) noexcept
{
    Cascade cascade (first, second);
    for (int i = 0; i < numSamples; ++i)
        out[i] = cascade.step (in[i], (std::size_t) (i % noiseLength));
    cascade.store (first, second);
}

void BiquadFilter::processCascadePair (BiquadFilter& firstA, BiquadFilter& secondA, const float* inA, float* outA,
                                       BiquadFilter& firstB, BiquadFilter& secondB, const float* inB, float* outB,
                                       int numSamples) noexcept
{
    Cascade a (firstA, secondA), b (firstB, secondB);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = (std::size_t) (i % noiseLength);
        const float xA = inA[i];
        const float xB = inB[i];
        outA[i] = a.step (xA, n);
        outB[i] = b.step (xB, n);
    }
    a.store (firstA, secondA);
    b.store (firstB, secondB);
}

} // namespace tulmar
