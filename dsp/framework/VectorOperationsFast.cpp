// The fast set of the vector-operation table on this platform: SIMD kernels for the operations
// on the meters' hot paths (16-wide AVX-512 or 8-wide AVX when the processor has it, chosen at
// run time, else 4-wide SSE2), the portable loops everywhere else, and the split packed-spectrum
// layout.
// No compiler flag raises the instruction set of the build: binaries run on any x86-64.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/framework/CtlmfFFT_If.h"
#include "dsp/framework/VectorOperationSets.h"

#if defined(__x86_64__) || defined(__i386__)
    #include <immintrin.h>
    #define TULMAR_VEC_X86 1
#endif

namespace tulmar
{
namespace
{
#if TULMAR_VEC_X86

namespace sse2
{
    #define TULMAR_SIMD_TARGET
using V = __m128;
constexpr std::int32_t width = 4;
inline V load (const float* p) { return _mm_loadu_ps (p); }
inline void store (float* p, V x) { _mm_storeu_ps (p, x); }
inline V add (V a, V b) { return _mm_add_ps (a, b); }
inline V sub (V a, V b) { return _mm_sub_ps (a, b); }
inline V mul (V a, V b) { return _mm_mul_ps (a, b); }
inline V maximum (V a, V b) { return _mm_max_ps (a, b); } // a > b ? a : b, as the scalar loop
inline V absolute (V x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
inline V splat (float x) { return _mm_set1_ps (x); }
inline V zero() { return _mm_setzero_ps(); }
inline float horizontalSum (V x)
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, x);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
    #include "dsp/framework/VectorKernels.inc"
    #undef TULMAR_SIMD_TARGET
} // namespace sse2

namespace avx
{
    #define TULMAR_SIMD_TARGET __attribute__ ((target ("avx")))
using V = __m256;
constexpr std::int32_t width = 8;
TULMAR_SIMD_TARGET inline V load (const float* p) { return _mm256_loadu_ps (p); }
TULMAR_SIMD_TARGET inline void store (float* p, V x) { _mm256_storeu_ps (p, x); }
TULMAR_SIMD_TARGET inline V add (V a, V b) { return _mm256_add_ps (a, b); }
TULMAR_SIMD_TARGET inline V sub (V a, V b) { return _mm256_sub_ps (a, b); }
TULMAR_SIMD_TARGET inline V mul (V a, V b) { return _mm256_mul_ps (a, b); }
TULMAR_SIMD_TARGET inline V maximum (V a, V b) { return _mm256_max_ps (a, b); }
TULMAR_SIMD_TARGET inline V absolute (V x) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
TULMAR_SIMD_TARGET inline V splat (float x) { return _mm256_set1_ps (x); }
TULMAR_SIMD_TARGET inline V zero() { return _mm256_setzero_ps(); }
TULMAR_SIMD_TARGET inline float horizontalSum (V x)
{
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, x);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}
    #include "dsp/framework/VectorKernels.inc"
    #undef TULMAR_SIMD_TARGET
} // namespace avx

namespace avx512
{
    #define TULMAR_SIMD_TARGET __attribute__ ((target ("avx512f")))
using V = __m512;
constexpr std::int32_t width = 16;
TULMAR_SIMD_TARGET inline V load (const float* p) { return _mm512_loadu_ps (p); }
TULMAR_SIMD_TARGET inline void store (float* p, V x) { _mm512_storeu_ps (p, x); }
TULMAR_SIMD_TARGET inline V add (V a, V b) { return _mm512_add_ps (a, b); }
TULMAR_SIMD_TARGET inline V sub (V a, V b) { return _mm512_sub_ps (a, b); }
TULMAR_SIMD_TARGET inline V mul (V a, V b) { return _mm512_mul_ps (a, b); }
// The masked form with every lane selected: the plain one trips a false warning in GCC 12.
TULMAR_SIMD_TARGET inline V maximum (V a, V b) { return _mm512_mask_max_ps (a, (__mmask16) 0xffff, a, b); }
TULMAR_SIMD_TARGET inline V absolute (V x)
{
    return _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (x), _mm512_set1_epi32 (0x7fffffff)));
}
TULMAR_SIMD_TARGET inline V splat (float x) { return _mm512_set1_ps (x); }
TULMAR_SIMD_TARGET inline V zero() { return _mm512_setzero_ps(); }
TULMAR_SIMD_TARGET inline float horizontalSum (V x)
{
    alignas (64) float lanes[16];
    _mm512_store_ps (lanes, x);
    float quarters[4];
    for (int q = 0; q < 4; ++q)
        quarters[q] = (lanes[4 * q] + lanes[4 * q + 1]) + (lanes[4 * q + 2] + lanes[4 * q + 3]);
    return (quarters[0] + quarters[1]) + (quarters[2] + quarters[3]);
}
    #include "dsp/framework/VectorKernels.inc"
    #undef TULMAR_SIMD_TARGET
} // namespace avx512

// Both check that the operating system saves the wide registers as well. They may run from a
// static initialiser, before the run-time library has read the processor's features.
bool processorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}

bool processorHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") != 0;
}

#else

// Other processors: the same kernels over single floats.
namespace sse2
{
    #define TULMAR_SIMD_TARGET
using V = float;
constexpr std::int32_t width = 1;
inline V load (const float* p) { return *p; }
inline void store (float* p, V x) { *p = x; }
inline V add (V a, V b) { return a + b; }
inline V sub (V a, V b) { return a - b; }
inline V mul (V a, V b) { return a * b; }
inline V maximum (V a, V b) { return a > b ? a : b; }
inline V absolute (V x) { return std::fabs (x); }
inline V splat (float x) { return x; }
inline V zero() { return 0.0f; }
inline float horizontalSum (V x) { return x; }
    #include "dsp/framework/VectorKernels.inc"
    #undef TULMAR_SIMD_TARGET
} // namespace sse2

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
#if TULMAR_VEC_X86
    static const VecOperationSet set = avx::withKernels (fastSetWithoutKernels());
    static const bool available = processorHasAvx();
    return available ? &set : nullptr;
#else
    return nullptr;
#endif
}

const VecOperationSet* tlmfVecFastSetAvx512()
{
#if TULMAR_VEC_X86
    static const VecOperationSet set = avx512::withKernels (fastSetWithoutKernels());
    static const bool available = processorHasAvx512();
    return available ? &set : nullptr;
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
