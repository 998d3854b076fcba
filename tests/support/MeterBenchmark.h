#pragma once

// Pieces the meter benchmarks share (standard C++ and the measuring library only): stereo pink
// noise cycled over any duration, a meter driven block by block as a measuring unit drives it,
// and reading an aux output that may not be available yet.

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/Keys.h"
#include "dsp/framework/MultiChannel.h"
#include "support/Signals.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace orvala::test
{

/** A few seconds of stereo pink noise (seeds 1 and 2) that a benchmark cycles over any duration.
    The channels hold the cycle and `extraSamples` beyond it: at least one block, unless the block
    length divides the cycle, so that a block never wraps. */
struct CycledStereoSignal
{
    CycledStereoSignal (std::size_t cycleLength, std::size_t extraSamples, double rmsDbfs)
        : left (pinkNoise (cycleLength + extraSamples, rmsDbfs, 1)),
          right (pinkNoise (cycleLength + extraSamples, rmsDbfs, 2)),
          cycle (cycleLength)
    {
    }

    /** `numSamples` samples from the time line position `position` (cycled), as a view under `layout`. */
    tulmar::MultiChannel<Vector<float>> blockAt (const tulmar::MultiChannelLayout& layout, long long position, int numSamples)
    {
        const auto offset = (std::size_t) (position % (long long) cycle);
        float* channels[] = { left.data() + offset, right.data() + offset };
        tulmar::MultiChannel<Vector<float>> block;
        block.referTo (layout, numSamples, channels, false);
        return block;
    }

    std::vector<float> left, right;
    std::size_t cycle;
};

/** Seconds of the steady clock since `start`. */
inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The meter's aux output `output` when it can give it now, else `fallback`. */
template <typename Meter, typename T>
T auxOutputOr (Meter& meter, const tulmar::Parameter<T>& output, T fallback)
{
    return meter.checkAuxOutput (output).isOk() ? tulmar::any_cast<T> (meter.getAuxOutput (output.getKey())) : fallback;
}

/** Feeds `meter` (with no output) `totalSamples` of `signal` in blocks of `blockSize`, each after
    setting "startTimeOfNextInputInSamples" to its time line position, and calls `afterBlock()`
    after each block. Returns the seconds it took. */
template <typename Meter, typename AfterBlock>
double timeOnTimeLine (Meter& meter, CycledStereoSignal& signal, long long totalSamples, int blockSize, AfterBlock afterBlock)
{
    const auto& layout = meter.getInputSpecification().getChannelLayout();
    tulmar::NoInputOrOutput_t none;
    const auto start = std::chrono::steady_clock::now();

    for (long long position = 0; position < totalSamples; position += blockSize)
    {
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, tulmar::any (position));
        meter.processOrThrow (signal.blockAt (layout, position, blockSize), none);
        afterBlock();
    }

    return secondsSince (start);
}

} // namespace orvala::test
