// EBU Tech 3341 (loudness) and Tech 3342 (loudness range) minimum test signals, generated here,
// through the loudness meter with history with the gating sets of the built-in profiles.

#include "LoudnessMeterTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace orvala::test;
using tulmar::SurroundChannelLayout;
using tulmar::Metering::LoudnessMeterWithHistory;

// Brace order matters: level first, then duration.
struct Segment
{
    double levelDb;
    double seconds;
};

// Puts the same tones in both channels. A sine's mean square is half its squared peak, so two
// equal channels add up to the peak level and the expected loudness equals levelDb.
Channels stereoSequence (double rate, const std::vector<Segment>& segments)
{
    std::vector<std::pair<double, double>> pairs;
    for (const auto& s : segments)
        pairs.emplace_back (s.levelDb, s.seconds);
    return replicate (sineSequence (rate, pairs), 2);
}

/** Both meters of the loudness units over the same audio. */
struct UnitPair
{
    LoudnessMeterWithHistory momentary { "intergatedMomentary" };
    LoudnessMeterWithHistory shortTerm { "rangeShortterm" };

    // Prepares both meters before feeding them; each sees the complete audio, split into its own
    // blocks.
    UnitPair (double rate, const SurroundChannelLayout& layout, const Channels& audio)
    {
        momentary.prepare (loudnessParameters (rate, layout, momentarySet), true);
        shortTerm.prepare (loudnessParameters (rate, layout, shortTermSet), true);
        // Host blocks of varying size, as a host may deliver them.
        feed (momentary, audio, randomBlocks (4096, 11));
        feed (shortTerm, audio, randomBlocks (4096, 12));
    }
};

class LoudnessConformance : public testing::TestWithParam<double>
{
};

TEST_P (LoudnessConformance, Tech3341SteadyTonesIntegratedMomentaryAndShortTerm)
{
    const double rate = GetParam();
    for (const double level : { -23.0, -33.0 })
    {
        UnitPair meters (rate, SurroundChannelLayout::Stereo, stereoSequence (rate, { { level, 20.0 } }));
        EXPECT_NEAR (integratedLoudness (meters.momentary), level, 0.1) << level;
        EXPECT_NEAR (auxFloat (meters.momentary, LoudnessMeterWithHistory::getLatestLoudnessOutput()), level, 0.1) << level;
        EXPECT_NEAR (auxFloat (meters.shortTerm, LoudnessMeterWithHistory::getLatestLoudnessOutput()), level, 0.1) << level;
        // The maximum has to stay at the steady value too, which rules out an overshoot while the
        // window fills.
        EXPECT_NEAR (auxFloat (meters.shortTerm, LoudnessMeterWithHistory::getMaxLoudnessOutput()), level, 0.1) << level;
    }
}

TEST_P (LoudnessConformance, Tech3341GatedSequences)
{
    const double rate = GetParam();
    // In the first case the ungated mean is about -24.2, so a gate 10 LU lower drops the -36 tones
    // and -23 remains. In the second the -72 tones also fall below the absolute gate of -70. In
    // the third nothing is gated: 40 s at -26 and 20.1 s at -20 average to -23.0.
    const std::vector<std::vector<Segment>> cases {
        { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } },
        { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } },
        { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        LoudnessMeterWithHistory meter ("m");
        meter.prepare (loudnessParameters (rate, SurroundChannelLayout::Stereo, momentarySet), true);
        feed (meter, stereoSequence (rate, cases[i]), randomBlocks (2048, (unsigned int) i));
        EXPECT_NEAR (integratedLoudness (meter), -23.0, 0.1) << "case " << i;
    }
}

TEST_P (LoudnessConformance, Tech3341FivePointZero)
{
    const double rate = GetParam();
    Channels audio;
    // The surrounds count 1.41 times, so (2 * 10^-2.8 + 10^-2.4 + 2 * 1.41 * 10^-3) / 2 is about
    // 0.00499, or -23.0 dB.
    for (const double level : { -28.0, -28.0, -24.0, -30.0, -30.0 }) // L, R, C, Ls, Rs
        audio.push_back (sine (rate, 20.0, 1000.0, level));

    LoudnessMeterWithHistory meter ("m");
    meter.prepare (loudnessParameters (rate, SurroundChannelLayout::Surround_5_0, momentarySet), true);
    feed (meter, audio, randomBlocks (1024, 5));
    EXPECT_NEAR (integratedLoudness (meter), -23.0, 0.1);
}

TEST_P (LoudnessConformance, Tech3342LoudnessRange)
{
    const double rate = GetParam();
    struct Case { std::vector<Segment> segments; double range; };
    // The range is the distance between the levels that survive a gate 20 LU below the mean. In
    // the last case the mean is about -26.7, so -50 drops out and -35 to -20 leaves 15; in the
    // third the gate is near -43 and -40 stays in.
    const std::vector<Case> cases {
        { { { -20.0, 20.0 }, { -30.0, 20.0 } }, 10.0 },
        { { { -20.0, 20.0 }, { -15.0, 20.0 } }, 5.0 },
        { { { -40.0, 20.0 }, { -20.0, 20.0 } }, 20.0 },
        { { { -50.0, 20.0 }, { -35.0, 20.0 }, { -20.0, 20.0 }, { -35.0, 20.0 }, { -50.0, 20.0 } }, 15.0 },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        LoudnessMeterWithHistory meter ("m");
        meter.prepare (loudnessParameters (rate, SurroundChannelLayout::Stereo, shortTermSet), true);
        feed (meter, stereoSequence (rate, cases[i].segments), randomBlocks (4096, (unsigned int) i));
        EXPECT_NEAR (loudnessRangeWidth (meter), cases[i].range, 1.0) << "case " << i;
    }
}

// The cast gives names such as 48000Hz; the text of a double would contain a dot, which GoogleTest
// does not accept in a test name.
INSTANTIATE_TEST_SUITE_P (Rates, LoudnessConformance, testing::Values (48000.0, 44100.0),
                          [] (const testing::TestParamInfo<double>& info) { return std::to_string ((int) info.param) + "Hz"; });

} // namespace
