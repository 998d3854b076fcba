#include "dsp/metering/DialogueClassifierFeatures.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <cmath>
#include <cstring>

namespace tulmar::Metering::DialogueClassifierFeatures
{
namespace
{

// Rotation per step of the twiddle factor for each span s = 4, 8, ..., 1024:
// cos (2 pi / s) and -sin (2 pi / s) in single precision.
struct Rotation
{
    float cosine, sine;
};

constexpr Rotation rotations[] = {
    { 0.0f, -1.0f },                        // s = 4
    { 0.707106769f, -0.707106769f },        // 8
    { 0.923879504f, -0.382683426f },        // 16
    { 0.980785251f, -0.195090324f },        // 32
    { 0.99518472f, -0.0980171412f },        // 64
    { 0.99879545f, -0.0490676761f },        // 128
    { 0.999698818f, -0.024541229f },        // 256
    { 0.999924719f, -0.0122715384f },       // 512
    { 0.999981165f, -0.00613588467f },      // 1024
};

constexpr int maxFftSize = 1024;
constexpr int maxLog2FftSize = 10;

// What the transform looks up instead of working out on every call. The twiddle factors of every
// span s = 4, 8, ..., 1024: factor t < s / 2 comes from the rotation recurrence w(0) = 1,
// w(t + 1) = w(t) x rotation, stepped in single precision with exactly the operations the
// transform has always used, so the table holds the very floats the recurrence gave inside the
// loop. And the bit-reversal permutation of every size, as swaps (i, j), i < j, and as a table.
struct FftTables
{
    float twiddleRe[maxFftSize - 2];    // span s from index s / 2 - 2
    float twiddleIm[maxFftSize - 2];
    std::uint16_t swaps[2 * maxFftSize];
    int swapStart[maxLog2FftSize + 2];    // first swap of each log2 size, in array elements
    std::uint16_t reversed[2 * maxFftSize];    // i < 2^b with its b bits reversed at 2^b + i

    FftTables()
    {
        for (int span = 4, stage = 0; span <= maxFftSize; span *= 2, ++stage)
        {
            const Rotation rotation = rotations[stage];
            float* const outRe = twiddleRe + span / 2 - 2;
            float* const outIm = twiddleIm + span / 2 - 2;
            float wr = 1.0f, wi = 0.0f;
            for (int t = 0; t < span / 2; ++t)
            {
                outRe[t] = wr;
                outIm[t] = wi;
                const float nextWr = wr * rotation.cosine - wi * rotation.sine;
                wi = wr * rotation.sine + wi * rotation.cosine;
                wr = nextWr;
            }
        }

        int count = 0;
        for (int log2n = 0; log2n <= maxLog2FftSize; ++log2n)
        {
            swapStart[log2n] = count;
            for (int i = 0; i < (1 << log2n); ++i)
            {
                int j = 0;
                for (int bit = 0; bit < log2n; ++bit)
                    j |= ((i >> bit) & 1) << (log2n - 1 - bit);
                reversed[(1 << log2n) + i] = (std::uint16_t) j;
                if (i < j)
                {
                    swaps[count++] = (std::uint16_t) i;
                    swaps[count++] = (std::uint16_t) j;
                }
            }
        }
        swapStart[maxLog2FftSize + 1] = count;
    }

    const float* spanRe (int span) const { return twiddleRe + span / 2 - 2; }
    const float* spanIm (int span) const { return twiddleIm + span / 2 - 2; }
};

const FftTables fftTables;

void bitReverse (float* re, float* im, int log2n)
{
    const std::uint16_t* pair = fftTables.swaps + fftTables.swapStart[log2n];
    const std::uint16_t* const end = fftTables.swaps + fftTables.swapStart[log2n + 1];
    for (; pair != end; pair += 2)
    {
        const int i = pair[0], j = pair[1];
        const float tr = re[i], ti = im[i];
        re[i] = re[j];
        im[i] = im[j];
        re[j] = tr;
        im[j] = ti;
    }
}

// The transforms of each instruction set. Every variant does, for every element, the operations
// of the one-element loops of the plain one in the same order; they differ only in how many
// butterflies of a block run side by side (the butterflies of a stage touch disjoint elements)
// and where the elements wait between stages.

namespace plain
{
// One stage: in each block of `span`, the sums stay in the first half and the differences,
// turned by the span's twiddle factors, go to the second.
void butterflies (float* re, float* im, int n, int span)
{
    const int half = span / 2;
    const float* const wRe = fftTables.spanRe (span);
    const float* const wIm = fftTables.spanIm (span);
    for (int block = 0; block < n; block += span)
    {
        float* const aRe = re + block;
        float* const aIm = im + block;
        float* const bRe = aRe + half;
        float* const bIm = aIm + half;
        for (int t = 0; t < half; ++t)
        {
            const float ar = aRe[t] - bRe[t];
            const float ai = aIm[t] - bIm[t];
            aRe[t] = aRe[t] + bRe[t];
            aIm[t] = aIm[t] + bIm[t];
            bRe[t] = ar * wRe[t] - ai * wIm[t];
            bIm[t] = ar * wIm[t] + ai * wRe[t];
        }
    }
}

// The last stage, span 2, has no twiddle factor.
void pairs (float* re, float* im, int n)
{
    for (int j = 0; j < n; j += 2)
    {
        const float ar = re[j], ai = im[j];
        re[j] = ar + re[j + 1];
        im[j] = ai + im[j + 1];
        re[j + 1] = ar - re[j + 1];
        im[j + 1] = ai - im[j + 1];
    }
}

void transform (float* re, float* im, int n, int log2n)
{
    for (int span = n; span >= 4; span >>= 1)
        butterflies (re, im, n, span);
    pairs (re, im, n);
    bitReverse (re, im, log2n);
}
} // namespace plain

#if TULMAR_X86

namespace sse2
{
using namespace simd::sse2;
    #define TULMAR_SIMD_TARGET TULMAR_SIMD_TARGET_SSE2
    #include "dsp/metering/FftButterflies.inc"
    #undef TULMAR_SIMD_TARGET

// The results of the last two stages for a group of eight elements: elements 0..3 in the low
// vectors, 4..7 in the high ones.
struct GroupOfEight
{
    __m128 lowRe, highRe, lowIm, highIm;
};

// The stage of span 4 of the group of eight at re, im (two neighbouring blocks of four), as the
// pairs of the stage of span 2: their first elements in p, their second ones in q.
struct PairsOfEight
{
    __m128 pr, qr, pi, qi;
};

inline PairsOfEight spanFourStage (const float* re, const float* im)
{
    const float* const w4Re = fftTables.spanRe (4);
    const float* const w4Im = fftTables.spanIm (4);
    const __m128 wr = _mm_setr_ps (w4Re[0], w4Re[1], w4Re[0], w4Re[1]);
    const __m128 wi = _mm_setr_ps (w4Im[0], w4Im[1], w4Im[0], w4Im[1]);

    const __m128 re0 = _mm_loadu_ps (re), re1 = _mm_loadu_ps (re + 4);
    const __m128 im0 = _mm_loadu_ps (im), im1 = _mm_loadu_ps (im + 4);
    // Span 4: x = elements 0, 1 and y = elements 2, 3 of each block.
    const __m128 xr = _mm_shuffle_ps (re0, re1, _MM_SHUFFLE (1, 0, 1, 0));
    const __m128 yr = _mm_shuffle_ps (re0, re1, _MM_SHUFFLE (3, 2, 3, 2));
    const __m128 xi = _mm_shuffle_ps (im0, im1, _MM_SHUFFLE (1, 0, 1, 0));
    const __m128 yi = _mm_shuffle_ps (im0, im1, _MM_SHUFFLE (3, 2, 3, 2));
    const __m128 ar = _mm_sub_ps (xr, yr);
    const __m128 ai = _mm_sub_ps (xi, yi);
    const __m128 sr = _mm_add_ps (xr, yr);
    const __m128 si = _mm_add_ps (xi, yi);
    const __m128 dr = _mm_sub_ps (_mm_mul_ps (ar, wr), _mm_mul_ps (ai, wi));
    const __m128 di = _mm_add_ps (_mm_mul_ps (ar, wi), _mm_mul_ps (ai, wr));

    // Now the first block is (s0, s1, d0, d1), the second (s2, s3, d2, d3). Span 2: the first
    // elements of the pairs p = (s0, d0, s2, d2), the second ones q = (s1, d1, s3, d3).
    const __m128 lowR = _mm_unpacklo_ps (sr, dr), highR = _mm_unpackhi_ps (sr, dr);
    const __m128 lowI = _mm_unpacklo_ps (si, di), highI = _mm_unpackhi_ps (si, di);
    return { _mm_movelh_ps (lowR, highR), _mm_movehl_ps (highR, lowR), _mm_movelh_ps (lowI, highI), _mm_movehl_ps (highI, lowI) };
}

// The stages of spans 4 and 2 of the group of eight at re, im.
inline GroupOfEight lastTwoStages (const float* re, const float* im)
{
    const auto [pr, qr, pi, qi] = spanFourStage (re, im);
    const __m128 sumR = _mm_add_ps (pr, qr), differenceR = _mm_sub_ps (pr, qr);
    const __m128 sumI = _mm_add_ps (pi, qi), differenceI = _mm_sub_ps (pi, qi);
    return { _mm_unpacklo_ps (sumR, differenceR), _mm_unpackhi_ps (sumR, differenceR),
             _mm_unpacklo_ps (sumI, differenceI), _mm_unpackhi_ps (sumI, differenceI) };
}

// The last two stages from the work arrays straight into bit-reversed order in re, im; n >= 32.
// Seen as 8 rows of n / 8 columns, element m of group g lands in row reversed (m) and column
// reversed (g), so the four groups of four neighbouring columns fill four neighbouring floats of
// every row.
inline void lastTwoStagesBitReversed (const float* workRe, const float* workIm, float* re, float* im, int n)
{
    const int columns = n / 8;
    const int quarter = columns / 4;
    const std::uint16_t* const reversedColumn = fftTables.reversed + columns;
    for (int c = 0; c < columns; c += 4)
    {
        // Column c + i holds group g + reversed (i) x quarter, with the two bits of i reversed.
        const int g = reversedColumn[c];
        GroupOfEight x0 = lastTwoStages (workRe + 8 * g, workIm + 8 * g);
        GroupOfEight x1 = lastTwoStages (workRe + 8 * (g + 2 * quarter), workIm + 8 * (g + 2 * quarter));
        GroupOfEight x2 = lastTwoStages (workRe + 8 * (g + quarter), workIm + 8 * (g + quarter));
        GroupOfEight x3 = lastTwoStages (workRe + 8 * (g + 3 * quarter), workIm + 8 * (g + 3 * quarter));
        _MM_TRANSPOSE4_PS (x0.lowRe, x1.lowRe, x2.lowRe, x3.lowRe);
        _MM_TRANSPOSE4_PS (x0.highRe, x1.highRe, x2.highRe, x3.highRe);
        _MM_TRANSPOSE4_PS (x0.lowIm, x1.lowIm, x2.lowIm, x3.lowIm);
        _MM_TRANSPOSE4_PS (x0.highIm, x1.highIm, x2.highIm, x3.highIm);

        // Elements 0..7 go to rows 0, 4, 2, 6, 1, 5, 3, 7.
        const __m128 rowsRe[8] = { x0.lowRe, x0.highRe, x2.lowRe, x2.highRe, x1.lowRe, x1.highRe, x3.lowRe, x3.highRe };
        const __m128 rowsIm[8] = { x0.lowIm, x0.highIm, x2.lowIm, x2.highIm, x1.lowIm, x1.highIm, x3.lowIm, x3.highIm };
        for (int row = 0; row < 8; ++row)
        {
            _mm_storeu_ps (re + row * columns + c, rowsRe[row]);
            _mm_storeu_ps (im + row * columns + c, rowsIm[row]);
        }
    }
}

// lastTwoStagesBitReversed for rows 0 to 3 alone, the bins below n / 2: the elements 0, 2, 4, 6
// of every group (rows 0, 2, 1, 3), the sums of the stage of span 2.
inline void lastTwoStagesLowerHalfBitReversed (const float* workRe, const float* workIm, float* re, float* im, int n)
{
    const int columns = n / 8;
    const int quarter = columns / 4;
    const std::uint16_t* const reversedColumn = fftTables.reversed + columns;
    for (int c = 0; c < columns; c += 4)
    {
        const int g = reversedColumn[c];
        __m128 sumsRe[4], sumsIm[4];
        const int groups[4] = { g, g + 2 * quarter, g + quarter, g + 3 * quarter };
        for (int i = 0; i < 4; ++i)
        {
            const auto [pr, qr, pi, qi] = spanFourStage (workRe + 8 * groups[i], workIm + 8 * groups[i]);
            sumsRe[i] = _mm_add_ps (pr, qr);
            sumsIm[i] = _mm_add_ps (pi, qi);
        }
        _MM_TRANSPOSE4_PS (sumsRe[0], sumsRe[1], sumsRe[2], sumsRe[3]);
        _MM_TRANSPOSE4_PS (sumsIm[0], sumsIm[1], sumsIm[2], sumsIm[3]);
        constexpr int rowOfLane[4] = { 0, 2, 1, 3 };
        for (int lane = 0; lane < 4; ++lane)
        {
            _mm_storeu_ps (re + rowOfLane[lane] * columns + c, sumsRe[lane]);
            _mm_storeu_ps (im + rowOfLane[lane] * columns + c, sumsIm[lane]);
        }
    }
}

void transform (float* re, float* im, int n, int log2n, bool lowerHalfOnly)
{
    if (n < 8)
    {
        plain::transform (re, im, n, log2n);
        return;
    }
    if (n < 32)
    {
        for (int span = n; span >= 8; span >>= 1)
            butterflies (re, im, re, im, n, span);
        for (int j = 0; j < n; j += 8)
        {
            const GroupOfEight x = lastTwoStages (re + j, im + j);
            _mm_storeu_ps (re + j, x.lowRe);
            _mm_storeu_ps (re + j + 4, x.highRe);
            _mm_storeu_ps (im + j, x.lowIm);
            _mm_storeu_ps (im + j + 4, x.highIm);
        }
        bitReverse (re, im, log2n);
        return;
    }

    // The first stage moves the elements into work arrays, the last two bring them back in order.
    float workRe[maxFftSize], workIm[maxFftSize];
    butterflies (re, im, workRe, workIm, n, n);
    for (int span = n / 2; span >= 8; span >>= 1)
        butterflies (workRe, workIm, workRe, workIm, n, span);
    if (lowerHalfOnly)
        lastTwoStagesLowerHalfBitReversed (workRe, workIm, re, im, n);
    else
        lastTwoStagesBitReversed (workRe, workIm, re, im, n);
}
} // namespace sse2

namespace avx
{
using namespace simd::avx;
    #define TULMAR_SIMD_TARGET TULMAR_SIMD_TARGET_AVX
    #include "dsp/metering/FftButterflies.inc"

TULMAR_SIMD_TARGET void transform (float* re, float* im, int n, int log2n, bool lowerHalfOnly)
{
    if (n < 32)
    {
        sse2::transform (re, im, n, log2n, lowerHalfOnly);
        return;
    }
    float workRe[maxFftSize], workIm[maxFftSize];
    butterflies (re, im, workRe, workIm, n, n);
    for (int span = n / 2; span >= 16; span >>= 1)
        butterflies (workRe, workIm, workRe, workIm, n, span);
    sse2::butterflies (workRe, workIm, workRe, workIm, n, 8);
    if (lowerHalfOnly)
        sse2::lastTwoStagesLowerHalfBitReversed (workRe, workIm, re, im, n);
    else
        sse2::lastTwoStagesBitReversed (workRe, workIm, re, im, n);
}

    #undef TULMAR_SIMD_TARGET
} // namespace avx

#endif


// Hamming windows with the half-sample offset, rounded from double precision once at start-up.
struct Windows
{
    float w512[512];
    float w1024[1024];

    Windows()
    {
        fill (w512, 512);
        fill (w1024, 1024);
    }

    static void fill (float* w, int size)
    {
        const double twoPi = 6.283185307179586476925286766559;
        for (int n = 0; n < size; ++n)
            w[n] = (float) (0.54 - 0.46 * std::cos (twoPi * ((double) n + 0.5) / (double) size));
    }
};

const Windows windows;

// max (1, x) for an x that is never NaN (a largest magnitude), without the library call.
float atLeastOne (float x)
{
    return x > 1.0f ? x : 1.0f;
}

template <typename T, int Size>
void writeRing (T (&ring)[Size], std::int32_t& next, T value)
{
    ring[next] = value;
    next = (next + 1) % Size;
}

float ringSum (const float* ring, int size)
{
    float sum = 0.0f;
    for (int i = 0; i < size; ++i)
        sum += ring[i];
    return sum;
}

float ringSum (const std::int32_t* ring, int size)
{
    float sum = 0.0f;
    for (int i = 0; i < size; ++i)
        sum += (float) ring[i];
    return sum;
}

// Bit i of word k is set when sample 64 k + i of the quarter hop is negative. False when a sample
// is zero or NaN (neither side of zero).
bool negativeSampleMasks (const float* x, std::uint64_t (&words)[quarterHopSize / 64])
{
    bool everySampleSigned = true;
    for (int k = 0; k < quarterHopSize / 64; ++k)
    {
        const float* const samples = x + 64 * k;
        std::uint64_t word = 0;
#if TULMAR_X86
        const __m128 zero = _mm_setzero_ps();
        int unsignedLanes = 0;
        for (int i = 0; i < 64; i += 4)
        {
            const __m128 v = _mm_loadu_ps (samples + i);
            const __m128 below = _mm_cmplt_ps (v, zero);
            word |= (std::uint64_t) _mm_movemask_ps (below) << i;
            unsignedLanes |= _mm_movemask_ps (_mm_or_ps (below, _mm_cmpgt_ps (v, zero))) ^ 15;
        }
        everySampleSigned = everySampleSigned && unsignedLanes == 0;
#else
        for (int i = 0; i < 64; ++i)
        {
            word |= (std::uint64_t) (samples[i] < 0.0f) << i;
            everySampleSigned = everySampleSigned && (samples[i] < 0.0f || samples[i] > 0.0f);
        }
#endif
        words[k] = word;
    }
    return everySampleSigned;
}

// Magnitude of every bin into the real array: the square root of the power, 0 where the power is
// not above 0 (NaN included). Square roots are correctly rounded in every form.
void magnitudesInPlace (float* re, const float* im, int n)
{
    int k = 0;
#if TULMAR_X86
    const __m128 zero = _mm_setzero_ps();
    for (; k + 4 <= n; k += 4)
    {
        const __m128 r = _mm_loadu_ps (re + k), i = _mm_loadu_ps (im + k);
        const __m128 power = _mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (i, i));
        _mm_storeu_ps (re + k, _mm_and_ps (_mm_cmpgt_ps (power, zero), _mm_sqrt_ps (power)));
    }
#endif
    for (; k < n; ++k)
    {
        const float power = re[k] * re[k] + im[k] * im[k];
        re[k] = power > 0.0f ? std::sqrt (power) : 0.0f;
    }
}

// squares[k] = ((a[k] - b[k]) / d)^2.
void scaledDifferenceSquares (const float* a, const float* b, float d, float* squares, int n)
{
    int k = 0;
#if TULMAR_X86
    const __m128 divisor = _mm_set1_ps (d);
    for (; k + 4 <= n; k += 4)
    {
        const __m128 diff = _mm_div_ps (_mm_sub_ps (_mm_loadu_ps (a + k), _mm_loadu_ps (b + k)), divisor);
        _mm_storeu_ps (squares + k, _mm_mul_ps (diff, diff));
    }
#endif
    for (; k < n; ++k)
    {
        const float diff = (a[k] - b[k]) / d;
        squares[k] = diff * diff;
    }
}

// Power of every bin into the real array, imaginary parts cleared: the next forward transform
// then yields n times the circular autocorrelation.
void powerSpectrumInPlace (float* re, float* im, int n)
{
    for (int k = 0; k < n; ++k)
    {
        re[k] = re[k] * re[k] + im[k] * im[k];
        im[k] = 0.0f;
    }
}

} // namespace

namespace
{
// The widest set with kernels of the transform.
InstructionSet fftSet()
{
    static const InstructionSet set = canRun (InstructionSet::avx) ? InstructionSet::avx : widestInstructionSet();
    return set;
}
} // namespace

int fft (float* re, float* im, int n)
{
    return fftWith (fftSet(), re, im, n);
}

int fftLowerHalf (float* re, float* im, int n)
{
    return fftWith (fftSet(), re, im, n, true);
}

int fftWith (InstructionSet set, float* re, float* im, int n, bool lowerHalfOnly)
{
#if ! TULMAR_X86
    (void) lowerHalfOnly;    // the plain transform gives all bins
#endif
    int log2n = 0;
    while ((1 << log2n) < n && log2n < 11)
        ++log2n;
    if (n < 2 || n > maxFftSize || (1 << log2n) != n)
        return -1;

    switch (set)
    {
        case InstructionSet::portable:
            plain::transform (re, im, n, log2n);
            return 0;
#if TULMAR_X86
        case InstructionSet::sse2:
            sse2::transform (re, im, n, log2n, lowerHalfOnly);
            return 0;
        case InstructionSet::avx:
            if (! canRun (InstructionSet::avx))
                return -1;
            avx::transform (re, im, n, log2n, lowerHalfOnly);
            return 0;
#endif
        default:
            return -1;
    }
}

const float* window512()
{
    return windows.w512;
}

const float* window1024()
{
    return windows.w1024;
}

// The largest of a set does not depend on the order of the comparisons, so lanes keep peaks of
// their own (a lane's maximum keeps its second operand, the lane's peak, when the sample is NaN).
float largestMagnitude (const float* x, int n)
{
    float peak = 0.0f;
    int i = 0;
#if TULMAR_X86
    if (n >= 4)
    {
        const __m128 signBit = _mm_set1_ps (-0.0f);
        __m128 peaks = _mm_setzero_ps();
        for (; i + 4 <= n; i += 4)
            peaks = _mm_max_ps (_mm_andnot_ps (signBit, _mm_loadu_ps (x + i)), peaks);
        float lanes[4];
        _mm_storeu_ps (lanes, peaks);
        for (const float lane : lanes)
            if (lane > peak)
                peak = lane;
    }
#endif
    for (; i < n; ++i)
    {
        const float a = std::fabs (x[i]);
        if (a > peak)
            peak = a;
    }
    return peak;
}

// The four quarters side by side, one in each lane; each lane's sums run in sample order, as
// three separate loops over one quarter would run them.
void quarterHopMeasures (const float* hop, float (&energies)[4], float (&variances)[4])
{
#if TULMAR_X86
    const float* const q0 = hop;
    const float* const q1 = hop + quarterHopSize;
    const float* const q2 = hop + 2 * quarterHopSize;
    const float* const q3 = hop + 3 * quarterHopSize;

    __m128 squareSums = _mm_setzero_ps(), sums = _mm_setzero_ps();
    for (int i = 0; i < quarterHopSize; i += 4)
    {
        __m128 x0 = _mm_loadu_ps (q0 + i), x1 = _mm_loadu_ps (q1 + i), x2 = _mm_loadu_ps (q2 + i), x3 = _mm_loadu_ps (q3 + i);
        _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
        for (const __m128 x : { x0, x1, x2, x3 })
        {
            squareSums = _mm_add_ps (squareSums, _mm_mul_ps (x, x));
            sums = _mm_add_ps (sums, x);
        }
    }
    const __m128 size = _mm_set1_ps (256.0f);
    const __m128 means = _mm_div_ps (sums, size);

    __m128 squares = _mm_setzero_ps();
    for (int i = 0; i < quarterHopSize; i += 4)
    {
        __m128 x0 = _mm_loadu_ps (q0 + i), x1 = _mm_loadu_ps (q1 + i), x2 = _mm_loadu_ps (q2 + i), x3 = _mm_loadu_ps (q3 + i);
        _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
        for (const __m128 x : { x0, x1, x2, x3 })
        {
            const __m128 d = _mm_sub_ps (x, means);
            squares = _mm_add_ps (squares, _mm_mul_ps (d, d));
        }
    }
    _mm_storeu_ps (energies, _mm_div_ps (squareSums, size));
    _mm_storeu_ps (variances, _mm_div_ps (squares, size));
#else
    for (int q = 0; q < 4; ++q)
    {
        const float* const x = hop + q * quarterHopSize;
        float squareSum = 0.0f, sum = 0.0f;
        for (int i = 0; i < quarterHopSize; ++i)
        {
            squareSum += x[i] * x[i];
            sum += x[i];
        }
        const float mean = sum / 256.0f;

        float squares = 0.0f;
        for (int i = 0; i < quarterHopSize; ++i)
        {
            const float d = x[i] - mean;
            squares += d * d;
        }
        energies[q] = squareSum / 256.0f;
        variances[q] = squares / 256.0f;
    }
#endif
}

std::int32_t zeroCrossings (const float* x, std::int32_t& sign)
{
    // When no sample is zero or NaN, the state after each sample is that sample's sign, so the
    // count is the number of neighbours (the state counting as the one before the first) whose
    // signs differ: worked out on bit masks, without a branch per sample.
    std::uint64_t negative[quarterHopSize / 64];
    if ((sign == 0 || sign == 1) && negativeSampleMasks (x, negative))
    {
        std::int32_t count = 0;
        std::uint64_t before = (std::uint64_t) sign;
        for (const std::uint64_t word : negative)
        {
            count += (std::int32_t) std::bitset<64> (word ^ ((word << 1) | before)).count();
            before = word >> 63;
        }
        sign = (std::int32_t) before;
        return count;
    }

    std::int32_t count = 0;
    for (int i = 0; i < quarterHopSize; ++i)
    {
        if (sign == 0 && x[i] < 0.0f)
        {
            sign = 1;
            ++count;
        }
        else if (sign == 1 && x[i] > 0.0f)
        {
            sign = 0;
            ++count;
        }
    }
    return count;
}

float spectralSlope (const float* y)
{
    float sumY = 0.0f, sumKY = 0.0f;
    for (int k = 0; k < 256; ++k)
    {
        sumKY += (float) k * y[k];
        sumY += y[k];
    }
    // 32640 = sum of k, 357908480 = 256 x sum of k^2 - (sum of k)^2, for k = 0..255.
    return (256.0f * sumKY - 32640.0f * sumY) / 357908480.0f;
}

void updateSpectralFlux (SpectralFluxState& s, const float* hop)
{
    updateSpectralFlux (s, hop, largestMagnitude (hop, hopSize));
}

void updateSpectralFlux (SpectralFluxState& s, const float* hop, float largestMagnitudeOfHop)
{
    const float peak = atLeastOne (largestMagnitudeOfHop);
    const float* w = windows.w1024;
    for (int n = 0; n < hopSize; ++n)
    {
        s.re[n] = (hop[n] / peak) * w[n];
        s.im[n] = 0.0f;
    }
    fftLowerHalf (s.re, s.im, hopSize);

    // Magnitudes of bins 0..511 go into the real array. The element-wise steps run side by side,
    // the sums strictly in bin order.
    magnitudesInPlace (s.re, s.im, 512);
    float sumOfSquares = 0.0f;
    for (int k = 0; k < 512; ++k)
        sumOfSquares += s.re[k] * s.re[k] + s.previousMagnitude[k] * s.previousMagnitude[k];
    const float meanSquare = sumOfSquares / 1024.0f;
    const float d = meanSquare > 0.0f ? std::sqrt (meanSquare) : 1.0f;

    float squares[512];
    scaledDifferenceSquares (s.re, s.previousMagnitude, d, squares, 512);
    float flux = 0.0f;
    for (int k = 0; k < 512; ++k)
        flux += (k >= 7 && k <= 499) ? squares[k] : 0.0f;    // bins 7..499: 109 Hz to 7.8 kHz
    std::memcpy (s.previousMagnitude, s.re, sizeof (s.previousMagnitude));
    writeRing (s.flux, s.next, flux);
}

namespace
{

// The sums of magnitudes and the sums of two half hops a and b, the four side by side in the
// lanes (|a|, |b|, a, b), each in sample order.
void halfHopSums (const float* a, const float* b, float (&absoluteSums)[2], float (&sums)[2])
{
#if TULMAR_X86
    const __m128 signBit = _mm_set1_ps (-0.0f);
    __m128 total = _mm_setzero_ps();
    for (int i = 0; i < halfHopSize; i += 4)
    {
        const __m128 va = _mm_loadu_ps (a + i), vb = _mm_loadu_ps (b + i);
        for (const __m128 pairs : { _mm_unpacklo_ps (va, vb), _mm_unpackhi_ps (va, vb) })
        {
            const __m128 magnitudes = _mm_andnot_ps (signBit, pairs);
            total = _mm_add_ps (total, _mm_shuffle_ps (magnitudes, pairs, _MM_SHUFFLE (1, 0, 1, 0)));
            total = _mm_add_ps (total, _mm_shuffle_ps (magnitudes, pairs, _MM_SHUFFLE (3, 2, 3, 2)));
        }
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, total);
    absoluteSums[0] = lanes[0];
    absoluteSums[1] = lanes[1];
    sums[0] = lanes[2];
    sums[1] = lanes[3];
#else
    absoluteSums[0] = absoluteSums[1] = sums[0] = sums[1] = 0.0f;
    for (int i = 0; i < halfHopSize; ++i)
    {
        absoluteSums[0] += std::fabs (a[i]);
        absoluteSums[1] += std::fabs (b[i]);
        sums[0] += a[i];
        sums[1] += b[i];
    }
#endif
}

// The slope skew's update of one half hop x whose sum of magnitudes and sum are given.
void updateSlopeSkewWithSums (SlopeSkewState& s, const float* x, float absoluteSum, float sum)
{
    // A mean level below 10 steps counts as flat; the peak history is left alone.
    if (absoluteSum < 5120.0f)
    {
        writeRing (s.slopes, s.next, 0.0f);
        return;
    }

    const float mean = sum / 512.0f;

    writeRing (s.peaks, s.peakNext, atLeastOne (largestMagnitude (x, halfHopSize)));
    const float norm = atLeastOne (largestMagnitude (s.peaks, 16));

    const float* w = windows.w512;
    for (int n = 0; n < halfHopSize; ++n)
    {
        s.re[n] = ((x[n] - mean) * w[n]) / norm;
        s.im[n] = 0.0f;
    }
    fftLowerHalf (s.re, s.im, halfHopSize);

    // Level in dB of bins 0..255, written over the real parts.
    for (int k = 0; k < 256; ++k)
    {
        const float power = s.re[k] * s.re[k] + s.im[k] * s.im[k];
        s.re[k] = power > 0.0f ? 10.0f * std::log10 (power) : -120.0f;
    }
    writeRing (s.slopes, s.next, spectralSlope (s.re));
}

} // namespace

void updateSlopeSkew (SlopeSkewState& s, const float* x)
{
    float absoluteSums[2], sums[2];
    halfHopSums (x, x, absoluteSums, sums);
    updateSlopeSkewWithSums (s, x, absoluteSums[0], sums[0]);
}

void updateSlopeSkewOfHop (SlopeSkewState& s, const float* hop)
{
    float absoluteSums[2], sums[2];
    halfHopSums (hop, hop + halfHopSize, absoluteSums, sums);
    updateSlopeSkewWithSums (s, hop, absoluteSums[0], sums[0]);
    updateSlopeSkewWithSums (s, hop + halfHopSize, absoluteSums[1], sums[1]);
}

void updateEnergyDipCount (EnergyDipCountState& s, float energy)
{
    writeRing (s.energies, s.next, energy);
}

void updateZeroCrossingSkewness (ZeroCrossingSkewnessState& s, const float* x)
{
    writeRing (s.counts, s.next, zeroCrossings (x, s.sign));
}

void updateZeroCrossingMedianRatio (ZeroCrossingMedianRatioState& s, const float* x)
{
    writeRing (s.counts, s.next, zeroCrossings (x, s.sign));
}

void updateZeroCrossingFeatures (ZeroCrossingMedianRatioState& ratio, ZeroCrossingSkewnessState& skewness, const float* x)
{
    // Both count the same samples from their own sign; from the same sign, the same count.
    if (ratio.sign != skewness.sign)
    {
        updateZeroCrossingMedianRatio (ratio, x);
        updateZeroCrossingSkewness (skewness, x);
        return;
    }
    const std::int32_t count = zeroCrossings (x, ratio.sign);
    skewness.sign = ratio.sign;
    writeRing (ratio.counts, ratio.next, count);
    writeRing (skewness.counts, skewness.next, count);
}

void updateVariancePeriodicity (VariancePeriodicityState& s, float variance)
{
    writeRing (s.variances, s.next, variance);
}

void updateEnergyPeriodicity (EnergyPeriodicityState& s, float energy)
{
    writeRing (s.energies, s.next, energy);
}

float summariseSpectralFlux (const SpectralFluxState& s)
{
    const float mean = ringSum (s.flux, 32) / 32.0f;
    return mean > 0.0f ? (float) std::log ((double) mean) : 0.0f;
}

float summariseSlopeSkew (const SlopeSkewState& s)
{
    const float mean = ringSum (s.slopes, 64) / 64.0f;
    float cubes = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float d = s.slopes[i] - mean;
        cubes += d * d * d;
    }
    const float m3 = cubes / 64.0f;
    if (m3 == 0.0f || std::isnan (m3))
        return 0.0f;
    return (float) std::log (std::fabs ((double) m3));
}

float summariseEnergyDipCount (const EnergyDipCountState& s)
{
    const float mean = ringSum (s.energies, 128) / 128.0f;
    // Slot order, not time order: the pair (slot 127, slot 0) is never counted.
    int dips = 0;
    for (int i = 1; i < 128; ++i)
        if (4.0f * s.energies[i - 1] > mean && mean > 4.0f * s.energies[i])
            ++dips;
    return (float) dips;
}

float summariseZeroCrossingSkewness (const ZeroCrossingSkewnessState& s)
{
    const float mean = ringSum (s.counts, 128) / 128.0f;
    float squares = 0.0f, cubes = 0.0f;
    for (int i = 0; i < 128; ++i)
    {
        const float d = (float) s.counts[i] - mean;
        squares += d * d;
        cubes += d * d * d;
    }
    const float m2 = squares / 128.0f;
    const float m3 = cubes / 128.0f;
    if (m3 == 0.0f || std::isnan (m3) || ! (m2 > 0.0f))
        return 0.0f;
    return m3 / (std::sqrt (m2) * m2);
}

float summariseZeroCrossingMedianRatio (ZeroCrossingMedianRatioState& s)
{
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i)
    {
        s.sortArea[i] = (float) s.counts[i];
        sum += s.sortArea[i];
    }

    // Descending. The values are whole numbers (never NaN nor -0), so equal ones are the same
    // float and every correct sort leaves the same array.
    std::sort (s.sortArea, s.sortArea + 128, std::greater<float>());

    const float mean = sum / 128.0f;
    if (mean == 0.0f)
        return 0.0f;
    return (s.sortArea[63] + s.sortArea[64]) * 0.5f / mean;
}

float summariseVariancePeriodicity (VariancePeriodicityState& s)
{
    const float mean = ringSum (s.variances, 128) / 128.0f;
    if (! (mean > 0.0f))
        return 0.0f;

    float normalisedSum = 0.0f;
    for (int i = 0; i < 128; ++i)
        normalisedSum += s.variances[i] / mean;
    const float normalisedMean = normalisedSum / 128.0f;

    for (int k = 0; k < 128; ++k)
    {
        s.re[k] = s.variances[(s.next + k) % 128] / mean - normalisedMean;
        s.im[k] = 0.0f;
    }
    for (int k = 128; k < 256; ++k)
        s.re[k] = s.im[k] = 0.0f;

    fft (s.re, s.im, 256);
    powerSpectrumInPlace (s.re, s.im, 256);
    fft (s.re, s.im, 256);

    // Smoothed over three decisions: this one, half the previous, a quarter of the one before.
    float lagZero = 0.0f, peak = 0.0f;
    for (int k = 0; k < 128; ++k)
    {
        const float out = (s.re[k] + 0.5f * s.previousAutocorrelation[k]) + 0.25f * s.autocorrelationBefore[k];
        s.autocorrelationBefore[k] = s.previousAutocorrelation[k];
        s.previousAutocorrelation[k] = s.re[k];
        if (k == 0)
            lagZero = out;
        else if (k >= 10 && out > peak)
            peak = out;
    }
    return lagZero != 0.0f ? peak / lagZero : 0.0f;
}

float summariseEnergyPeriodicity (EnergyPeriodicityState& s)
{
    const float mean = (ringSum (s.energies, 128) + ringSum (s.olderEnergies, 128)) / 256.0f;

    for (int k = 0; k < 128; ++k)
    {
        s.re[k] = s.olderEnergies[k] - mean;
        s.re[128 + k] = s.energies[(s.next + k) % 128] - mean;
    }
    for (int k = 256; k < 512; ++k)
        s.re[k] = 0.0f;
    for (int k = 0; k < 512; ++k)
        s.im[k] = 0.0f;

    // The 32 oldest ring entries (overwritten by the next 32 quarter hops) move into the older
    // energies, so that older energies and ring always hold the last 256 quarter hops.
    for (int i = 0; i < 96; ++i)
        s.olderEnergies[i] = s.olderEnergies[i + 32];
    for (int i = 0; i < 32; ++i)
        s.olderEnergies[96 + i] = s.energies[(s.next + i) % 128];

    fft (s.re, s.im, 512);
    powerSpectrumInPlace (s.re, s.im, 512);
    fft (s.re, s.im, 512);

    float peak = 0.0f;
    for (int k = 30; k < 256; ++k)
        if (s.re[k] > peak)
            peak = s.re[k];
    return s.re[0] > 0.0f ? peak / s.re[0] : 0.0f;
}

} // namespace tulmar::Metering::DialogueClassifierFeatures
