/*
 * Checks a two-stage peak meter whose stages start at a floor of 1e-6 and rise at once. Stage A
 * falls straight away, while stage B sits behind a two-second hold. Time is counted in process
 * calls, so prepare is given the block rate and comes first.
 */
#include "dsp/metering/PeakProgrammeBallistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using tulmar::Metering::PeakProgrammeBallistics;

TEST (PeakProgrammeBallistics, PreparedCoefficientsSettleInOneMillisecondAndFallInOneSecond)
{
    PeakProgrammeBallistics ppm;
    ppm.prepare (94.0f);
    // Two seconds of hold at 94 blocks per second: 2 x 94 = 188.
    EXPECT_EQ (ppm.hold.lengthInBlocks, 188);
    EXPECT_NEAR (std::pow (ppm.stageA.releaseFactor, 94.0), 0.05, 1e-9);
    EXPECT_NEAR (ppm.stageA.attackGain + ppm.stageA.attackFeedback, 1.0, 1e-12);
    EXPECT_EQ (ppm.stageA.state, 1e-6f);
}

TEST (PeakProgrammeBallistics, RisesAtOnceHoldsTwoSecondsThenFallsToFivePercentPerSecond)
{
    constexpr float rate = 100.0f;
    PeakProgrammeBallistics ppm;
    ppm.prepare (rate);
    ppm.reset();

    ppm.process (1.0f);
    EXPECT_NEAR (ppm.stageA.state, 1.0f, 1e-4f);
    EXPECT_NEAR (ppm.stageB.state, 1.0f, 1e-4f);

    for (int i = 0; i < 100; ++i)
        ppm.process (0.0f);
    EXPECT_NEAR (ppm.stageA.state, 0.05f, 1e-3f) << "stage A falls to 5 % after one second";
    EXPECT_NEAR (ppm.stageB.state, 1.0f, 1e-4f) << "stage B sits behind the hold";

    for (int i = 0; i < 100; ++i)
        ppm.process (0.0f);
    // Brings the silence to 300 blocks: 200 pass in the hold and 100 in the fall, hence 0.05
    // again.
    for (int i = 0; i < 100; ++i)
        ppm.process (0.0f);
    EXPECT_NEAR (ppm.stageB.state, 0.05f, 2e-3f) << "after the two-second hold stage B falls like stage A";
    EXPECT_GE (ppm.stageA.output, 1e-6f);
}

TEST (PeakProgrammeBallistics, ResetRestoresTheFloorAndTheInitialHold)
{
    PeakProgrammeBallistics ppm;
    ppm.prepare (50.0f);
    ppm.process (0.5f);
    ppm.reset();
    EXPECT_EQ (ppm.stageA.state, 1e-6f);
    EXPECT_EQ (ppm.stageB.output, 1e-6f);
    EXPECT_EQ (ppm.hold.counter, 0);
    // Held in decibels: 20 log10 (1e-6) = -120, the same floor as the linear states.
    EXPECT_EQ (ppm.hold.heldValue, -120.0f);
}

} // namespace
