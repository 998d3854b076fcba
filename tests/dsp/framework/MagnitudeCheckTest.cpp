/*
 * Checks that one sample beyond a magnitude limit is found at every position of a block, with each
 * instruction set, and that blocks without one pass.
 */
#include "dsp/framework/MagnitudeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tulmar::InstructionSet;

TEST (MagnitudeCheck, EverySetFindsTheSampleBeyondTheLimitWhereverItLies)
{
    constexpr float limit = 1.0e15f;
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float sample;
        bool within;
    };
    // The limit itself is allowed and the next float above it is not. NaN must count as beyond the
    // limit, although comparing it with > gives false.
    const Case cases[] = { { limit, true }, { -limit, true }, { -0.0f, true }, { std::numeric_limits<float>::denorm_min(), true },
                           { std::nextafter (limit, inf), false }, { -std::numeric_limits<float>::max(), false },
                           { inf, false }, { -inf, false }, { std::numeric_limits<float>::quiet_NaN(), false },
                           { -std::numeric_limits<float>::quiet_NaN(), false } };

    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx, InstructionSet::avx512 })
        for (const int length : { 1, 15, 16, 17, 31, 32, 33, 48, 100 })
            for (const auto& c : cases)
                for (int at = 0; at < length; ++at)
                {
                    // Ordinary samples around the odd one, in the lanes and the tail of every set.
                    std::vector<float> block ((std::size_t) length, -0.5f);
                    // At length 17, index 16 is the sample left over after one step of 16 floats;
                    // a path that skipped its tail would miss it there.
                    block[(std::size_t) at] = c.sample;
                    EXPECT_EQ (tulmar::allWithinMagnitudeWith (set, block.data(), length, limit), c.within)
                        << "set " << (int) set << ", length " << length << ", sample " << c.sample << " at " << at;
                }

    // An empty block passes even with a limit of 0, and its pointer may be null.
    EXPECT_TRUE (tulmar::allWithinMagnitude (nullptr, 0, 0.0f));
    const std::vector<float> quiet (40, 0.25f);
    EXPECT_TRUE (tulmar::allWithinMagnitude (quiet.data(), 40, 0.25f));
    EXPECT_FALSE (tulmar::allWithinMagnitude (quiet.data(), 40, 0.2f));
}
