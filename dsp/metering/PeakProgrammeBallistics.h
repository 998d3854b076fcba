#pragma once

#include <cstdint>

namespace tulmar::Metering
{

/** The ballistics of a peak-programme display, advanced once per block: a fast-attack, slow-release
    stage A, a hold of two seconds and a second stage B after the hold. As prepared, a rise settles
    to 95 % within 1 ms and a fall reaches 5 % of its level after 1 s. Not shared between threads:
    one thread at a time prepares, feeds and resets it; it never allocates. */
class PeakProgrammeBallistics
{
public:
    /** One ballistics stage. Arithmetic in 32-bit float; the coefficients are kept in 64 bits. */
    struct Stage
    {
        float rate = 0.0f;
        float attackTimeInMs = 1.0f;
        float releaseTimeInMs = 1000.0f;
        float unusedSetting = 0.0f;
        float settlePercentage = 95.0f;
        double attackGain = 0.0;
        double releaseGain = 0.0;
        double attackFeedback = 0.0;
        double releaseFactor = 0.0;
        float state = 1e-6f;
        float output = 1e-6f;

        void prepare (float blocksPerSecond) noexcept;
        void process (float x) noexcept;
        void reset() noexcept;
    };

    /** The hold between the two stages. */
    struct Hold
    {
        float initialValue = -120.0f;
        float unusedSetting = 120.0f;
        std::int64_t lengthInBlocks = 0;
        double rate = 0.0;
        std::int64_t counter = 0;
        float heldValue = 0.0f;

        void prepare (float blocksPerSecond) noexcept;
        /** Returns the held value while the hold lasts, else `x`. */
        float process (float x) noexcept;
        void reset() noexcept;
    };

    /** Sets both stages and the hold for `blocksPerSecond` blocks per second; keeps the hold's
        counter and held value. */
    void prepare (float blocksPerSecond) noexcept;

    /** Runs one block's input (a linear level) through stage A, the hold and stage B. */
    void process (float x) noexcept;

    /** States and outputs back to 1e-6, hold counter 0, held value its initial value. */
    void reset() noexcept;

    Stage stageA;
    Hold hold;
    Stage stageB;
};

} // namespace tulmar::Metering
