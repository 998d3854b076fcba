// The portable set of the vector-operation table: plain loops in index order that the compiler
// may vectorise (its aliasing checks keep the result of the scalar loop), the C mathematics
// library, and the interleaved packed-spectrum layout.

#include <cmath>
#include <cstring>

#include "dsp/framework/CtlmfFFT_If.h"
#include "dsp/framework/VectorOperationSets.h"

namespace tulmar
{
namespace
{
constexpr float startOfMaximum = -1e37f;
constexpr float startOfMinimum = 1e37f;
constexpr float pi = 3.1415927f;
constexpr float minusOneOverTwoPi = -0.15915494f;
constexpr float twoPi = 6.2831855f;

float* alloc (std::int32_t count)
{
    // The count is sign-extended to 64 bits before the multiplication, so large counts do not
    // overflow 32-bit arithmetic.
    return static_cast<float*> (tlmfMalloc ((std::uint64_t) (std::int64_t) count * sizeof (float), 8));
}

void release (float** array)
{
    // The array argument itself must not be null. Nulling the caller's pointer makes a second
    // release of it do nothing.
    if (*array != nullptr)
    {
        tlmfFree (*array);
        *array = nullptr;
    }
}

void zero (float* dst, std::int32_t count)
{
    // Without this test a negative count would become a huge size_t in memset.
    if (count > 0)
        std::memset (dst, 0, (std::size_t) count * sizeof (float));
}

void maxIndex (const float* src, float* max, std::uint32_t* index, std::int32_t count)
{
    float m = startOfMaximum;
    std::uint32_t at = 0;
    // NaN fails the comparison and is skipped. If no element exceeds the start value, as with all
    // -infinity, the result is -1e37 at index 0, which need not be an element's value.
    for (std::int32_t i = 0; i < count; ++i)
        if (src[i] > m)
        {
            m = src[i];
            at = (std::uint32_t) i;
        }
    *max = m;
    *index = at;
}

void minIndex (const float* src, float* min, std::uint32_t* index, std::int32_t count)
{
    float m = startOfMinimum;
    std::uint32_t at = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (src[i] < m)
        {
            m = src[i];
            at = (std::uint32_t) i;
        }
    *min = m;
    *index = at;
}

void maximum (float* dst, const float* src, std::int32_t count)
{
    // The source wins whenever the comparison is false, so a NaN in dst is replaced by src[i],
    // while a NaN in src is stored.
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] = dst[i] > src[i] ? dst[i] : src[i];
}

// The order of additions is part of the result: in single precision 1e8 + 1 stays 1e8, so
// regrouping the terms can change the sum. An empty input gives 0, which mean() then divides by 0
// to get NaN.
float sum (const float* src, std::int32_t count)
{
    float s = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
        s += src[i];
    return s;
}

void mean (const float* src, float* out, std::int32_t count)
{
    *out = sum (src, count) / (float) count;
}

void stdDev (const float* src, float* out, std::int32_t count)
{
    // Two passes: the mean first, then the squared deviations from it. For 1, 2, 3, 4 the mean is
    // 2.5, the squares add up to 5, and sqrt (5 / 3) is about 1.29. A single finite element gives
    // 0 / 0, so NaN.
    const float m = sum (src, count) / (float) count;
    float s = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float d = src[i] - m;
        s += d * d;
    }
    *out = std::sqrt (s / (float) (count - 1));
}

void rms (const float* src, float* out, std::int32_t count)
{
    float s = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
        s += src[i] * src[i];
    *out = std::sqrt (s / (float) count);
}

void add (float* dst, const float* src, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] += src[i];
}

void addScalar (float* dst, std::int32_t count, float value)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] += value;
}

void sub (float* dst, const float* src, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] -= src[i];
}

void mul (float* dst, const float* src, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] *= src[i];
}

void scale (float* dst, std::int32_t count, float factor)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] *= factor;
}

void divide (float* dst, const float* src, std::int32_t count)
{
    // Zero divisors are not treated specially: a nonzero finite value gives an infinity, 0 / 0
    // gives NaN.
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] /= src[i];
}

void mulAdd (float* dst, const float* a, const float* b, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] += a[i] * b[i];
}

void absolute (float* dst, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] = std::fabs (dst[i]);
}

void exponential (float* dst, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] = std::exp (dst[i]);
}

void squareRoot (float* dst, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] = std::sqrt (dst[i]);
}

void replaceBelow (float* dst, std::int32_t count, float threshold, float replacement)
{
    // The comparison is strict, so a value equal to the threshold stays, and so does NaN.
    for (std::int32_t i = 0; i < count; ++i)
        if (dst[i] < threshold)
            dst[i] = replacement;
}

void replaceAbove (float* dst, std::int32_t count, float threshold, float replacement)
{
    for (std::int32_t i = 0; i < count; ++i)
        if (dst[i] > threshold)
            dst[i] = replacement;
}

void logarithm (float* dst, std::int32_t count, float floor, float replacement)
{
    // The replacement goes in before the logarithm, so it is a linear value: with floor 1e-10 and
    // replacement 1, an input of 0 ends as log (1) = 0. A floor of 0 lets zeros through, which
    // become -infinity.
    replaceBelow (dst, count, floor, replacement);
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] = std::log (dst[i]);
}

void dotProduct (const float* a, const float* b, float* out, std::int32_t count)
{
    float s = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
        s += a[i] * b[i];
    *out = s;
}

// Interleaved packed spectrum: DC at 0, Nyquist at 1, bin k at 2k (re) and 2k + 1 (im).

void specPack (float* packed, const float* re, const float* im, std::int32_t n)
{
    // re holds half + 1 values, but im only half - 1, since DC and Nyquist have no imaginary part;
    // hence im[k - 1] for bin k. For n = 8 the packed order is re0, re4, re1, im0, re2, im1, re3,
    // im2.
    const std::int32_t half = n / 2;
    packed[0] = re[0];
    packed[1] = re[half];
    for (std::int32_t k = 1; k < half; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
}

void specUnpack (float* re, float* im, const float* packed, std::int32_t n)
{
    // Inverse of specPack: im[0] receives bin 1, and no zeros are written for DC or Nyquist.
    const std::int32_t half = n / 2;
    re[0] = packed[0];
    re[half] = packed[1];
    for (std::int32_t k = 1; k < half; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
}

void specAdd (float* dst, const float* src, std::int32_t bins)
{
    // Addition works on each component alone, so DC, Nyquist and the complex bins can go through
    // one loop over all 2 * bins floats.
    add (dst, src, 2 * bins);
}

void specMul (float* dst, const float* src, std::int32_t bins)
{
    if (bins <= 0)
        return;
    // Slots 0 and 1 are two separate real bins; the complex product below would mix DC with
    // Nyquist.
    dst[0] *= src[0];
    dst[1] *= src[1];
    for (std::int32_t k = 1; k < bins; ++k)
    {
        // Both parts are read before either is written, because the imaginary result still needs
        // the old real part. Example: (1 + 2i) * (3 + 4i) = -5 + 10i.
        const float ar = dst[2 * k], ai = dst[2 * k + 1];
        const float br = src[2 * k], bi = src[2 * k + 1];
        dst[2 * k] = ar * br - ai * bi;
        dst[2 * k + 1] = ar * bi + ai * br;
    }
}

// Does nothing, but gives the table slot a callable function instead of null.
void specReserved() {}

float phaseOf (float re, float im)
{
    // The test for zeros matters because atan2 looks at their signs: atan2 (0, -0) would be pi,
    // not 0.
    return re == 0.0f && im == 0.0f ? 0.0f : std::atan2 (im, re);
}

void specPhase (float* phase, const float* packed, std::int32_t bins)
{
    if (bins <= 0)
        return;
    phase[0] = pi;
    // Slot 1 is not read, so the Nyquist bin has no phase in the output, which holds exactly bins
    // values.
    for (std::int32_t k = 1; k < bins; ++k)
        phase[k] = phaseOf (packed[2 * k], packed[2 * k + 1]);
}

void specMulAdd (float* dst, const float* a, const float* b, std::int32_t bins)
{
    if (bins <= 0)
        return;
    // Adds to what dst already holds, so the caller must clear it before the first of a series of
    // products.
    dst[0] += a[0] * b[0];
    dst[1] += a[1] * b[1];
    for (std::int32_t k = 1; k < bins; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] += ar * br - ai * bi;
        dst[2 * k + 1] += ar * bi + ai * br;
    }
}

void specMagnitude (float* magnitude, const float* packed, std::int32_t bins)
{
    if (bins <= 0)
        return;
    // DC needs only its absolute value. Nyquist is left out, so the output has bins values, not
    // bins + 1.
    magnitude[0] = std::fabs (packed[0]);
    for (std::int32_t k = 1; k < bins; ++k)
    {
        const float re = packed[2 * k], im = packed[2 * k + 1];
        magnitude[k] = std::sqrt (re * re + im * im);
    }
}

void specConjugate (float* packed, std::int32_t n)
{
    // Takes the transform length, not the bin count. Starting at bin 1 keeps the sign of Nyquist
    // in slot 1; for n = 8 slots 3, 5 and 7 are negated.
    for (std::int32_t k = 1; k < n / 2; ++k)
        packed[2 * k + 1] = -packed[2 * k + 1];
}

void wrapPhase (float* dst, const float* src, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The negative factor makes floor round the number of turns up, which puts pi inside the
        // range and -pi outside it. For src = 4, y is about 7.14, the floor of -1.14 is -2, and
        // -12.57 + 7.14 + 3.14 gives about -2.28, which is 4 - 2 pi.
        const float y = src[i] + pi;
        dst[i] = std::floor (y * minusOneOverTwoPi) * twoPi + y + pi;
    }
}

void sinCos (float* sinDst, float* cosDst, const float* src, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Read once before the writes, so src may be the same array as either output.
        const float x = src[i];
        sinDst[i] = std::sin (x);
        cosDst[i] = std::cos (x);
    }
}

std::int32_t realIndex (std::int32_t k)
{
    return 2 * k;
}

std::int32_t imagIndex (std::int32_t k, std::int32_t)
{
    // The bin count matters only to the split layout; the parameter keeps the signature common to
    // both sets. For k = 0 this is the Nyquist slot, not an imaginary part of DC.
    return 2 * k + 1;
}

// Each new table entry needs an assignment here: one left out stays null and would be installed as
// null. The fast set also starts from a copy of this set.
constexpr VecOperationSet makePortableSet()
{
    VecOperationSet s {};
    s.tlmfVecAlloc = alloc;
    s.tlmfVecFree = release;
    s.tlmfVecZero = zero;
    s.tlmfVecMaxIndex = maxIndex;
    s.tlmfVecMinIndex = minIndex;
    s.tlmfVecMax = maximum;
    s.tlmfVecStdDev = stdDev;
    s.tlmfVecMean = mean;
    s.tlmfVecRms = rms;
    s.tlmfVecAdd = add;
    s.tlmfVecAddScalar = addScalar;
    s.tlmfVecSub = sub;
    s.tlmfVecMul = mul;
    s.tlmfVecScale = scale;
    s.tlmfVecDiv = divide;
    s.tlmfVecMulAdd = mulAdd;
    s.tlmfVecAbs = absolute;
    s.tlmfVecExp = exponential;
    s.tlmfVecSqrt = squareRoot;
    s.tlmfVecLog = logarithm;
    s.tlmfVecReplaceBelow = replaceBelow;
    s.tlmfVecReplaceAbove = replaceAbove;
    s.tlmfVecDotProduct = dotProduct;
    s.tlmfSpecPack = specPack;
    s.tlmfSpecUnpack = specUnpack;
    s.tlmfSpecAdd = specAdd;
    s.tlmfSpecMul = specMul;
    s.tlmfSpecReserved = specReserved;
    s.tlmfSpecPhase = specPhase;
    s.tlmfSpecMulAdd = specMulAdd;
    s.tlmfSpecMagnitude = specMagnitude;
    s.tlmfSpecConjugate = specConjugate;
    s.tlmfVecWrapPhase = wrapPhase;
    s.tlmfVecSinCos = sinCos;
    // The transform and the index functions below must be replaced together with the spectrum
    // functions, as they have to agree on the packed layout.
    s.tlmfFFTCreate = tlmfFFTCreatePortable;
    s.tlmfFFTDestroy = tlmfFFTDestroyPortable;
    s.tlmfSpecRealIndex = realIndex;
    s.tlmfSpecImagIndex = imagIndex;
    return s;
}

// Being constexpr, the set is ready before any static initialiser runs, so start-up calls of
// tlmfVecInit from other units can install it in any order.
constexpr VecOperationSet portableSet = makePortableSet();
} // namespace

const VecOperationSet& tlmfVecPortableSet()
{
    return portableSet;
}

} // namespace tulmar
