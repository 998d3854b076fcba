#pragma once

// The vector instruction sets of the measuring library, in one place: which of them this
// processor runs (the only place that asks the processor), and the primitives over which every
// vectorised kernel (vector operations, upsampler, dialogue FFT) is written once.
//
// No compiler flag raises the instruction set of the build: binaries run on any x86-64, and the
// wider kernels are compiled with a target attribute and chosen at run time. A file with kernels
// compiles them once per set (KernelsPerInstructionSet.inc):
//
//     #define TULMAR_KERNELS_FILE "dsp/framework/SomeKernels.inc" // written over V, width, load, add, ...
//     #include "dsp/framework/KernelsPerInstructionSet.inc"         // namespaces sse2, avx, avx512
//
// and calls the kernels of `tulmar::widestInstructionSet()`.

#include <cmath>
#include <cstdint>

// TULMAR_X86 is 1 where the x86 sets exist; -DTULMAR_X86=0 builds the portable kernels alone.
#ifndef TULMAR_X86
    #if defined(__x86_64__) || defined(__i386__)
        #define TULMAR_X86 1
    #else
        #define TULMAR_X86 0
    #endif
#endif
#if TULMAR_X86
    #include <immintrin.h>
#endif

namespace tulmar
{

/** Vector instruction sets, narrowest first. */
enum class InstructionSet
{
    portable, ///< plain loops, on every processor
    sse2,     ///< 4 floats wide, every x86-64 processor
    avx,      ///< 8 floats wide
    avx512    ///< 16 floats wide (AVX-512F)
};

/** The widest set that this processor runs and whose wide registers the operating system saves;
    read once. `portable` on processors other than x86. Any thread, also from a static
    initialiser (before the run-time library has read the processor's features). */
InstructionSet widestInstructionSet() noexcept;

/** Whether this processor runs `set`. Any thread. */
inline bool canRun (InstructionSet set) noexcept
{
    return static_cast<int> (set) <= static_cast<int> (widestInstructionSet());
}

/** The primitives of each set: the vector type `V`, its number of floats `width`, unaligned
    `load` and `store`, `add`, `sub`, `mul`, `maximum` (a > b ? a : b), `minimum` (a < b ? a : b),
    `absolute`, `splat`,
    `zero`, `allLess` (every lane of a below that of b) and `horizontalSum` (pairs, then pairs of pairs, ..., as a fixed tree). Each rounds
    like its scalar counterpart. */
namespace simd
{

#if TULMAR_X86

    #define TULMAR_SIMD_TARGET_SSE2
    #define TULMAR_SIMD_TARGET_AVX __attribute__ ((target ("avx")))
    #define TULMAR_SIMD_TARGET_AVX512 __attribute__ ((target ("avx512f")))

namespace sse2
{
using V = __m128;
constexpr std::int32_t width = 4;
inline V load (const float* p) { return _mm_loadu_ps (p); }
inline void store (float* p, V x) { _mm_storeu_ps (p, x); }
inline V add (V a, V b) { return _mm_add_ps (a, b); }
inline V sub (V a, V b) { return _mm_sub_ps (a, b); }
inline V mul (V a, V b) { return _mm_mul_ps (a, b); }
inline V maximum (V a, V b) { return _mm_max_ps (a, b); }
inline V minimum (V a, V b) { return _mm_min_ps (a, b); }
inline V absolute (V x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
inline V splat (float x) { return _mm_set1_ps (x); }
inline V zero() { return _mm_setzero_ps(); }
inline bool allLess (V a, V b) { return _mm_movemask_ps (_mm_cmplt_ps (a, b)) == 15; }
inline float horizontalSum (V x)
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, x);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace sse2

namespace avx
{
using V = __m256;
constexpr std::int32_t width = 8;
TULMAR_SIMD_TARGET_AVX inline V load (const float* p) { return _mm256_loadu_ps (p); }
TULMAR_SIMD_TARGET_AVX inline void store (float* p, V x) { _mm256_storeu_ps (p, x); }
TULMAR_SIMD_TARGET_AVX inline V add (V a, V b) { return _mm256_add_ps (a, b); }
TULMAR_SIMD_TARGET_AVX inline V sub (V a, V b) { return _mm256_sub_ps (a, b); }
TULMAR_SIMD_TARGET_AVX inline V mul (V a, V b) { return _mm256_mul_ps (a, b); }
TULMAR_SIMD_TARGET_AVX inline V maximum (V a, V b) { return _mm256_max_ps (a, b); }
TULMAR_SIMD_TARGET_AVX inline V minimum (V a, V b) { return _mm256_min_ps (a, b); }
TULMAR_SIMD_TARGET_AVX inline V absolute (V x) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
TULMAR_SIMD_TARGET_AVX inline V splat (float x) { return _mm256_set1_ps (x); }
TULMAR_SIMD_TARGET_AVX inline V zero() { return _mm256_setzero_ps(); }
TULMAR_SIMD_TARGET_AVX inline bool allLess (V a, V b) { return _mm256_movemask_ps (_mm256_cmp_ps (a, b, _CMP_LT_OQ)) == 0xff; }
TULMAR_SIMD_TARGET_AVX inline float horizontalSum (V x)
{
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, x);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}
} // namespace avx

namespace avx512
{
using V = __m512;
constexpr std::int32_t width = 16;
TULMAR_SIMD_TARGET_AVX512 inline V load (const float* p) { return _mm512_loadu_ps (p); }
TULMAR_SIMD_TARGET_AVX512 inline void store (float* p, V x) { _mm512_storeu_ps (p, x); }
TULMAR_SIMD_TARGET_AVX512 inline V add (V a, V b) { return _mm512_add_ps (a, b); }
TULMAR_SIMD_TARGET_AVX512 inline V sub (V a, V b) { return _mm512_sub_ps (a, b); }
TULMAR_SIMD_TARGET_AVX512 inline V mul (V a, V b) { return _mm512_mul_ps (a, b); }
// The masked form with every lane selected: the plain one trips a false warning in GCC 12.
TULMAR_SIMD_TARGET_AVX512 inline V maximum (V a, V b) { return _mm512_mask_max_ps (a, (__mmask16) 0xffff, a, b); }
TULMAR_SIMD_TARGET_AVX512 inline V minimum (V a, V b) { return _mm512_mask_min_ps (a, (__mmask16) 0xffff, a, b); }
TULMAR_SIMD_TARGET_AVX512 inline V absolute (V x)
{
    return _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (x), _mm512_set1_epi32 (0x7fffffff)));
}
TULMAR_SIMD_TARGET_AVX512 inline V splat (float x) { return _mm512_set1_ps (x); }
TULMAR_SIMD_TARGET_AVX512 inline V zero() { return _mm512_setzero_ps(); }
TULMAR_SIMD_TARGET_AVX512 inline bool allLess (V a, V b) { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ) == 0xffff; }
TULMAR_SIMD_TARGET_AVX512 inline float horizontalSum (V x)
{
    alignas (64) float lanes[16];
    _mm512_store_ps (lanes, x);
    float quarters[4];
    for (int q = 0; q < 4; ++q)
        quarters[q] = (lanes[4 * q] + lanes[4 * q + 1]) + (lanes[4 * q + 2] + lanes[4 * q + 3]);
    return (quarters[0] + quarters[1]) + (quarters[2] + quarters[3]);
}
} // namespace avx512

#else

    #define TULMAR_SIMD_TARGET_PORTABLE

/** Other processors: the same kernels over single floats. */
namespace portable
{
using V = float;
constexpr std::int32_t width = 1;
inline V load (const float* p) { return *p; }
inline void store (float* p, V x) { *p = x; }
inline V add (V a, V b) { return a + b; }
inline V sub (V a, V b) { return a - b; }
inline V mul (V a, V b) { return a * b; }
inline V maximum (V a, V b) { return a > b ? a : b; }
inline V minimum (V a, V b) { return a < b ? a : b; }
inline V absolute (V x) { return std::fabs (x); }
inline V splat (float x) { return x; }
inline V zero() { return 0.0f; }
inline bool allLess (V a, V b) { return a < b; }
inline float horizontalSum (V x) { return x; }
} // namespace portable

#endif

} // namespace simd
} // namespace tulmar
