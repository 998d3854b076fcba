#pragma once

#include "dsp/framework/InstructionSets.h"

#include <cstdint>
#include <vector>

namespace tulmar::Metering
{

/** The correlation of a left and a right channel over the newest half second: the sum of
    left x right divided by the square root of (sum of left²) x (sum of right²), between -1 and 1;
    0 while either channel is silent over the window.

    The three sums over the window are kept running: each block adds its own samples and
    subtracts those that leave the window, in 64-bit arithmetic. They are summed afresh over the
    whole window once a second, and whenever a sum fell below a thousandth of its largest value
    since the last fresh sum (a fade, or silence after a loud passage), where the rounding of the
    running sums could show.

    Not shared between threads: one thread at a time prepares, feeds and resets it. `process`
    never allocates. */
class LeftRightCorrelation
{
public:
    /** The window, in seconds. */
    static constexpr float windowLengthInSeconds = 0.5f;

    /** Sizes the window for `sampleRate` and blocks of up to `maxBlockSize` samples, and forgets
        the audio (the correlation reads 0). Allocates. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Forgets the audio: the correlation reads 0 until the next block. */
    void reset() noexcept;

    /** Adds one block of the two channels (each `numSamples` long) and updates the correlation.
        Does nothing before preparation or for an empty block. */
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** `process` with the sums of one set's arithmetic (for tests): every set gives the same
        sums to the bit. */
    void processWith (InstructionSet set, const float* left, const float* right, int numSamples) noexcept;

    /** The running sums over the window (for tests). */
    struct Sums
    {
        double leftRight, leftSquared, rightSquared;
    };
    Sums getSums() const noexcept { return { sumLeftRight, sumLeftSquared, sumRightSquared }; }

    /** The correlation after the latest block. */
    float getCorrelation() const noexcept { return correlation; }

    /** Samples in the window as prepared (0 before preparation). */
    int getWindowLength() const noexcept { return windowLengthInSamples; }

private:
    /** The newest samples of both channels, in two rings that share their indices. */
    struct Rings
    {
        std::vector<float> left, right;
        std::uint32_t capacity = 0;
        std::uint32_t writeIndex = 0; ///< where the next sample goes
        std::uint32_t numCached = 0;  ///< valid samples, at most `capacity`

        void clear() noexcept;
        void write (const float* l, const float* r, int numSamples) noexcept;
    };

    void accumulate (std::uint32_t leavingStart, std::uint32_t leavingLength, std::uint32_t enteringStart,
                     std::uint32_t enteringLength, bool inLanes) noexcept;
    void sumAfresh (std::uint32_t count) noexcept;

    Rings rings;
    float correlation = 0.0f;
    int windowLengthInSamples = 0;
    int exactSumIntervalInSamples = 1;

    double sumLeftRight = 0.0, sumLeftSquared = 0.0, sumRightSquared = 0.0;
    double largestLeftSquared = 0.0, largestRightSquared = 0.0; ///< since the last fresh sum
    std::uint32_t numSummed = 0;                                ///< samples in the running sums
    int samplesSinceExactSum = 0;
    bool sumsValid = false;                                     ///< false: the next block sums afresh
};

} // namespace tulmar::Metering
