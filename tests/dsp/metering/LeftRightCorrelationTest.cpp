/*
 * Checks a meter that keeps running sums of left times right, left squared and right squared over
 * a sliding window and returns their normalised correlation. The meter is prepared with a rate and
 * a block size, then fed through process, and reset makes it forget. The tests compare its result
 * with signals of known correlation, with a direct sum over the newest samples and, bit for bit,
 * with the portable code path.
 */
#include "dsp/metering/LeftRightCorrelation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace
{

using tulmar::Metering::LeftRightCorrelation;

// At this rate the window is 4000 samples, half a second.
constexpr double rate = 8000.0;
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (int length, double frequency, double phase, float gain)
{
    std::vector<float> samples ((std::size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(std::size_t) i] = gain * (float) std::sin (2.0 * pi * frequency * i / rate + phase);
    return samples;
}

TEST (LeftRightCorrelation, RelatedChannelsGiveTheirCorrelation)
{
    const int length = (int) rate; // two windows
    const auto tone = sine (length, 100.0, 0.0, 0.5f);
    std::vector<float> inverted (tone.size()), quieter (tone.size());
    std::transform (tone.begin(), tone.end(), inverted.begin(), [] (float x) { return -x; });
    std::transform (tone.begin(), tone.end(), quieter.begin(), [] (float x) { return 0.01f * x; });
    const std::vector<float> silence (tone.size(), 0.0f);
    // 100 Hz has 80 samples per period, so a window spans exactly 50 periods and the products of
    // sine and cosine cancel.
    const auto quadrature = sine (length, 100.0, pi / 2.0, 0.5f);

    // Holds references, so the vectors above must outlive the table. A silent channel makes the
    // normalising product 0; the expected result is then 0, not a NaN.
    struct Case
    {
        const char* name;
        const std::vector<float>& left;
        const std::vector<float>& right;
        float expected;
    } const cases[] = {
        { "identical", tone, tone, 1.0f },
        { "inverted", tone, inverted, -1.0f },
        { "one quieter", quieter, tone, 1.0f },
        { "quadrature", tone, quadrature, 0.0f },
        { "right silent", tone, silence, 0.0f },
        { "both silent", silence, silence, 0.0f },
    };

    for (const auto& c : cases)
    {
        LeftRightCorrelation correlation;
        correlation.prepare (rate, 256);
        EXPECT_EQ (correlation.getWindowLength(), 4000);
        // 8000 samples make 31 blocks of 256 and a last one of 64.
        for (int done = 0; done < length; done += 256)
            correlation.process (c.left.data() + done, c.right.data() + done, std::min (256, length - done));
        EXPECT_NEAR (correlation.getCorrelation(), c.expected, 1.0e-5f) << c.name;
    }
}

TEST (LeftRightCorrelation, RunningSumsFollowTheDirectSumOverTheWindow)
{
    // Segments from full scale down to near silence (where running sums lose their precision),
    // a channel silent now and then, blocks of random sizes; compared with the sum over the
    // newest window, newest first.
    LeftRightCorrelation correlation;
    correlation.prepare (rate, 512);
    const auto window = (std::size_t) correlation.getWindowLength();

    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const float levels[] = { 0.0f, 1.0e-7f, 1.0e-4f, 0.3f, 1.0f };
    std::deque<std::pair<float, float>> pairs;
    std::vector<float> left (512), right (512);
    int segmentLeft = 0;
    float level = 1.0f, shared = 0.5f, leftGain = 1.0f, rightGain = 1.0f;

    for (int done = 0; done < 40 * (int) rate;)
    {
        const int n = 1 + (int) (random() % 512);
        for (int i = 0; i < n; ++i)
        {
            // segmentLeft starts at 0, so the first sample already draws a segment and the initial
            // level and gains go unused. A segment lasts 401 to 12400 samples, from a tenth of the
            // window to about three windows.
            if (segmentLeft-- <= 0)
            {
                segmentLeft = 400 + (int) (random() % 12000);
                level = levels[random() % std::size (levels)];
                shared = unit (random);
                leftGain = random() % 8 == 0 ? 0.0f : 1.0f;
                rightGain = random() % 8 == 0 ? 0.0f : 1.0f;
            }
            const float common = unit (random);
            // Apart from the gains, shared sets the relation: 1 makes left equal to common, -1 its
            // inverse, and 0 leaves it independent of right.
            left[(std::size_t) i] = leftGain * level * (shared * common + (1.0f - std::abs (shared)) * unit (random));
            right[(std::size_t) i] = rightGain * level * (common + 0.5f * unit (random));
            pairs.emplace_back (left[(std::size_t) i], right[(std::size_t) i]);
        }
        // Until 4000 samples have come the deque is shorter, so the meter must also match over a
        // partly filled window.
        while (pairs.size() > window)
            pairs.pop_front();
        correlation.process (left.data(), right.data(), n);
        done += n;

        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (auto p = pairs.rbegin(); p != pairs.rend(); ++p)
        {
            // The product of two floats is exact in double, so only the additions round.
            lr += (double) p->first * p->second;
            ll += (double) p->first * p->first;
            rr += (double) p->second * p->second;
        }
        // Rounding can push the quotient slightly past 1, hence the clamp.
        const float direct = ll > 0.0 && rr > 0.0 ? (float) std::clamp (lr / std::sqrt (ll * rr), -1.0, 1.0) : 0.0f;
        ASSERT_NEAR (correlation.getCorrelation(), direct, 1.0e-6f) << "after " << done << " samples";
    }
}

TEST (LeftRightCorrelation, EveryInstructionSetGivesTheSameSumsToTheBit)
{
    // Blocks of random sizes (the leaving and entering runs of every length and wrap) at levels
    // that change by orders of magnitude: the running sums of the lanes and of the plain loop
    // must stay the same doubles.
    LeftRightCorrelation plain, widest;
    plain.prepare (rate, 512);
    widest.prepare (rate, 512);

    std::mt19937 random (17);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const float levels[] = { 1.0f, 1.0e-3f, 0.25f, 1.0e-6f, 0.7f };
    std::vector<float> left (512), right (512);
    for (int block = 0, done = 0; done < 20 * (int) rate; ++block)
    {
        const int n = 1 + (int) (random() % 512);
        // The level changes about every 9000 samples, more than two windows, so large values leave
        // the sums while tiny ones remain.
        const float level = levels[(done / 9000) % std::size (levels)];
        for (int i = 0; i < n; ++i)
        {
            const float common = unit (random);
            left[(std::size_t) i] = level * (common + 0.3f * unit (random));
            right[(std::size_t) i] = level * (0.5f * common - unit (random));
        }
        plain.processWith (tulmar::InstructionSet::portable, left.data(), right.data(), n);
        widest.process (left.data(), right.data(), n);
        done += n;

        const auto a = plain.getSums(), b = widest.getSums();
        // Compared with == and not a tolerance: adding the same products in another order could
        // already fail here.
        ASSERT_TRUE (a.leftRight == b.leftRight && a.leftSquared == b.leftSquared && a.rightSquared == b.rightSquared)
            << "block " << block;
        ASSERT_EQ (plain.getCorrelation(), widest.getCorrelation()) << "block " << block;
    }
}

TEST (LeftRightCorrelation, ResetForgetsAndAnUnpreparedMeterStaysAtZero)
{
    const auto tone = sine (2048, 100.0, 0.0, 0.5f);

    LeftRightCorrelation unprepared;
    // Without prepare the samples have no effect on the result.
    unprepared.process (tone.data(), tone.data(), 2048);
    EXPECT_EQ (unprepared.getCorrelation(), 0.0f);

    LeftRightCorrelation correlation;
    correlation.prepare (rate, 2048);
    correlation.process (tone.data(), tone.data(), 2048);
    EXPECT_NEAR (correlation.getCorrelation(), 1.0f, 1.0e-6f);
    correlation.process (tone.data(), tone.data(), 0);
    EXPECT_NEAR (correlation.getCorrelation(), 1.0f, 1.0e-6f) << "an empty block changes nothing";

    correlation.reset();
    EXPECT_EQ (correlation.getCorrelation(), 0.0f);
    std::vector<float> inverted (tone.size());
    std::transform (tone.begin(), tone.end(), inverted.begin(), [] (float x) { return -x; });
    // If the 2048 earlier samples still counted, 256 inverted ones would give about (2048 - 256) /
    // 2304 = 0.78.
    correlation.process (tone.data(), inverted.data(), 256);
    EXPECT_NEAR (correlation.getCorrelation(), -1.0f, 1.0e-6f) << "nothing of before the reset is left";
}

} // namespace
