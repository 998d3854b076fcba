/*
 * Checks a block against the magnitude limit and, when the check fails, rewrites the offending
 * samples in place and counts them by kind.
 */
#include "dsp/metering/MeasurableSamples.h"

#include "dsp/framework/MagnitudeCheck.h"

#include <cmath>

namespace tulmar::Metering
{

bool MeasurableSamples::isMeasurable (const float* samples, int numSamples) noexcept
{
    return allWithinMagnitude (samples, numSamples, maxMagnitude);
}

MeasurableSamples::Counts MeasurableSamples::makeMeasurable (float* samples, int numSamples) noexcept
{
    // A first pass only looks; almost every block ends here.
    Counts counts;
    if (isMeasurable (samples, numSamples))
        return counts;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        // Must come before the range test: infinity would pass that test and be limited instead of
        // silenced, while NaN fails every comparison and would stay in the block.
        if (! std::isfinite (x))
        {
            samples[i] = 0.0f;
            ++counts.nonFinite;
        }
        else if (std::fabs (x) > maxMagnitude)
        {
            samples[i] = std::copysign (maxMagnitude, x);
            ++counts.beyondRange;
        }
    }
    return counts;
}

} // namespace tulmar::Metering
