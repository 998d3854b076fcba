// The fast set of the vector-operation table on this platform: SIMD kernels for the operations
// on the meters' hot paths (16-wide AVX-512 or 8-wide AVX when the processor has it, chosen at
// run time, else 4-wide SSE2), the portable loops everywhere else, and the split packed-spectrum
// layout. The sets and their primitives are those of InstructionSets.h.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/framework/CtlmfFFT_If.h"
#include "dsp/framework/InstructionSets.h"
#include "dsp/framework/VectorOperationSets.h"

namespace tulmar
{
namespace
{
#define TULMAR_KERNELS_FILE "dsp/framework/VectorKernels.inc"
#include "dsp/framework/KernelsPerInstructionSet.inc"

#if !TULMAR_X86
// Other processors: the same kernels over single floats stand in for the narrowest set.
namespace sse2 = portable;
#endif

/** Arrays start on a cache line, so that the widest vectors never straddle two lines. */
float* alloc (std::int32_t count)
{
    return static_cast<float*> (tlmfMalloc ((std::uint64_t) (std::int64_t) count * sizeof (float), 64));
}

void logarithm (float* dst, std::int32_t count, float floor, float)
{
    for (std::int32_t i = 0; i < count; ++i)
        dst[i] = std::log (dst[i] < floor ? floor : dst[i]);
}

// Split packed spectrum of a transform of length n = 2 * bins: DC at 0, Nyquist at bins, bin k
// at k (re) and bins + k (im).

void specPack (float* packed, const float* re, const float* im, std::int32_t n)
{
    const std::int32_t half = n / 2;
    std::memcpy (packed, re, (std::size_t) (half + 1) * sizeof (float));
    if (half > 1)
        std::memcpy (packed + half + 1, im, (std::size_t) (half - 1) * sizeof (float));
}

void specUnpack (float* re, float* im, const float* packed, std::int32_t n)
{
    const std::int32_t half = n / 2;
    std::memcpy (re, packed, (std::size_t) (half + 1) * sizeof (float));
    if (half > 1)
        std::memcpy (im, packed + half + 1, (std::size_t) (half - 1) * sizeof (float));
}

void specMul (float* dst, const float* src, std::int32_t bins)
{
    if (bins <= 0)
        return;
    dst[0] *= src[0];
    dst[bins] *= src[bins];
    for (std::int32_t k = 1; k < bins; ++k)
    {
        const float ar = dst[k], ai = dst[bins + k];
        const float br = src[k], bi = src[bins + k];
        dst[k] = ar * br - ai * bi;
        dst[bins + k] = ar * bi + ai * br;
    }
}

void specMulAdd (float* dst, const float* a, const float* b, std::int32_t bins)
{
    if (bins <= 0)
        return;
    dst[0] += a[0] * b[0];
    dst[bins] += a[bins] * b[bins];
    for (std::int32_t k = 1; k < bins; ++k)
    {
        const float ar = a[k], ai = a[bins + k];
        const float br = b[k], bi = b[bins + k];
        dst[k] += ar * br - ai * bi;
        dst[bins + k] += ar * bi + ai * br;
    }
}

float phaseOf (float re, float im)
{
    return re == 0.0f && im == 0.0f ? 0.0f : std::atan2 (im, re);
}

void specPhase (float* phase, const float* packed, std::int32_t bins)
{
    if (bins <= 0)
        return;
    phase[0] = phaseOf (packed[0], 0.0f); // DC as a complex number without imaginary part
    for (std::int32_t k = 1; k < bins; ++k)
        phase[k] = phaseOf (packed[k], packed[bins + k]);
}

void specMagnitude (float* magnitude, const float* packed, std::int32_t bins)
{
    if (bins <= 0)
        return;
    magnitude[0] = std::fabs (packed[0]);
    for (std::int32_t k = 1; k < bins; ++k)
    {
        const float re = packed[k], im = packed[bins + k];
        magnitude[k] = std::sqrt (re * re + im * im);
    }
}

std::int32_t realIndex (std::int32_t k)
{
    return k;
}

std::int32_t imagIndex (std::int32_t k, std::int32_t bins)
{
    return k + bins;
}

/** The fast set's own entries over the portable ones; the SIMD kernels go on top. */
VecOperationSet fastSetWithoutKernels()
{
    VecOperationSet set = tlmfVecPortableSet();
    set.tlmfVecAlloc = alloc;
    set.tlmfVecLog = logarithm;
    set.tlmfSpecPack = specPack;
    set.tlmfSpecUnpack = specUnpack;
    set.tlmfSpecMul = specMul;
    set.tlmfSpecMulAdd = specMulAdd;
    set.tlmfSpecPhase = specPhase;
    set.tlmfSpecMagnitude = specMagnitude;
    set.tlmfSpecRealIndex = realIndex;
    set.tlmfSpecImagIndex = imagIndex;
    set.tlmfFFTCreate = tlmfFFTCreateFast;
    set.tlmfFFTDestroy = tlmfFFTDestroyFast;
    return set;
}
} // namespace

const VecOperationSet& tlmfVecFastSetSse2()
{
    static const VecOperationSet set = sse2::withKernels (fastSetWithoutKernels());
    return set;
}

const VecOperationSet* tlmfVecFastSetAvx()
{
#if TULMAR_X86
    static const VecOperationSet set = avx::withKernels (fastSetWithoutKernels());
    return canRun (InstructionSet::avx) ? &set : nullptr;
#else
    return nullptr;
#endif
}

const VecOperationSet* tlmfVecFastSetAvx512()
{
#if TULMAR_X86
    static const VecOperationSet set = avx512::withKernels (fastSetWithoutKernels());
    return canRun (InstructionSet::avx512) ? &set : nullptr;
#else
    return nullptr;
#endif
}

const VecOperationSet& tlmfVecFastSet()
{
    if (const VecOperationSet* widest = tlmfVecFastSetAvx512())
        return *widest;
    if (const VecOperationSet* wide = tlmfVecFastSetAvx())
        return *wide;
    return tlmfVecFastSetSse2();
}

} // namespace tulmar
