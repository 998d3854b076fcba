/*
 * Checks the signal measures behind the speech classifier, from the transform and windows up to
 * the per-hop updates and the summaries drawn from their histories. Many tests run a plain
 * reference version next to the library's and compare results, or entire states, bit by bit; this
 * works only while both round at the same places in the same order. States start zeroed and carry
 * rings, peaks and signs from call to call, so the order of updates matters. Other tests use
 * signals simple enough to work out the answer by hand.
 */
#include "dsp/metering/DialogueClassifierFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/Signals.h"

using namespace tulmar::Metering::DialogueClassifierFeatures;

namespace
{

// A square wave of 1000 steps that changes sign every 8 samples, starting positive.
std::vector<float> squareWave (int samples)
{
    std::vector<float> x ((size_t) samples);
    // Samples 0 to 7 are positive, 8 to 15 negative, and so on.
    for (int i = 0; i < samples; ++i)
        x[(size_t) i] = ((i / 8) % 2 == 0) ? 1000.0f : -1000.0f;
    return x;
}

// Clears the padding bytes along with the members, because whole states are later compared with
// memcmp. It suits only plain structs that may be set bytewise.
template <typename State>
State zeroed()
{
    State s;
    std::memset (&s, 0, sizeof (s));
    return s;
}

} // namespace

TEST (DialogueClassifierFeatures, FftIsTheUnnormalisedForwardDft)
{
    for (int n = 2; n <= 1024; n *= 2)
    {
        // The first n values become the real parts and the next n the imaginary parts, so the
        // input is truly complex.
        const auto x = orvala::test::whiteNoise ((size_t) (2 * n), 0.0, (std::uint32_t) n);
        std::vector<float> re (x.begin(), x.begin() + n), im (x.begin() + n, x.end());
        ASSERT_EQ (fft (re.data(), im.data(), n), 0);

        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            std::complex<double> expected;
            for (int j = 0; j < n; ++j)
                expected += std::complex<double> (x[(size_t) j], x[(size_t) (n + j)])
                            * std::polar (1.0, -2.0 * orvala::test::pi * j * k / n);
            // Keeps the largest error over all bins, measured against a direct sum in double
            // precision. The bound grows with the size: 1e-5 * 1024 allows about 0.01 at the
            // longest transform.
            worst = std::max (worst, std::abs (expected - std::complex<double> (re[(size_t) k], im[(size_t) k])));
        }
        EXPECT_LT (worst, 1e-5 * n) << n;
    }
}

namespace
{

// The transform as it first stood, kept as the reference the faster one must match to the bit:
// twiddle factors stepped by the rotation recurrence inside the stage loop, butterflies over
// strided elements, bit reversal by a running reversed counter. No contraction into fused
// multiply-adds, as in the library.
#if defined(__clang__)
    #define REFERENCE_NO_CONTRACTION
#elif defined(__GNUC__)
    #define REFERENCE_NO_CONTRACTION __attribute__ ((optimize ("fp-contract=off")))
#else
    #define REFERENCE_NO_CONTRACTION
#endif

// Works in place by decimation in frequency: natural order goes in, the stages leave the bins in
// bit-reversed order, and the last loop sorts them. n must be a power of two from 2 to 1024, since
// the rotation table ends there.
REFERENCE_NO_CONTRACTION void referenceFft (float* re, float* im, int n)
{
#if defined(__clang__)
    #pragma clang fp contract(off)
#endif
    struct Rotation
    {
        float cosine, sine;
    };
    // Entry s turns by -2 pi / 2^(s + 2): entry 0 is a quarter turn for a span of 4, and entry 8
    // is the step for a span of 1024.
    const Rotation rotations[] = {
        { 0.0f, -1.0f },
        { 0.707106769f, -0.707106769f },
        { 0.923879504f, -0.382683426f },
        { 0.980785251f, -0.195090324f },
        { 0.99518472f, -0.0980171412f },
        { 0.99879545f, -0.0490676761f },
        { 0.999698818f, -0.024541229f },
        { 0.999924719f, -0.0122715384f },
        { 0.999981165f, -0.00613588467f },
    };

    int log2n = 0;
    while ((1 << log2n) < n)
        ++log2n;

    // For n = 1024 the stage index runs from 8 down to 0 as the span halves from 1024 to 4. For n
    // = 2 it would be -1, but the loop is not entered.
    for (int span = n, stage = log2n - 2; span >= 4; span >>= 1, --stage)
    {
        const int half = span / 2;
        const Rotation rotation = rotations[stage];
        float wr = 1.0f, wi = 0.0f;

        for (int t = 0; t < half; ++t)
        {
            for (int j = t; j < n; j += span)
            {
                const int k = j + half;
                // Both differences are taken before the sums overwrite re[j] and im[j].
                const float ar = re[j] - re[k];
                const float ai = im[j] - im[k];
                re[j] = re[j] + re[k];
                im[j] = im[j] + im[k];
                re[k] = ar * wr - ai * wi;
                im[k] = ar * wi + ai * wr;
            }
            // The new cosine is held back because the sine on the next line still needs the old
            // one. Each step builds on the rounded result of the last, so factors computed
            // directly from sine and cosine could differ in their last bits.
            const float nextWr = wr * rotation.cosine - wi * rotation.sine;
            wi = wr * rotation.sine + wi * rotation.cosine;
            wr = nextWr;
        }
    }

    // The span of 2 has the factor 1 alone, so it goes without multiplications. The saved ar and
    // ai keep the first element after it has been overwritten.
    for (int j = 0; j < n; j += 2)
    {
        const float ar = re[j], ai = im[j];
        re[j] = ar + re[j + 1];
        im[j] = ai + im[j + 1];
        re[j + 1] = ar - re[j + 1];
        im[j + 1] = ai - im[j + 1];
    }

    // j is i with its bits reversed: for n = 8 it runs 0, 4, 2, 6, 1, 5, 3, 7. Swapping only when
    // i < j exchanges each pair once, here 1 with 4 and 3 with 6; a second swap would undo the
    // first.
    for (int i = 0, j = 0; i < n; ++i)
    {
        if (i < j)
        {
            const float tr = re[i], ti = im[i];
            re[i] = re[j];
            im[i] = im[j];
            re[j] = tr;
            im[j] = ti;
        }
        // Adds one to j from the top bit down: leading ones are cleared and the first zero is set.
        // After the last index there is no zero left, bit reaches 0 and j ends at 0.
        int bit = n >> 1;
        while (bit > 0 && (j & bit) != 0)
        {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

// Inputs of one kind for the bit-exactness test: 2n values, the real parts then the imaginary.
using InputMaker = std::vector<float> (*) (int n, std::mt19937& random);

std::vector<float> uniformValues (int n, std::mt19937& random, float scale)
{
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> x ((size_t) (2 * n));
    for (auto& v : x)
        v = scale * value (random);
    return x;
}

} // namespace

TEST (DialogueClassifierFeatures, FftGivesTheReferenceTransformToTheBit)
{
    const struct
    {
        const char* name;
        InputMaker make;
    } kinds[] = {
        { "audio-like", [] (int n, std::mt19937& r) { return uniformValues (n, r, 32768.0f); } },
        { "unit", [] (int n, std::mt19937& r) { return uniformValues (n, r, 1.0f); } },
        // Sums and products in the transform stay denormal or underflow to signed zeros.
        { "denormal", [] (int n, std::mt19937& r) { return uniformValues (n, r, 1e-39f); } },
        // As large as 1024-point sums allow without overflowing.
        { "large", [] (int n, std::mt19937& r) { return uniformValues (n, r, 3e34f); } },
        { "zeros of both signs",
          [] (int n, std::mt19937& r)
          {
              std::vector<float> x ((size_t) (2 * n));
              // The two zeros compare equal as floats but differ in their sign bit, so only a
              // comparison of bytes can tell them apart.
              for (auto& v : x)
                  v = (r() & 1) != 0 ? -0.0f : 0.0f;
              return x;
          } },
        // Every magnitude from the smallest denormal to 1e34 side by side, a quarter exact zeros.
        { "mixed magnitudes",
          [] (int n, std::mt19937& r)
          {
              std::uniform_real_distribution<float> exponent (-45.0f, 34.0f);
              std::vector<float> x ((size_t) (2 * n));
              for (auto& v : x)
              {
                  // One draw decides two things: its lowest two bits pick the exact zeros, and the
                  // third bit picks the sign. A zero can therefore become negative too.
                  const auto bits = r();
                  v = (bits & 3) == 0 ? 0.0f : std::pow (10.0f, exponent (r));
                  if ((bits & 4) != 0)
                      v = -v;
              }
              return x;
          } },
        { "impulse",
          [] (int n, std::mt19937&)
          {
              std::vector<float> x ((size_t) (2 * n), 0.0f);
              // Bin k of an impulse at index 1 is exp (-2 pi i k / n), so the output shows the
              // twiddle factors themselves. At index 0 each bin would just be 1.
              x[1 % (size_t) n] = 1.0f;
              return x;
          } },
    };

    // Every instruction set this processor has, then whatever `fft` itself takes.
    struct Variant
    {
        const char* name;
        int (*transform) (float*, float*, int);
    };
    std::vector<Variant> variants { { "plain", [] (float* re, float* im, int n) { return fftWith (tulmar::InstructionSet::portable, re, im, n); } },
                                    { "sse2", [] (float* re, float* im, int n) { return fftWith (tulmar::InstructionSet::sse2, re, im, n); } },
                                    { "avx", [] (float* re, float* im, int n) { return fftWith (tulmar::InstructionSet::avx, re, im, n); } },
                                    { "fft", fft } };
    // A transform of two zeros serves as a probe: a variant that returns non-zero for this valid
    // size cannot run here and is dropped. The arrays can be shared because zeros transform to
    // zeros.
    float probeRe[2] = {}, probeIm[2] = {};
    variants.erase (std::remove_if (variants.begin(), variants.end(),
                                    [&] (const Variant& v) { return v.transform (probeRe, probeIm, 2) != 0; }),
                    variants.end());

    std::mt19937 random (20261217);
    for (const auto& kind : kinds)
    {
        for (int n = 2; n <= 1024; n *= 2)
        {
            for (int trial = 0; trial < 3; ++trial)
            {
                const auto x = kind.make (n, random);
                std::vector<float> expectedRe (x.begin(), x.begin() + n), expectedIm (x.begin() + n, x.end());
                referenceFft (expectedRe.data(), expectedIm.data(), n);

                for (const auto& variant : variants)
                {
                    // The transform overwrites its input, so each variant gets fresh copies.
                    std::vector<float> re (x.begin(), x.begin() + n), im (x.begin() + n, x.end());
                    ASSERT_EQ (variant.transform (re.data(), im.data(), n), 0);
                    // Compares bytes, since == would let a zero of the wrong sign pass and would
                    // reject equal NaNs.
                    const bool same = std::memcmp (re.data(), expectedRe.data(), sizeof (float) * (size_t) n) == 0
                                      && std::memcmp (im.data(), expectedIm.data(), sizeof (float) * (size_t) n) == 0;
                    EXPECT_TRUE (same) << kind.name << ", n = " << n << ", trial " << trial << ", " << variant.name;
                }
                // The lower half alone, on every set: its bins as the whole transform's.
                for (const auto set : { tulmar::InstructionSet::portable, tulmar::InstructionSet::sse2, tulmar::InstructionSet::avx })
                {
                    std::vector<float> re (x.begin(), x.begin() + n), im (x.begin() + n, x.end());
                    // The last argument asks for the lower n / 2 bins alone; what it leaves in the
                    // upper half is not compared. This loop covers the sets directly, so it has to
                    // skip unavailable ones again.
                    if (fftWith (set, re.data(), im.data(), n, true) != 0)
                        continue;
                    const auto half = sizeof (float) * (size_t) (n / 2);
                    const bool same = std::memcmp (re.data(), expectedRe.data(), half) == 0 && std::memcmp (im.data(), expectedIm.data(), half) == 0;
                    EXPECT_TRUE (same) << kind.name << ", n = " << n << ", trial " << trial << ", lower half, set " << (int) set;
                }
            }
        }
    }
}

namespace
{

// The spectral updates as they first stood (strictly one bin at a time), on the reference
// transform: the faster ones must leave the very same state.
REFERENCE_NO_CONTRACTION float referenceLargestMagnitude (const float* x, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::fabs (x[i]);
        if (a > peak)
            peak = a;
    }
    return peak;
}

// Scales a hop to its own peak, windows and transforms it, then adds up how far the 512 magnitudes
// moved since the previous hop, relative to the level of both spectra. The result goes into a ring
// of 32, and the new magnitudes become the previous ones for the next call.
REFERENCE_NO_CONTRACTION void referenceUpdateSpectralFlux (SpectralFluxState& s, const float* hop)
{
#if defined(__clang__)
    #pragma clang fp contract(off)
#endif
    // The floor of 1 keeps silence from dividing by zero and stops hops below one 16-bit step from
    // being blown up to full level.
    const float peak = std::fmax (1.0f, referenceLargestMagnitude (hop, hopSize));
    const float* w = window1024();
    for (int n = 0; n < hopSize; ++n)
    {
        // Division comes first, then the window. Another grouping could round differently and
        // break the match.
        s.re[n] = (hop[n] / peak) * w[n];
        s.im[n] = 0.0f;
    }
    referenceFft (s.re, s.im, hopSize);

    float sumOfSquares = 0.0f;
    for (int k = 0; k < 512; ++k)
    {
        const float power = s.re[k] * s.re[k] + s.im[k] * s.im[k];
        const float magnitude = power > 0.0f ? std::sqrt (power) : 0.0f;
        s.re[k] = magnitude;
        sumOfSquares += magnitude * magnitude + s.previousMagnitude[k] * s.previousMagnitude[k];
    }
    // The sum holds 512 squares from this hop and 512 from the one before, hence 1024. When both
    // spectra are zero the divisor falls back to 1.
    const float meanSquare = sumOfSquares / 1024.0f;
    const float d = meanSquare > 0.0f ? std::sqrt (meanSquare) : 1.0f;

    float flux = 0.0f;
    for (int k = 0; k < 512; ++k)
    {
        // Bins outside 7 to 499 add nothing to the flux, but their magnitudes are still stored
        // below. At 16 kHz a bin is 15.625 Hz wide, so the counted band is about 109 to 7797 Hz.
        const float diff = (k >= 7 && k <= 499) ? (s.re[k] - s.previousMagnitude[k]) / d : 0.0f;
        flux += diff * diff;
        s.previousMagnitude[k] = s.re[k];
    }
    s.flux[s.next] = flux;
    s.next = (s.next + 1) % 32;
}

// Takes one half hop, measures the slope of its spectrum in decibels and stores it in a ring of
// 64. The level is normalised by the largest of the last 16 measured peaks, so the result depends
// on earlier calls.
REFERENCE_NO_CONTRACTION void referenceUpdateSlopeSkew (SlopeSkewState& s, const float* x)
{
#if defined(__clang__)
    #pragma clang fp contract(off)
#endif
    float absoluteSum = 0.0f;
    for (int i = 0; i < halfHopSize; ++i)
        absoluteSum += std::fabs (x[i]);
    // 5120 is 512 samples at a mean magnitude of 10. A quieter half hop still uses up a slot, with
    // slope 0, but leaves the peak history alone.
    if (absoluteSum < 5120.0f)
    {
        s.slopes[s.next] = 0.0f;
        s.next = (s.next + 1) % 64;
        return;
    }

    float sum = 0.0f;
    for (int i = 0; i < halfHopSize; ++i)
        sum += x[i];
    const float mean = sum / 512.0f;

    // The peak is stored before the maximum is taken, so the current half hop counts in its own
    // norm. It is measured on the raw samples, with the mean still in them.
    s.peaks[s.peakNext] = std::fmax (1.0f, referenceLargestMagnitude (x, halfHopSize));
    s.peakNext = (s.peakNext + 1) % 16;
    const float norm = std::fmax (1.0f, referenceLargestMagnitude (s.peaks, 16));

    const float* w = window512();
    for (int n = 0; n < halfHopSize; ++n)
    {
        s.re[n] = ((x[n] - mean) * w[n]) / norm;
        s.im[n] = 0.0f;
    }
    referenceFft (s.re, s.im, halfHopSize);

    for (int k = 0; k < 256; ++k)
    {
        const float power = s.re[k] * s.re[k] + s.im[k] * s.im[k];
        // The fixed -120 stands in for the logarithm of zero, which would be minus infinity and
        // would spoil the slope.
        s.re[k] = power > 0.0f ? 10.0f * std::log10 (power) : -120.0f;
    }
    s.slopes[s.next] = spectralSlope (s.re);
    s.next = (s.next + 1) % 64;
}

// Two states alike to the bit but for the upper halves of their transform arrays, which the
// updates use as work space (only the lower bins are read).
template <typename State>
bool sameApartFromWorkSpace (State a, State b)
{
    // The states were passed by value, so clearing the upper halves touches copies and leaves the
    // callers' histories intact.
    for (State* s : { &a, &b })
    {
        const auto size = std::size (s->re);
        std::fill (std::begin (s->re) + size / 2, std::end (s->re), 0.0f);
        std::fill (std::begin (s->im) + size / 2, std::end (s->im), 0.0f);
    }
    return std::memcmp (&a, &b, sizeof (State)) == 0;
}

} // namespace

TEST (DialogueClassifierFeatures, SpectralUpdatesLeaveTheReferenceStateToTheBit)
{
    // Hops of 16-bit-scaled audio at levels from full scale down to denormal, silence, a lone
    // spike and a level step inside the hop, in a sequence so that the previous spectra, peak
    // histories and rings carry real history.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    // Uniform noise has a mean magnitude of half its level. Level 3000 is therefore measured by
    // the slope update, while 12 averages about 6 and takes the quiet path.
    const float levels[] = { 32767.0f, 3000.0f, 12.0f, 9.0f, 0.5f, 1e-40f, 0.0f };

    auto flux = zeroed<SpectralFluxState>(), expectedFlux = flux;
    auto slope = zeroed<SlopeSkewState>();
    // The slope norm stays at 32768 until 16 measured half hops have replaced these peaks.
    for (float& p : slope.peaks)
        p = 32768.0f;
    auto expectedSlope = slope, slopeByHalves = slope;

    std::vector<float> hop ((size_t) hopSize);
    for (int round = 0; round < 3; ++round)
    {
        for (const float level : levels)
        {
            for (auto& v : hop)
                v = level * uniform (random);
            // The spike alone exceeds the quiet limit of 5120, so the half hop that contains it is
            // measured even at level 0.
            if (round == 1)
                hop[(size_t) (random() % hopSize)] = -32768.0f;
            // Raises the first 341 samples, all in the first half hop. At level 12 that half
            // becomes loud while the second stays quiet, so one hop takes both paths.
            if (round == 2)
                for (size_t i = 0; i < hop.size() / 3; ++i)
                    hop[i] *= 1000.0f;

            updateSpectralFlux (flux, hop.data());
            referenceUpdateSpectralFlux (expectedFlux, hop.data());
            EXPECT_TRUE (sameApartFromWorkSpace (flux, expectedFlux)) << "level " << level << ", round " << round;

            // Three ways to the same state: the whole hop at once, two half hops through the
            // library, and two through the reference. All see the same samples in the same order.
            updateSlopeSkewOfHop (slope, hop.data());
            for (int half = 0; half < 2; ++half)
            {
                updateSlopeSkew (slopeByHalves, hop.data() + half * halfHopSize);
                referenceUpdateSlopeSkew (expectedSlope, hop.data() + half * halfHopSize);
            }
            EXPECT_TRUE (sameApartFromWorkSpace (slope, expectedSlope)) << "level " << level << ", round " << round;
            EXPECT_TRUE (sameApartFromWorkSpace (slopeByHalves, expectedSlope)) << "level " << level << ", round " << round;
        }
    }
}

TEST (DialogueClassifierFeatures, FftRefusesOtherSizesAndLeavesTheArrays)
{
    // Covers zero, one, sizes that are not powers of two, and a power of two beyond the 1024
    // limit. The arrays hold 2048 values, enough for the largest size tried.
    for (const int n : { 0, 1, 3, 12, 2048 })
    {
        std::vector<float> re (2048, 1.5f), im (2048, -2.5f);
        EXPECT_EQ (fft (re.data(), im.data(), n), -1) << n;
        for (const auto set : { tulmar::InstructionSet::portable, tulmar::InstructionSet::sse2, tulmar::InstructionSet::avx })
            EXPECT_EQ (fftWith (set, re.data(), im.data(), n), -1) << n;
        // 512 is a valid size, so here the refusal comes from the instruction set.
        EXPECT_EQ (fftWith (tulmar::InstructionSet::avx512, re.data(), im.data(), 512), -1) << "no kernels of its own";
        EXPECT_EQ (re, std::vector<float> (2048, 1.5f));
        EXPECT_EQ (im, std::vector<float> (2048, -2.5f));
    }
}

TEST (DialogueClassifierFeatures, HammingWindowsWithHalfSampleOffset)
{
    // The half-sample offset makes the window symmetric about 255.5, so the two ends are equal and
    // sample 256 lies just short of the peak of 1.
    EXPECT_NEAR (window512()[0], 0.0800087f, 1e-7f);
    EXPECT_EQ (window512()[511], window512()[0]);
    EXPECT_NEAR (window512()[256], 0.9999914f, 1e-7f);
    // The expected value is worked out in double and rounded once to float, and the table must
    // match it exactly.
    for (int n = 0; n < 1024; ++n)
        EXPECT_EQ (window1024()[n], (float) (0.54 - 0.46 * std::cos (2.0 * orvala::test::pi * (n + 0.5) / 1024.0)));
}

TEST (DialogueClassifierFeatures, LargestMagnitudePassesOverNaNsAsTheLibraryMaximumDoes)
{
    // NaNs in the lanes and in the tail, a negative peak, and nothing but NaN.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Short, odd and longer lengths, so that NaNs fall at different places in and after the vector
    // part. For n = 1 the -2 replaces the NaN and is the only sample.
    for (const int n : { 1, 3, 4, 7, 8, 1024 })
    {
        std::vector<float> x ((size_t) n, 0.5f);
        x[0] = nan;
        x[(size_t) n - 1] = -2.0f;
        if (n > 1)
            x[(size_t) n / 2] = nan;
        float expected = 0.0f;
        for (const float v : x)
            expected = std::fmax (expected, std::fabs (v));
        EXPECT_EQ (largestMagnitude (x.data(), n), expected) << n;
    }
    const float nans[] = { nan, nan, nan, nan, nan };
    EXPECT_EQ (largestMagnitude (nans, 5), 0.0f);
}

TEST (DialogueClassifierFeatures, SlopeOfAStraightLine)
{
    std::vector<float> y (256);
    // The line falls from -20 to -51.875 over 256 bins. The slope is expected per bin, and the
    // offset of -20 must not affect it.
    for (int k = 0; k < 256; ++k)
        y[(size_t) k] = -20.0f - 0.125f * (float) k;
    EXPECT_NEAR (spectralSlope (y.data()), -0.125f, 1e-5f);
}

TEST (DialogueClassifierFeatures, ZeroCrossingsOfASquareWave)
{
    // 32 crossings per quarter hop, 31 in the very first (the state starts as after a positive
    // sample); from the second decision on the counts are all 32: skewness 0, median ratio 1.
    auto skewness = zeroed<ZeroCrossingSkewnessState>();
    auto ratio = zeroed<ZeroCrossingMedianRatioState>();
    const auto x = squareWave (256 * 256);
    std::int32_t sign = 0;
    // A quarter hop of 256 samples has 32 runs of 8. The first run agrees with the starting sign,
    // which leaves 31 changes; the next quarter starts positive after a negative run, so all 32
    // count. The sign variable carries that across the calls.
    EXPECT_EQ (zeroCrossings (x.data(), sign), 31);
    EXPECT_EQ (zeroCrossings (x.data() + 256, sign), 32);

    // 256 quarter hops fill the 128 stored counts twice, so the 31 from the first quarter is
    // overwritten before the summaries are read.
    for (int q = 0; q < 256; ++q)
    {
        updateZeroCrossingSkewness (skewness, x.data() + 256 * q);
        updateZeroCrossingMedianRatio (ratio, x.data() + 256 * q);
    }
    EXPECT_EQ (summariseZeroCrossingSkewness (skewness), 0.0f);
    EXPECT_EQ (summariseZeroCrossingMedianRatio (ratio), 1.0f);

    // Zero samples never change the state.
    const std::vector<float> zeros (256, 0.0f);
    EXPECT_EQ (zeroCrossings (zeros.data(), sign), 0);
}

TEST (DialogueClassifierFeatures, ZeroCrossingsCountAsTheSampleBySampleStateDoes)
{
    // The count as the state changes sample by sample: zeros and NaNs keep the state, and a state
    // other than 0 or 1 never changes.
    const auto reference = [] (const float* x, std::int32_t& sign)
    {
        std::int32_t count = 0;
        for (int i = 0; i < quarterHopSize; ++i)
        {
            // Sign 0 means the last sample that mattered was positive, 1 that it was negative.
            // Both comparisons are false for zeros and NaNs, which is how those keep the state.
            if (sign == 0 && x[i] < 0.0f)
            {
                sign = 1;
                ++count;
            }
            else if (sign == 1 && x[i] > 0.0f)
            {
                sign = 0;
                ++count;
            }
        }
        return count;
    };

    std::mt19937 random (3);
    std::normal_distribution<float> gaussian (0.0f, 1000.0f);
    const struct
    {
        const char* name;
        float (*sample) (int i, std::mt19937& r, std::normal_distribution<float>& g);
    } kinds[] = {
        { "noise", [] (int, std::mt19937& r, std::normal_distribution<float>& g) { return g (r); } },
        { "all negative", [] (int, std::mt19937& r, std::normal_distribution<float>& g) { return -1.0f - std::fabs (g (r)); } },
        { "denormal noise", [] (int, std::mt19937& r, std::normal_distribution<float>& g) { return 1e-42f * g (r); } },
        { "noise with zeros of both signs",
          [] (int, std::mt19937& r, std::normal_distribution<float>& g) { return r() % 16 == 0 ? (r() % 2 == 0 ? 0.0f : -0.0f) : g (r); } },
        { "noise with a NaN", [] (int i, std::mt19937& r, std::normal_distribution<float>& g) { return i == 200 ? std::numeric_limits<float>::quiet_NaN() : g (r); } },
        { "silence", [] (int, std::mt19937&, std::normal_distribution<float>&) { return 0.0f; } },
        { "sign change at every word edge",
          [] (int i, std::mt19937&, std::normal_distribution<float>&) { return (i / 64) % 2 == 0 ? 5.0f : -5.0f; } },
    };

    std::vector<float> x ((size_t) quarterHopSize);
    for (const auto& kind : kinds)
    {
        for (const std::int32_t initialSign : { 0, 1, 2 })
        {
            // Each sign runs through four quarters without a reset, so a wrong state left by one
            // call shows up in the next. With 2 neither branch applies and the count stays 0.
            std::int32_t sign = initialSign, expectedSign = initialSign;
            for (int quarter = 0; quarter < 4; ++quarter)
            {
                for (int i = 0; i < quarterHopSize; ++i)
                    x[(size_t) i] = kind.sample (i, random, gaussian);
                const std::int32_t expected = reference (x.data(), expectedSign);
                EXPECT_EQ (zeroCrossings (x.data(), sign), expected) << kind.name << ", state " << initialSign;
                EXPECT_EQ (sign, expectedSign) << kind.name << ", state " << initialSign;
            }
        }
    }
}

TEST (DialogueClassifierFeatures, QuietHalfHopsHaveNoSlope)
{
    auto s = zeroed<SlopeSkewState>();
    for (float& p : s.peaks)
        p = 32768.0f;
    // A mean absolute level of exactly 10 steps is measured, just below it is not.
    std::vector<float> x (512);
    // The magnitudes add up to exactly 512 * 10 = 5120, and only sums below that count as quiet.
    // The alternating signs keep the mean at 0.
    for (int i = 0; i < 512; ++i)
        x[(size_t) i] = (i % 2 == 0) ? 10.0f : -10.0f;
    updateSlopeSkew (s, x.data());
    EXPECT_NE (s.slopes[0], 0.0f);
    EXPECT_EQ (s.peaks[0], 10.0f);

    // Now the sum is about 5115, just under the limit.
    for (auto& v : x)
        v *= 0.999f;
    updateSlopeSkew (s, x.data());
    EXPECT_EQ (s.slopes[1], 0.0f);
    // The quiet half hop took a slope slot but did not advance the peak ring.
    EXPECT_EQ (s.peakNext, 1);
}

TEST (DialogueClassifierFeatures, PeriodicitySearchesItsLagRanges)
{
    // An envelope with a period of 25 quarter hops (400 ms): variance periodicity searches from
    // lag 10 and finds it; energy periodicity searches from lag 30 and only sees its multiples.
    auto variance = zeroed<VariancePeriodicityState>();
    auto energy = zeroed<EnergyPeriodicityState>();
    for (int q = 0; q < 256; ++q)
    {
        // Five loud quarters out of every 25. A quarter hop is 256 samples, or 16 ms at 16 kHz,
        // which makes the period 400 ms.
        const float envelope = (q % 25) < 5 ? 1000.0f : 10.0f;
        updateVariancePeriodicity (variance, envelope);
        updateEnergyPeriodicity (energy, envelope);
        // Summarises every 32 quarters, which is the engine's step of 8 hops between decisions.
        // The summaries keep earlier autocorrelations in the state, so calling them along the way
        // is part of the setup.
        if ((q + 1) % 32 == 0)
        {
            summariseVariancePeriodicity (variance);
            summariseEnergyPeriodicity (energy);
        }
    }
    EXPECT_GT (summariseVariancePeriodicity (variance), 0.5f);
    EXPECT_GT (summariseEnergyPeriodicity (energy), 0.5f);

    // Mean 0: value 0 and the stored autocorrelations do not move.
    auto silent = zeroed<VariancePeriodicityState>();
    // Two marks show that the history stays put: the 7 must remain in the previous set and must
    // not move on to the one before it.
    silent.previousAutocorrelation[3] = 7.0f;
    EXPECT_EQ (summariseVariancePeriodicity (silent), 0.0f);
    EXPECT_EQ (silent.previousAutocorrelation[3], 7.0f);
    EXPECT_EQ (silent.autocorrelationBefore[3], 0.0f);
}

TEST (DialogueClassifierFeatures, EnergyDipsAreCountedInSlotOrder)
{
    auto s = zeroed<EnergyDipCountState>();
    // Loud everywhere except slots 0 and 10: a dip at 10; the pair (127, 0) is never counted.
    for (int i = 0; i < 128; ++i)
        updateEnergyDipCount (s, (i == 0 || i == 10) ? 0.0f : 100.0f);
    EXPECT_EQ (summariseEnergyDipCount (s), 1.0f);
}

namespace
{

// The quarter-hop measures and the median's sort as they first stood, one quarter and one
// selection at a time.
REFERENCE_NO_CONTRACTION void referenceQuarterHopMeasures (const float* hop, float* energies, float* variances)
{
#if defined(__clang__)
    #pragma clang fp contract(off)
#endif
    for (int q = 0; q < 4; ++q)
    {
        const float* x = hop + q * quarterHopSize;
        // Two passes are needed because the variance uses the finished mean. The sums run strictly
        // in sample order, as float addition gives other last bits in another order.
        float energy = 0.0f, sum = 0.0f;
        for (int i = 0; i < quarterHopSize; ++i)
            energy += x[i] * x[i];
        for (int i = 0; i < quarterHopSize; ++i)
            sum += x[i];
        const float mean = sum / 256.0f;
        float squares = 0.0f;
        for (int i = 0; i < quarterHopSize; ++i)
        {
            const float d = x[i] - mean;
            squares += d * d;
        }
        energies[q] = energy / 256.0f;
        variances[q] = squares / 256.0f;
    }
}

// Selection sort from the largest down. The start value lies far below any count, and the strict
// comparison keeps the first of equal values.
void referenceSortDescending (float* x, int n)
{
    for (int j = 0; j < n - 1; ++j)
    {
        float largest = -1e36f;
        int at = j;
        for (int i = j; i < n; ++i)
            if (x[i] > largest)
            {
                largest = x[i];
                at = i;
            }
        std::swap (x[j], x[at]);
    }
}

// Accepts any two NaNs as alike, since their payload bits may differ with the order of operations;
// other values must match to the bit, zero signs included.
bool sameFloat (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}

} // namespace

TEST (DialogueClassifierFeatures, QuarterHopMeasuresAndTheMedianAreThoseOfTheirPlainForms)
{
    // Quarters of different levels side by side (each lane its own), from full scale to denormal
    // and to squares that overflow, with a NaN, an infinity or silence in one of them.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    // 3e19 squared is 9e38, beyond the float range, so that quarter's energy becomes infinite.
    // 1e-20 squared is 1e-40, a denormal.
    const float levels[][4] = { { 32767.0f, 3000.0f, 12.0f, 0.5f },
                                { 1e-40f, 0.0f, 32768.0f, 1e-20f },
                                { 3e19f, 1e18f, 1.0f, 9.0f },
                                { 100.0f, 100.0f, 100.0f, 100.0f } };
    const float oddOnes[] = { 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    std::vector<float> hop ((size_t) hopSize);
    for (const auto& level : levels)
        for (const float odd : oddOnes)
        {
            for (size_t i = 0; i < hop.size(); ++i)
                hop[i] = level[i / quarterHopSize] * uniform (random);
            // Index 300 lies in the second quarter, so the other three must come out unharmed. The
            // entry 0 leaves the hop as it is; an infinity makes the mean infinite and the
            // variance a NaN.
            if (odd != 0.0f)
                hop[300] = odd;

            float energies[4], variances[4], expectedEnergies[4], expectedVariances[4];
            quarterHopMeasures (hop.data(), energies, variances);
            referenceQuarterHopMeasures (hop.data(), expectedEnergies, expectedVariances);
            for (int q = 0; q < 4; ++q)
            {
                EXPECT_TRUE (sameFloat (energies[q], expectedEnergies[q])) << "level " << level[q] << ", quarter " << q;
                EXPECT_TRUE (sameFloat (variances[q], expectedVariances[q])) << "level " << level[q] << ", quarter " << q;
            }
        }

    // The median ratio sorts the counts into its sort area: few distinct values (many ties), all
    // equal, and spread ones.
    for (const int distinct : { 3, 1, 257 })
    {
        auto s = zeroed<ZeroCrossingMedianRatioState>();
        // The modulus gives 20 to 22, 20 alone, or 20 to 276. The offset of 20 keeps the mean
        // above zero, so the ratio has a valid divisor.
        for (auto& count : s.counts)
            count = (std::int32_t) (random() % (unsigned) distinct) + 20;
        float expected[128];
        float sum = 0.0f;
        for (int i = 0; i < 128; ++i)
        {
            expected[i] = (float) s.counts[i];
            sum += expected[i];
        }
        referenceSortDescending (expected, 128);

        const float ratio = summariseZeroCrossingMedianRatio (s);
        EXPECT_EQ (std::memcmp (s.sortArea, expected, sizeof (expected)), 0) << distinct << " distinct counts";
        // With 128 values the median is the mean of the two middle ones, 63 and 64 after sorting,
        // and the ratio divides it by the mean count.
        EXPECT_EQ (ratio, (expected[63] + expected[64]) * 0.5f / (sum / 128.0f));
    }
}

TEST (DialogueClassifierFeatures, BothZeroCrossingUpdatesAtOnceLeaveTheStatesOfEachAlone)
{
    // From equal signs (counted once) and from different ones, over quarters with zeros in them.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (256 * 6);
    for (auto& v : x)
        v = (random() % 5 == 0) ? 0.0f : uniform (random);

    // Equal signs give both features the same count; different ones can differ by a crossing at
    // the first non-zero sample. The 2 is a state that never changes, so that feature counts
    // nothing while the other goes on.
    for (const auto& [ratioSign, skewnessSign] : { std::pair { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 }, { 2, 0 } })
    {
        auto ratio = zeroed<ZeroCrossingMedianRatioState>();
        auto skewness = zeroed<ZeroCrossingSkewnessState>();
        ratio.sign = ratioSign;
        skewness.sign = skewnessSign;
        auto expectedRatio = ratio;
        auto expectedSkewness = skewness;
        for (int q = 0; q < 6; ++q)
        {
            // The combined update must leave what the two separate ones leave, compared as whole
            // states after six quarters so that the signs carried over are covered too.
            updateZeroCrossingFeatures (ratio, skewness, x.data() + 256 * q);
            updateZeroCrossingMedianRatio (expectedRatio, x.data() + 256 * q);
            updateZeroCrossingSkewness (expectedSkewness, x.data() + 256 * q);
        }
        EXPECT_EQ (std::memcmp (&ratio, &expectedRatio, sizeof (ratio)), 0) << ratioSign << ", " << skewnessSign;
        EXPECT_EQ (std::memcmp (&skewness, &expectedSkewness, sizeof (skewness)), 0) << ratioSign << ", " << skewnessSign;
    }
}
