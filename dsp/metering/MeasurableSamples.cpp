#include "dsp/metering/MeasurableSamples.h"

#include <cmath>

namespace tulmar::Metering
{

MeasurableSamples::Counts MeasurableSamples::makeMeasurable (float* samples, int numSamples) noexcept
{
    // A first pass only looks (NaN fails the comparison too); almost every block ends here.
    bool clean = true;
    for (int i = 0; i < numSamples; ++i)
        clean &= std::fabs (samples[i]) <= maxMagnitude;

    Counts counts;
    if (clean)
        return counts;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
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
