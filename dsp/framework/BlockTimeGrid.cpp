/*
 * Finds the block a time lies in by rounding down; the plain index call delegates to the one that
 * also gives the remainder.
 */
#include "dsp/framework/BlockTimeGrid.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace tulmar
{

int BlockTimeGrid::getBlockIndex (double timeInSamples) const
{
    double remainder = 0.0;
    return getBlockIndexAndRemainder (timeInSamples, remainder);
}

int BlockTimeGrid::getBlockIndexAndRemainder (double timeInSamples, double& remainder) const
{
    // With offset 100 and block length 50, time 90 gives index -1 and remainder 40.
    const double q = std::floor ((timeInSamples - offset) / blockLength);
    remainder = (timeInSamples - offset) - q * blockLength;

    // Range-checked as a double: converting an out-of-range or non-finite value is undefined.
    if (! (q >= static_cast<double> (INT_MIN) && q <= static_cast<double> (INT_MAX)))
        throw std::invalid_argument ("timeInSamples causes block index overflow");
    return static_cast<int> (q);
}

} // namespace tulmar
