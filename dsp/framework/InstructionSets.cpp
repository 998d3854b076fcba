#include "dsp/framework/InstructionSets.h"

namespace tulmar
{

InstructionSet widestInstructionSet() noexcept
{
    // The checks include the operating system's saving of the wide registers.
    static const InstructionSet widest = []
    {
#if TULMAR_X86
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx512f"))
            return InstructionSet::avx512;
        if (__builtin_cpu_supports ("avx"))
            return InstructionSet::avx;
        return InstructionSet::sse2;
#else
        return InstructionSet::portable;
#endif
    }();
    return widest;
}

} // namespace tulmar
