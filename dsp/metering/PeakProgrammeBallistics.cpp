/*
 * Smooths a level once per block along two parallel paths: stage A gets the input directly, stage
 * B gets the same input through the hold, so stage A's result does not feed stage B. Call prepare
 * before process, since the gains start at zero; each stage's result is then read from its output.
 */
#include "dsp/metering/PeakProgrammeBallistics.h"

#include <algorithm>
#include <cmath>

namespace tulmar::Metering
{

namespace
{
/** ln (1 - 95 %): the share of a step still missing when a stage has settled. */
constexpr double settleLog = -2.99573227355399;
// Equals -120 dB as a linear level; clamping the output to it keeps a later logarithm finite.
constexpr float floorLevel = 1e-6f;
} // namespace

void PeakProgrammeBallistics::Stage::prepare (float blocksPerSecond) noexcept
{
    rate = blocksPerSecond;
    attackTimeInMs = 1.0f;
    releaseTimeInMs = 1000.0f;
    unusedSetting = 0.0f;
    settlePercentage = 95.0f;
    // At 100 blocks per second r is exp (-0.02996) = 0.9705, so 100 blocks scale a level by 0.05;
    // a is about 1e-13, so a single block practically completes a rise.
    const double a = std::exp (settleLog / (0.001 * (double) blocksPerSecond));
    const double r = std::exp (settleLog / (1.0 * (double) blocksPerSecond));
    attackGain = 1.0 - a;
    releaseGain = 1.0 - r;
    attackFeedback = a;
    releaseFactor = r;
    state = floorLevel;
    output = floorLevel;
}

void PeakProgrammeBallistics::Stage::process (float x) noexcept
{
    const float a = std::abs (x);
    if (a > state)
        state = (float) attackGain * a + state * (float) attackFeedback;
    else
        state = std::max (a, state * (float) releaseFactor);
    output = std::max (floorLevel, state);
}

void PeakProgrammeBallistics::Stage::reset() noexcept
{
    state = floorLevel;
    output = floorLevel;
}

void PeakProgrammeBallistics::Hold::prepare (float blocksPerSecond) noexcept
{
    initialValue = -120.0f;
    unusedSetting = 120.0f;
    lengthInBlocks = std::llround (2.0 * (double) blocksPerSecond);
    rate = blocksPerSecond;
}

float PeakProgrammeBallistics::Hold::process (float x) noexcept
{
    // An expired hold takes the new input even when it is lower. An equal input does not restart
    // the count.
    if (counter >= lengthInBlocks || x > heldValue)
    {
        heldValue = x;
        counter = 0;
        return x;
    }
    ++counter;
    return heldValue;
}

void PeakProgrammeBallistics::Hold::reset() noexcept
{
    counter = 0;
    heldValue = initialValue;
}

void PeakProgrammeBallistics::prepare (float blocksPerSecond) noexcept
{
    stageA.prepare (blocksPerSecond);
    hold.prepare (blocksPerSecond);
    stageB.prepare (blocksPerSecond);
}

void PeakProgrammeBallistics::process (float x) noexcept
{
    stageA.process (x);
    stageB.process (hold.process (x));
}

void PeakProgrammeBallistics::reset() noexcept
{
    stageA.reset();
    hold.reset();
    stageB.reset();
}

} // namespace tulmar::Metering
