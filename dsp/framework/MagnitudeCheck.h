#pragma once

#include "dsp/framework/InstructionSets.h"

namespace tulmar
{

/** Whether every one of `numSamples` samples is finite and at most `limit` in magnitude (`limit`
    finite and not negative). Exact, with the vector kernels of the widest instruction set this
    processor has; any thread, no allocation. */
bool allWithinMagnitude (const float* samples, int numSamples, float limit) noexcept;

/** `allWithinMagnitude` with the kernels of `set` (a set this processor lacks takes the portable
    loop); every set gives the same answer. For tests and benchmarks. */
bool allWithinMagnitudeWith (InstructionSet set, const float* samples, int numSamples, float limit) noexcept;

} // namespace tulmar
