#pragma once

// The process-wide table of single-precision vector operations. Every part of the library calls
// these entries (never an implementation directly), so one start-up decision switches the whole
// library between the portable set (plain loops, level 0) and the fast set (SIMD for this
// machine, level 10).
//
// Conventions of every entry: arrays are caller-owned 32-bit floats; counts are signed 32-bit and
// a count of 0 or less does nothing (exceptions noted below); in-place operations overwrite their
// first array; nothing checks its arguments, allocates (except tlmfVecAlloc), locks or throws
// (except tlmfVecAlloc). Entries may be called from any thread once tlmfVecInit has run.
//
// Both sets give the same results, bit for bit, for every elementwise entry (tlmfVecLog and the
// spectrum entries differ as noted below; the spectrum layouts differ by design). The reductions
// (tlmfVecDotProduct, tlmfVecMean, tlmfVecRms, tlmfVecStdDev) of the portable set sum in one
// single-precision accumulator in index order; the fast set sums in interleaved partial sums, so
// the two may differ in the last bits (the size of a rounding error of the sum).
//
// Entry by entry:
//   tlmfVecAlloc (count)              new uninitialised array of count floats (tlmfMalloc,
//                                     alignment 8 portable, 64 fast); std::bad_alloc on failure
//   tlmfVecFree (&array)              releases a non-null array, then nulls the pointer
//   tlmfVecZero (dst, n)              dst[i] = +0
//   tlmfVecMaxIndex (src, &max, &index, n)  starts at -1e37 / index 0 (also written for n <= 0),
//                                     takes strictly greater values only: first occurrence wins
//   tlmfVecMinIndex (src, &min, &index, n)  mirror image, starting at +1e37
//   tlmfVecMax (dst, src, n)          dst[i] = dst[i] > src[i] ? dst[i] : src[i]
//   tlmfVecStdDev (src, &out, n)      sample standard deviation, sqrt (sum (x - mean)^2 / (n - 1))
//   tlmfVecMean (src, &out, n)        sum / n (NaN for n == 0)
//   tlmfVecRms (src, &out, n)         sqrt (sum x^2 / n) (NaN for n == 0)
//   tlmfVecAdd / Sub / Mul / Div (dst, src, n)  dst[i] op= src[i]
//   tlmfVecAddScalar (dst, n, value)  dst[i] += value
//   tlmfVecScale (dst, n, factor)     dst[i] *= factor
//   tlmfVecMulAdd (dst, a, b, n)      dst[i] += a[i] * b[i]
//   tlmfVecAbs / Exp / Sqrt (dst, n)  in place
//   tlmfVecLog (dst, n, floor, replacement)  values below floor are replaced first (portable:
//                                     by replacement; fast: by floor itself), then logf in place
//   tlmfVecReplaceBelow / Above (dst, n, threshold, replacement)
//   tlmfVecDotProduct (a, b, &out, n) sum of a[i] * b[i]; 0 for n <= 0
//   tlmfVecWrapPhase (dst, src, n)    maps every angle into (-pi, pi]
//   tlmfVecSinCos (sinDst, cosDst, src, n)
//   tlmfSpecPhase (phase, packed, bins)  phase of bins 1 .. bins-1 (0 for a bin of two zeros);
//                                     phase[0] is pi in the portable set, atan2 (0, DC) in the fast
//   tlmfSpecMagnitude (mag, packed, bins)  |DC|, then the magnitudes of bins 1 .. bins-1
//   tlmfSpec*                         operations on a packed spectrum of a real transform of
//                                     length n (n/2 + 1 bins in n floats) in the set's layout:
//                                     portable interleaved (DC 0, Nyquist 1, bin k at 2k, 2k+1),
//                                     fast split (DC 0, Nyquist n/2, bin k at k, n/2 + k). Use
//                                     tlmfSpecRealIndex / tlmfSpecImagIndex to address bins.
//   tlmfFFTCreate / tlmfFFTDestroy    the set's real FFT; return an error code (ErrorCodes.h)

#include <atomic>
#include <cstdint>

#include "dsp/framework/Allocator.h"
#include "dsp/framework/ErrorCodes.h"

namespace tulmar
{

/** The real FFT interface; instances are created and destroyed only through the table. */
class CtlmfFFT_If;

/** One entry of the vector-operation table: a function pointer that can be replaced while other
    threads call it. Calling an entry costs one indirect call. */
template <typename Signature>
class VecEntry;

template <typename R, typename... Args>
class VecEntry<R (Args...)>
{
public:
    using Function = R (*) (Args...);

    constexpr VecEntry() noexcept = default;
    VecEntry (const VecEntry&) = delete;
    VecEntry& operator= (const VecEntry&) = delete;

    R operator() (Args... args) const { return function.load (std::memory_order_acquire) (args...); }

    /** The installed implementation, or null before the table is initialised. */
    Function get() const noexcept { return function.load (std::memory_order_acquire); }

    void install (Function f) noexcept { function.store (f, std::memory_order_release); }

private:
    std::atomic<Function> function { nullptr };
};

// Every entry of the table, once: X (name, signature).
#define TULMAR_VEC_OPERATION_ENTRIES(X)                                                              \
    X (tlmfVecAlloc, float* (std::int32_t count))                                                    \
    X (tlmfVecFree, void (float** array))                                                            \
    X (tlmfVecZero, void (float* dst, std::int32_t count))                                           \
    X (tlmfVecMaxIndex, void (const float* src, float* max, std::uint32_t* index, std::int32_t count)) \
    X (tlmfVecMinIndex, void (const float* src, float* min, std::uint32_t* index, std::int32_t count)) \
    X (tlmfVecMax, void (float* dst, const float* src, std::int32_t count))                          \
    X (tlmfVecStdDev, void (const float* src, float* out, std::int32_t count))                       \
    X (tlmfVecMean, void (const float* src, float* out, std::int32_t count))                         \
    X (tlmfVecRms, void (const float* src, float* out, std::int32_t count))                          \
    X (tlmfVecAdd, void (float* dst, const float* src, std::int32_t count))                          \
    X (tlmfVecAddScalar, void (float* dst, std::int32_t count, float value))                         \
    X (tlmfVecSub, void (float* dst, const float* src, std::int32_t count))                          \
    X (tlmfVecMul, void (float* dst, const float* src, std::int32_t count))                          \
    X (tlmfVecScale, void (float* dst, std::int32_t count, float factor))                            \
    X (tlmfVecDiv, void (float* dst, const float* src, std::int32_t count))                          \
    X (tlmfVecMulAdd, void (float* dst, const float* a, const float* b, std::int32_t count))         \
    X (tlmfVecAbs, void (float* dst, std::int32_t count))                                            \
    X (tlmfVecExp, void (float* dst, std::int32_t count))                                            \
    X (tlmfVecSqrt, void (float* dst, std::int32_t count))                                           \
    X (tlmfVecLog, void (float* dst, std::int32_t count, float floor, float replacement))            \
    X (tlmfVecReplaceBelow, void (float* dst, std::int32_t count, float threshold, float replacement)) \
    X (tlmfVecReplaceAbove, void (float* dst, std::int32_t count, float threshold, float replacement)) \
    X (tlmfVecDotProduct, void (const float* a, const float* b, float* out, std::int32_t count))     \
    X (tlmfSpecPack, void (float* packed, const float* re, const float* im, std::int32_t n))         \
    X (tlmfSpecUnpack, void (float* re, float* im, const float* packed, std::int32_t n))             \
    X (tlmfSpecAdd, void (float* dst, const float* src, std::int32_t bins))                          \
    X (tlmfSpecMul, void (float* dst, const float* src, std::int32_t bins))                          \
    X (tlmfSpecReserved, void())                                                                     \
    X (tlmfSpecPhase, void (float* phase, const float* packed, std::int32_t bins))                   \
    X (tlmfSpecMulAdd, void (float* dst, const float* a, const float* b, std::int32_t bins))         \
    X (tlmfSpecMagnitude, void (float* magnitude, const float* packed, std::int32_t bins))           \
    X (tlmfSpecConjugate, void (float* packed, std::int32_t n))                                      \
    X (tlmfVecWrapPhase, void (float* dst, const float* src, std::int32_t count))                    \
    X (tlmfVecSinCos, void (float* sinDst, float* cosDst, const float* src, std::int32_t count))     \
    X (tlmfFFTCreate, std::int32_t (CtlmfFFT_If** fft, std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType)) \
    X (tlmfFFTDestroy, std::int32_t (CtlmfFFT_If** fft))                                             \
    X (tlmfSpecRealIndex, std::int32_t (std::int32_t k))                                             \
    X (tlmfSpecImagIndex, std::int32_t (std::int32_t k, std::int32_t bins))

#define TULMAR_DECLARE_VEC_ENTRY(name, signature) extern VecEntry<signature> name;
TULMAR_VEC_OPERATION_ENTRIES (TULMAR_DECLARE_VEC_ENTRY)
#undef TULMAR_DECLARE_VEC_ENTRY

/** Installed levels. */
constexpr std::int32_t tlmfVecLevelPortable = 0;
constexpr std::int32_t tlmfVecLevelFast = 10;

/** Fills the table. The first call always installs: the portable set for level 0, else the fast
    set over it. Later calls change nothing for level -1 or a level at or above the installed one;
    a lower level reinstalls (0: the portable set, for good; 1..9: the portable set, then the fast
    set again). Returns the installed level. Safe to call from several threads at once (the first
    caller installs, the others wait for it); every unit of the library calls tlmfVecInit (-1)
    from its static initialiser. Switching sets while other threads call entries is not
    supported. */
std::int32_t tlmfVecInit (std::int32_t level);

} // namespace tulmar
