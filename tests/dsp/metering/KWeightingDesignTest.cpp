/*
 * Checks the coefficients of two filter stages, a shelf and a high-pass, designed for a sample
 * rate. At 48 kHz they must equal fixed values exactly, at 44.1 kHz the designed ones must agree
 * to nine digits, and at further rates the combined magnitude response is compared with the one at
 * 48 kHz.
 */
#include "dsp/metering/KWeightingDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

using namespace tulmar::Metering;

// For 1.53084123 the tolerance is about 7.7e-9; the added 1.0e-12 keeps it above zero for an
// expected 0.
void expectSignificant (double actual, double expected)
{
    // Nine significant digits.
    EXPECT_NEAR (actual, expected, std::abs (expected) * 5.0e-9 + 1.0e-12) << "expected " << expected;
}

TEST (KWeightingDesign, UsesTheStandardTableAtExactly48k)
{
    const auto shelf = designKWeightingShelf (48000.0f);
    EXPECT_EQ (shelf.b0, 1.5351248979568481f);
    EXPECT_EQ (shelf.b1, -2.6916961669921875f);
    EXPECT_EQ (shelf.b2, 1.1983928680419922f);
    EXPECT_EQ (shelf.a0, 1.0f);
    EXPECT_EQ (shelf.a1, -1.6906592845916748f);
    EXPECT_EQ (shelf.a2, 0.7324807643890381f);

    const auto highPass = designKWeightingHighPass (48000.0f);
    // 1 - 2 + 1 = 0, so a constant input is removed completely.
    EXPECT_EQ (highPass.b0, 1.0f);
    EXPECT_EQ (highPass.b1, -2.0f);
    EXPECT_EQ (highPass.b2, 1.0f);
    EXPECT_EQ (highPass.a1, -1.9900474548339844f);
    EXPECT_EQ (highPass.a2, 0.9900722503662109f);
}

TEST (KWeightingDesign, Designs44k1Coefficients)
{
    const auto shelf = designKWeightingShelf (44100.0f);
    expectSignificant (shelf.b0, 1.53084123);
    expectSignificant (shelf.b1, -2.65098);
    expectSignificant (shelf.b2, 1.16907907);
    EXPECT_EQ (shelf.a0, 1.0f);
    expectSignificant (shelf.a1, -1.66365516);
    expectSignificant (shelf.a2, 0.712595403);

    const auto highPass = designKWeightingHighPass (44100.0f);
    EXPECT_EQ (highPass.b0, 1.0f);
    EXPECT_EQ (highPass.b1, -2.0f);
    EXPECT_EQ (highPass.b2, 1.0f);
    expectSignificant (highPass.a1, -1.98916972);
    expectSignificant (highPass.a2, 0.989199042);
}

// The magnitude response of both stages together at `frequency`, in dB.
double gainInDb (float sampleRate, double frequency)
{
    // The angle per sample: 997 Hz at 48 kHz gives about 0.1305 rad.
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    // Evaluates a stage's transfer function on the unit circle, where z1 stands for a delay of one
    // sample.
    auto response = [&] (const KWeightingStage& s)
    {
        return ((double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z2)
               / ((double) s.a0 + (double) s.a1 * z1 + (double) s.a2 * z2);
    };
    // Stages in series multiply their responses.
    const auto h = response (designKWeightingShelf (sampleRate)) * response (designKWeightingHighPass (sampleRate));
    return 20.0 * std::log10 (std::abs (h));
}

TEST (KWeightingDesign, DesignedRatesKeepTheWeightingCurve)
{
    for (float rate : { 32000.0f, 44100.0f, 88200.0f, 96000.0f, 192000.0f })
    {
        SCOPED_TRACE (rate);
        // The +0.691 dB at 1 kHz that the -0.691 loudness offset cancels, the +4 dB shelf and the
        // low-frequency roll-off as at 48 kHz; the designed stages move the 1 kHz gain by a few
        // hundredths of a dB at most.
        EXPECT_NEAR (gainInDb (rate, 997.0), gainInDb (48000.0f, 997.0), 0.03);
        EXPECT_NEAR (gainInDb (rate, 10000.0), gainInDb (48000.0f, 10000.0), 0.05);
        EXPECT_NEAR (gainInDb (rate, 20.0), gainInDb (48000.0f, 20.0), 0.05);
    }
    // The loop only compares other rates with 48 kHz; this pins the reference itself.
    EXPECT_NEAR (gainInDb (48000.0f, 997.0), 0.691, 0.01);
}

} // namespace
