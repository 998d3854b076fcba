// The shipped prototype tables against their figures, evaluated with the coefficients the upsampler
// really uses (rounded to float). tools/upsampler_prototype.py designs the tables and explains the
// one figure set that cannot be met exactly.

#include "dsp/framework/UpsamplerPrototypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{

// A frequency range, in multiples of the input rate, and the level relative to DC that the
// response must stay below there.
struct StopBand
{
    double from, to, limitDb;
};

// One prototype table with the figures it has to meet. Frequencies are multiples of the input rate
// and levels are in dB relative to DC.
struct Figures
{
    int factor;
    const std::array<double, 96>* table;
    double passEdge, passDb;
    double halfDb;
    std::vector<StopBand> stop;
    /** Allowed excess of a stop-band peak over its figure (see the design tool). */
    double stopExcessDb;
    // A sample of taps by index: the first four and the two just before the centre. The symmetry
    // check covers their mirror images.
    std::map<int, double> publishedTaps;
    // One sum per phase, so the vector needs as many entries as factor says.
    std::vector<double> phaseSums;
};

const std::vector<Figures>& figures()
{
    static const std::vector<Figures> all {
        { 4, &tulmar::UpsamplerPrototypes::factor4, 0.45, 0.06, -6.0,
          { { 0.55, 0.6, -43.0 }, { 0.6, 0.75, -46.0 }, { 0.75, 2.0, -61.0 } }, 0.35,
          { { 0, -0.000537212312850025 }, { 1, -0.00188722437950775 }, { 2, -0.00252097351116202 },
            { 3, -0.00132550839659717 }, { 46, 0.783052148833054 }, { 47, 0.974334972996265 } },
          { 0.999593, 0.999059, 0.999059, 0.999593 } },
        { 6, &tulmar::UpsamplerPrototypes::factor6, 0.40, 0.10, -6.7,
          { { 0.6, 0.75, -37.0 }, { 0.75, 3.0, -49.0 } }, 0.0,
          { { 0, 0.00292299430488599 }, { 1, 0.00470413406911518 }, { 2, 0.00491296519498195 },
            { 3, 0.0037385809366161 }, { 46, 0.891152782444209 }, { 47, 0.978702504534071 } },
          { 1.001905, 1.00457, 1.00614, 1.00614, 1.00457, 1.001905 } },
    };
    return all;
}

/** Gain relative to DC, in dB, at x times the input rate. */
double gainDb (const std::vector<double>& taps, int factor, double x)
{
    // The taps are symmetric about 47.5, between the two middle ones, so the sine parts cancel and
    // the cosine sum alone gives the amplitude. Dividing x by factor converts it from the input
    // rate to the output rate. The tiny addend keeps the logarithm finite at an exact zero of the
    // response.
    double dc = 0.0, a = 0.0;
    for (int m = 0; m < 96; ++m)
    {
        dc += taps[(std::size_t) m];
        a += taps[(std::size_t) m] * std::cos (2.0 * M_PI * x / factor * (m - 47.5));
    }
    return 20.0 * std::log10 (std::abs (a) / dc + 1e-300);
}

} // namespace

TEST (UpsamplerPrototypes, SymmetricWithThePublishedTapsAndPhaseSums)
{
    for (const auto& f : figures())
    {
        const auto& t = *f.table;
        for (int m = 0; m < 48; ++m)
            EXPECT_EQ (t[(std::size_t) m], t[(std::size_t) (95 - m)]) << f.factor << "x, tap " << m;
        for (const auto& [m, value] : f.publishedTaps)
        {
            EXPECT_EQ ((float) t[(std::size_t) m], (float) value) << f.factor << "x, tap " << m;
            EXPECT_NEAR (t[(std::size_t) m], value, std::abs (value) * 1e-12);
        }
        for (int p = 0; p < f.factor; ++p)
        {
            // Phase p uses every factor-th tap from p on, for example 1, 5, ..., 93 at 4x. Its sum
            // is the gain that this phase gives a constant input; unequal sums would put a ripple
            // on it.
            double sum = 0.0;
            for (int m = p; m < 96; m += f.factor)
                sum += (float) t[(std::size_t) m];
            EXPECT_NEAR (sum, f.phaseSums[(std::size_t) p], 6e-6) << f.factor << "x, phase " << p;
        }
    }
}

TEST (UpsamplerPrototypes, ResponseFigures)
{
    constexpr double step = 0.0002;
    for (const auto& f : figures())
    {
        std::vector<double> taps;
        for (double t : *f.table)
            taps.push_back ((float) t);

        double worstPass = 0.0;
        // The small slack keeps the band edge in the scan although x gathers rounding errors from
        // repeated addition.
        for (double x = 0.0; x <= f.passEdge + 1e-12; x += step)
            worstPass = std::max (worstPass, std::abs (gainDb (taps, f.factor, x)));
        EXPECT_LE (worstPass, f.passDb) << f.factor << "x";

        // 0.5 is the Nyquist frequency of the input, in the middle of the transition band.
        EXPECT_NEAR (gainDb (taps, f.factor, 0.5), f.halfDb, 0.05) << f.factor << "x";

        for (const auto& band : f.stop)
        {
            double peak = -400.0;
            for (double x = band.from; x <= band.to + 1e-12; x += step)
                peak = std::max (peak, gainDb (taps, f.factor, x));
            // At 4x, for example, the last band must stay below -61 + 0.35 = -60.65 dB up to 2.0,
            // the Nyquist frequency of the output.
            EXPECT_LT (peak, band.limitDb + f.stopExcessDb) << f.factor << "x, from " << band.from;
        }
    }
}
