#include "dsp/metering/DialogueClassifierFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "support/Signals.h"

using namespace tulmar::Metering::DialogueClassifierFeatures;

namespace
{

// A square wave of 1000 steps that changes sign every 8 samples, starting positive.
std::vector<float> squareWave (int samples)
{
    std::vector<float> x ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        x[(size_t) i] = ((i / 8) % 2 == 0) ? 1000.0f : -1000.0f;
    return x;
}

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
            worst = std::max (worst, std::abs (expected - std::complex<double> (re[(size_t) k], im[(size_t) k])));
        }
        EXPECT_LT (worst, 1e-5 * n) << n;
    }
}

TEST (DialogueClassifierFeatures, FftRefusesOtherSizesAndLeavesTheArrays)
{
    for (const int n : { 0, 1, 3, 12, 2048 })
    {
        std::vector<float> re (2048, 1.5f), im (2048, -2.5f);
        EXPECT_EQ (fft (re.data(), im.data(), n), -1) << n;
        EXPECT_EQ (re, std::vector<float> (2048, 1.5f));
        EXPECT_EQ (im, std::vector<float> (2048, -2.5f));
    }
}

TEST (DialogueClassifierFeatures, HammingWindowsWithHalfSampleOffset)
{
    EXPECT_NEAR (window512()[0], 0.0800087f, 1e-7f);
    EXPECT_EQ (window512()[511], window512()[0]);
    EXPECT_NEAR (window512()[256], 0.9999914f, 1e-7f);
    for (int n = 0; n < 1024; ++n)
        EXPECT_EQ (window1024()[n], (float) (0.54 - 0.46 * std::cos (2.0 * orvala::test::pi * (n + 0.5) / 1024.0)));
}

TEST (DialogueClassifierFeatures, SlopeOfAStraightLine)
{
    std::vector<float> y (256);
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
    EXPECT_EQ (zeroCrossings (x.data(), sign), 31);
    EXPECT_EQ (zeroCrossings (x.data() + 256, sign), 32);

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

TEST (DialogueClassifierFeatures, QuietHalfHopsHaveNoSlope)
{
    auto s = zeroed<SlopeSkewState>();
    for (float& p : s.peaks)
        p = 32768.0f;
    // A mean absolute level of exactly 10 steps is measured, just below it is not.
    std::vector<float> x (512);
    for (int i = 0; i < 512; ++i)
        x[(size_t) i] = (i % 2 == 0) ? 10.0f : -10.0f;
    updateSlopeSkew (s, x.data());
    EXPECT_NE (s.slopes[0], 0.0f);
    EXPECT_EQ (s.peaks[0], 10.0f);

    for (auto& v : x)
        v *= 0.999f;
    updateSlopeSkew (s, x.data());
    EXPECT_EQ (s.slopes[1], 0.0f);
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
        const float envelope = (q % 25) < 5 ? 1000.0f : 10.0f;
        updateVariancePeriodicity (variance, envelope);
        updateEnergyPeriodicity (energy, envelope);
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
