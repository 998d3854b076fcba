#pragma once

#include <cstdint>
#include <cstring>

namespace tulmar
{

/** Whether every one of `numSamples` samples is finite and at most `limit` in magnitude (`limit`
    finite and not negative). Looks at the bits, which is exact and runs several samples per
    instruction: the bits of a magnitude order like the magnitude, and every NaN and both
    infinities lie above every finite value. */
inline bool allWithinMagnitude (const float* samples, int numSamples, float limit) noexcept
{
    // With the sign bit cleared both sides are non-negative, so a signed comparison (which the
    // SSE2 integer instructions have) orders them as well.
    std::int32_t limitBits;
    std::memcpy (&limitBits, &limit, sizeof (limitBits));
    std::int32_t beyond = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        beyond |= (std::int32_t) ((bits & 0x7fffffff) > limitBits);
    }
    return beyond == 0;
}

} // namespace tulmar
