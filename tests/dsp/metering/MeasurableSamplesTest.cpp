/*
 * Checks that makeMeasurable() changes a block in place: NaN and infinities become 0 and count as
 * nonFinite, while finite samples beyond maxMagnitude are cut to the bound, keep their sign and
 * count as beyondRange.
 */
#include "dsp/metering/MeasurableSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tulmar::Metering::MeasurableSamples;

TEST (MeasurableSamples, SilencesNonFiniteSamplesAndLimitsHugeOnes)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float bound = MeasurableSamples::maxMagnitude;
    const float denormal = std::numeric_limits<float>::denorm_min();

    struct Case
    {
        float in, out;
        int nonFinite, beyondRange;
    };

    // The bound itself passes uncounted; nextafter() gives the very next float above it, the
    // smallest sample that must be limited. Tiny denormals stay as they are.
    for (const auto& c : { Case { 0.5f, 0.5f, 0, 0 }, Case { -1.0e3f, -1.0e3f, 0, 0 }, Case { denormal, denormal, 0, 0 },
                           Case { bound, bound, 0, 0 }, Case { -bound, -bound, 0, 0 },
                           Case { std::nextafter (bound, inf), bound, 0, 1 }, Case { -3.0e38f, -bound, 0, 1 },
                           Case { inf, 0.0f, 1, 0 }, Case { -inf, 0.0f, 1, 0 },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0.0f, 1, 0 } })
    {
        // Alone and in the middle of an ordinary block, whose other samples stay as they are.
        std::vector<float> block (37, 0.25f);
        block[17] = c.in;
        const auto counts = MeasurableSamples::makeMeasurable (block.data(), (int) block.size());
        EXPECT_EQ (block[17], c.out) << c.in;
        EXPECT_EQ (counts.nonFinite, c.nonFinite) << c.in;
        EXPECT_EQ (counts.beyondRange, c.beyondRange) << c.in;
        // With the tested sample put back to 0.25, one comparison covers its 36 neighbours.
        block[17] = 0.25f;
        EXPECT_EQ (block, std::vector<float> (37, 0.25f));
    }
}
