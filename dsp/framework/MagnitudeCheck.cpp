#include "dsp/framework/MagnitudeCheck.h"

#include <cstdint>
#include <cstring>

namespace tulmar
{
namespace
{
    /** Looks at the bits, which is exact: with the sign bit cleared the bits of a magnitude order
        like the magnitude, and every NaN and both infinities lie above every finite value. */
    bool portableAllWithinMagnitude (const float* samples, int numSamples, float limit) noexcept
    {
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

    #define TULMAR_KERNELS_FILE "dsp/framework/MagnitudeKernels.inc"
    #include "dsp/framework/KernelsPerInstructionSet.inc"
} // namespace

bool allWithinMagnitudeWith (InstructionSet set, const float* samples, int numSamples, float limit) noexcept
{
#if TULMAR_X86
    if (canRun (set))
    {
        switch (set)
        {
            case InstructionSet::avx512: return avx512::allWithinMagnitudeKernel (samples, numSamples, limit);
            case InstructionSet::avx: return avx::allWithinMagnitudeKernel (samples, numSamples, limit);
            case InstructionSet::sse2: return sse2::allWithinMagnitudeKernel (samples, numSamples, limit);
            case InstructionSet::portable: break;
        }
    }
    return portableAllWithinMagnitude (samples, numSamples, limit);
#else
    (void) set;
    return portable::allWithinMagnitudeKernel (samples, numSamples, limit);
#endif
}

bool allWithinMagnitude (const float* samples, int numSamples, float limit) noexcept
{
    static const InstructionSet widest = widestInstructionSet();
    return allWithinMagnitudeWith (widest, samples, numSamples, limit);
}

} // namespace tulmar
