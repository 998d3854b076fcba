#include "dsp/metering/LeftRightCorrelation.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "dsp/framework/InstructionSets.h"

namespace tulmar::Metering
{

namespace
{
/** Rounding errors of the running sums stay below about 1e-11 of the largest sums since the last
    fresh sum; below this share of its largest value a sum is summed afresh. */
constexpr double cancellationLimit = 1.0e-3;
} // namespace

void LeftRightCorrelation::Rings::clear() noexcept
{
    writeIndex = numCached = 0;
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}

void LeftRightCorrelation::Rings::write (const float* l, const float* r, int numSamples) noexcept
{
    if (capacity == 0 || numSamples <= 0)
        return;

    const auto n = (std::uint32_t) numSamples;

    // Only the newest `capacity` samples of a long block can remain.
    const auto kept = std::min (n, capacity);
    const auto skipped = n - kept;
    const auto start = (std::uint32_t) (((std::uint64_t) writeIndex + skipped) % capacity);
    const auto firstPart = std::min (kept, capacity - start);

    for (auto [source, ring] : { std::pair { l, &left }, std::pair { r, &right } })
    {
        std::copy_n (source + skipped, firstPart, ring->begin() + start);
        std::copy_n (source + skipped + firstPart, kept - firstPart, ring->begin());
    }

    writeIndex = (std::uint32_t) (((std::uint64_t) writeIndex + n) % capacity);
    numCached = (std::uint64_t) numCached + n >= capacity ? capacity : numCached + n;
}

void LeftRightCorrelation::prepare (double sampleRate, int maxBlockSize)
{
    windowLengthInSamples = (int) std::lroundf (windowLengthInSeconds * (float) sampleRate);
    exactSumIntervalInSamples = std::max (1, (int) std::lround (sampleRate));

    rings.capacity = (std::uint32_t) std::max (0, windowLengthInSamples + maxBlockSize);
    rings.left.assign (rings.capacity, 0.0f);
    rings.right.assign (rings.capacity, 0.0f);
    reset();
}

void LeftRightCorrelation::reset() noexcept
{
    rings.clear();
    correlation = 0.0f;
    sumsValid = false;
}

void LeftRightCorrelation::accumulate (std::uint32_t leavingStart, std::uint32_t leavingLength, std::uint32_t enteringStart,
                                       std::uint32_t enteringLength, bool inLanes) noexcept
{
    // Subtracts the products of the samples that leave the window and adds those of the samples
    // that enter it. Each run of samples up to the end of the rings has sums of its own, in index
    // order, which go into the window's sums in this order: the leaving runs, then the entering
    // ones. The runs' sums are independent of each other, so two of them advance side by side.
    struct Sums
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;
        void add (double x, double y) noexcept
        {
            lr += x * y;
            ll += x * x;
            rr += y * y;
        }
    };
    struct Run
    {
        const float* left;
        const float* right;
        std::uint32_t length;
        double sign;
        Sums sums;
    };
    Run runs[4];
    int numRuns = 0;
    for (const auto& [start, length, sign] : { std::tuple { leavingStart, leavingLength, -1.0 },
                                               std::tuple { enteringStart, enteringLength, 1.0 } })
    {
        for (std::uint32_t at = start, remaining = length; remaining > 0; at = 0)
        {
            const auto run = std::min (remaining, rings.capacity - at);
            runs[numRuns++] = { rings.left.data() + at, rings.right.data() + at, run, sign, {} };
            remaining -= run;
        }
    }

    // The sums are taken into locals for the loops, so that they stay in registers.
    const auto sumRun = [] (Run& run, std::uint32_t from) {
        auto sums = run.sums;
        for (std::uint32_t k = from; k < run.length; ++k)
            sums.add (run.left[k], run.right[k]);
        run.sums = sums;
    };

    for (int r = 0; r < numRuns; r += 2)
    {
        auto& a = runs[r];
        if (r + 1 == numRuns)
        {
            sumRun (a, 0);
            break;
        }

        auto& b = runs[r + 1];
        const auto both = std::min (a.length, b.length);
        auto sumsA = a.sums, sumsB = b.sums;
        std::uint32_t k = 0;
#if TULMAR_X86
        if (inLanes)
        {
        // Run a in the low lane of each sum, run b in the high one; four samples of each are
        // loaded at once and taken one after the other.
        __m128d lr = _mm_setr_pd (sumsA.lr, sumsB.lr), ll = _mm_setr_pd (sumsA.ll, sumsB.ll), rr = _mm_setr_pd (sumsA.rr, sumsB.rr);
        for (; k + 4 <= both; k += 4)
        {
            const __m128 lefts[2] = { _mm_unpacklo_ps (_mm_loadu_ps (a.left + k), _mm_loadu_ps (b.left + k)),
                                      _mm_unpackhi_ps (_mm_loadu_ps (a.left + k), _mm_loadu_ps (b.left + k)) };
            const __m128 rights[2] = { _mm_unpacklo_ps (_mm_loadu_ps (a.right + k), _mm_loadu_ps (b.right + k)),
                                       _mm_unpackhi_ps (_mm_loadu_ps (a.right + k), _mm_loadu_ps (b.right + k)) };
            for (int half = 0; half < 2; ++half)
                for (const bool upper : { false, true })
                {
                    const __m128 l = upper ? _mm_movehl_ps (lefts[half], lefts[half]) : lefts[half];
                    const __m128 rt = upper ? _mm_movehl_ps (rights[half], rights[half]) : rights[half];
                    const __m128d x = _mm_cvtps_pd (l), y = _mm_cvtps_pd (rt);
                    lr = _mm_add_pd (lr, _mm_mul_pd (x, y));
                    ll = _mm_add_pd (ll, _mm_mul_pd (x, x));
                    rr = _mm_add_pd (rr, _mm_mul_pd (y, y));
                }
        }
        _mm_storel_pd (&sumsA.lr, lr);
        _mm_storeh_pd (&sumsB.lr, lr);
        _mm_storel_pd (&sumsA.ll, ll);
        _mm_storeh_pd (&sumsB.ll, ll);
        _mm_storel_pd (&sumsA.rr, rr);
        _mm_storeh_pd (&sumsB.rr, rr);
        }
#else
        (void) inLanes;
#endif
        for (; k < both; ++k)
        {
            sumsA.add (a.left[k], a.right[k]);
            sumsB.add (b.left[k], b.right[k]);
        }
        a.sums = sumsA;
        b.sums = sumsB;
        sumRun (a, both);
        sumRun (b, both);
    }

    for (int r = 0; r < numRuns; ++r)
    {
        sumLeftRight += runs[r].sign * runs[r].sums.lr;
        sumLeftSquared += runs[r].sign * runs[r].sums.ll;
        sumRightSquared += runs[r].sign * runs[r].sums.rr;
    }
}

void LeftRightCorrelation::sumAfresh (std::uint32_t count) noexcept
{
    // The newest `count` samples of each ring, newest first, just before the write index.
    double lr = 0.0, ll = 0.0, rr = 0.0;
    std::uint32_t index = rings.writeIndex;

    for (std::uint32_t remaining = count; remaining > 0;)
    {
        if (index == 0)
            index = rings.capacity;

        const auto run = std::min (remaining, index);

        for (std::uint32_t k = 0; k < run; ++k)
        {
            --index;
            const double l = rings.left[index];
            const double r = rings.right[index];
            lr += l * r;
            ll += l * l;
            rr += r * r;
        }

        remaining -= run;
    }

    sumLeftRight = lr;
    sumLeftSquared = ll;
    sumRightSquared = rr;
    largestLeftSquared = ll;
    largestRightSquared = rr;
    numSummed = count;
    samplesSinceExactSum = 0;
    sumsValid = true;
}

void LeftRightCorrelation::process (const float* left, const float* right, int numSamples) noexcept
{
    processWith (widestInstructionSet(), left, right, numSamples);
}

void LeftRightCorrelation::processWith (InstructionSet set, const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    rings.write (left, right, numSamples);

    const auto numCached = rings.numCached;
    const auto count = std::min<std::uint32_t> (numCached, (std::uint32_t) windowLengthInSamples);

    if (count == 0 || rings.capacity == 0)
    {
        sumsValid = false;
        return;
    }

    const auto capacity = rings.capacity;
    const auto n = (std::uint32_t) numSamples;

    // The running sums hold the previous window of `numSummed` samples, just before this block.
    // They can be moved on when this block lies inside the window and the samples that leave it
    // are still in the rings (the rings may have been emptied or overrun since).
    const bool moveOn = sumsValid && n <= count && numSummed + n >= count && (std::uint64_t) numSummed + n <= numCached
                     && samplesSinceExactSum < exactSumIntervalInSamples - numSamples;

    if (moveOn)
    {
        const auto leaving = numSummed + n - count;
        const auto oldest = (std::uint32_t) (((std::uint64_t) rings.writeIndex + capacity - ((std::uint64_t) numSummed + n) % capacity) % capacity);
        const auto newest = (std::uint32_t) (((std::uint64_t) rings.writeIndex + capacity - n) % capacity);
        accumulate (oldest, leaving, newest, n, set != InstructionSet::portable);
        numSummed = count;
        samplesSinceExactSum += numSamples;
        largestLeftSquared = std::max (largestLeftSquared, sumLeftSquared);
        largestRightSquared = std::max (largestRightSquared, sumRightSquared);
    }

    const bool fresh = ! moveOn || ! std::isfinite (sumLeftRight) || ! std::isfinite (sumLeftSquared)
                    || ! std::isfinite (sumRightSquared) || sumLeftSquared < cancellationLimit * largestLeftSquared
                    || sumRightSquared < cancellationLimit * largestRightSquared;

    if (fresh)
        sumAfresh (count);

    const double lr = sumLeftRight, ll = sumLeftSquared, rr = sumRightSquared;
    correlation = ll > 0.0 && rr > 0.0 ? (float) std::clamp (lr / std::sqrt (ll * rr), -1.0, 1.0) : 0.0f;
}

} // namespace tulmar::Metering
