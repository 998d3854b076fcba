/*
 * Raises the sample rate of several channels by 4 or 6 with a polyphase FIR filter, or reports
 * only the peak of what that would give. Each channel's history begins with the last taps - 1
 * input samples. process puts the new block behind them, forms each output as the dot product of a
 * coefficient row and a window of that array, then moves the newest samples to the front for the
 * next call. init must succeed first: it lays out the rows, ranks the phases by gain and settles
 * whether SIMD kernels or the vector table's dot product run.
 */
#include "dsp/framework/CSimpleUpsampleWithFixedLatency.h"

#include "dsp/framework/InstructionSets.h"
#include "dsp/framework/MagnitudeCheck.h"
#include "dsp/framework/UpsamplerPrototypes.h"
#include "dsp/framework/VectorOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The wider kernels are chosen at run time (InstructionSets.h). This file is compiled with
// -ffp-contract=off (dsp/framework/CMakeLists.txt) so that no multiply and add are ever fused:
// every kernel rounds the product and the sum separately, as the portable dot product does.

namespace tulmar
{
namespace
{
    // Room behind a block for the taps - 1 kept samples (at most 23) and the one extra element
    // keepHistoryTail reads. It is also the length of a coefficient row. maxSupportedBlockSize in
    // the header subtracts the same 48, so the two must change together.
    constexpr std::int32_t historyMargin = 48;

    using ChannelKernel = void (*) (const float* history, const float* const* rowOfPhase, float* output, std::int32_t numSamples);
    using PeakKernel = float (*) (const float* history, const float* const* rowOfPhase, std::int32_t numSamples, float floor,
                                  const float* const* rowsByGain, const float* gainOfRank);

    #define TULMAR_KERNELS_FILE "dsp/framework/UpsamplerKernels.inc"
    #include "dsp/framework/KernelsPerInstructionSet.inc"

    struct KernelPair
    {
        ChannelKernel factor4;
        ChannelKernel factor6;
        PeakKernel peak4;
        PeakKernel peak6;
    };

    // The values fill KernelPair by position and neighbouring fields share a type, so a changed
    // order on either side would still compile but run the wrong kernel. The template arguments
    // are factor and taps per phase, whose product is 96 in both cases.
    #define TULMAR_UPSAMPLER_KERNELS(set)                                                                       \
        KernelPair                                                                                             \
        {                                                                                                      \
            set::upsampleChannel<4, 24>, set::upsampleChannel<6, 16>, set::largestMagnitudeOfChannel<4, 24>,   \
                set::largestMagnitudeOfChannel<6, 16>                                                          \
        }

    KernelPair chooseKernels()
    {
#if TULMAR_X86
        switch (widestInstructionSet())
        {
            case InstructionSet::avx512: return TULMAR_UPSAMPLER_KERNELS (avx512);
            case InstructionSet::avx: return TULMAR_UPSAMPLER_KERNELS (avx);
            default: return TULMAR_UPSAMPLER_KERNELS (sse2);
        }
#else
        return TULMAR_UPSAMPLER_KERNELS (portable);
#endif
    }

    #undef TULMAR_UPSAMPLER_KERNELS

    /** Beyond this magnitude the sums of a block could overflow into infinities of both signs. */
    constexpr float largestSafeMagnitude = 1.0e30f;

    bool allSafe (const float* x, std::int32_t n) noexcept { return allWithinMagnitude (x, n, largestSafeMagnitude); }

    const KernelPair& kernels()
    {
        static const KernelPair chosen = chooseKernels();
        return chosen;
    }

    // Makes the choice during static initialisation, so the first block finds it done. A caller
    // that runs even earlier is served too, because the static inside kernels() is built on first
    // use.
    [[maybe_unused]] const bool kernelsChosenAtStartUp = (kernels(), true);

    // Any factor other than 4 gets the 6x table, so callers must pass a factor that init has
    // accepted.
    const double* prototypeOf (std::int32_t factor)
    {
        return factor == 4 ? UpsamplerPrototypes::factor4.data() : UpsamplerPrototypes::factor6.data();
    }
} // namespace

// Leaves taps at 0, which both processing functions take as the sign that init has not yet
// succeeded.
CSimpleUpsampleWithFixedLatency::CSimpleUpsampleWithFixedLatency()
{
    tlmfVecInit (-1);
}

CSimpleUpsampleWithFixedLatency::~CSimpleUpsampleWithFixedLatency() = default;

std::int32_t CSimpleUpsampleWithFixedLatency::init (std::int32_t numChannelsToUse, std::int32_t maxBlockSizeToUse, std::int32_t factorToUse)
{
    // Everything is checked before anything changes, so a refused init leaves a working upsampler
    // working.
    if (factorToUse != 4 && factorToUse != 6)
        return -1;
    if (numChannelsToUse < 1 || maxBlockSizeToUse < 0 || maxBlockSizeToUse > maxSupportedBlockSize)
        return -1;

    history.init (numChannelsToUse, maxBlockSizeToUse + historyMargin, true);
    // Six rows serve both factors. At 4x rows 4 and 5 stay zero, as do the elements of a row past
    // its taps.
    coefficients.init (6, historyMargin, true);
    numChannels = numChannelsToUse;
    maxBlockSize = maxBlockSizeToUse;

    factor = factorToUse;
    taps = UpsamplerPrototypes::numTaps / factor;
    // 96 / 2 = 48 for either factor, then 48 / 4 = 12 or 48 / 6 = 8, so no division drops a
    // remainder.
    latencyAtOutputRate = taps * factor / 2;
    latencyAtInputRate = latencyAtOutputRate / factor;

    // Deals the prototype out over the rows in turn: at 6x, prototype[8] becomes tap 1 of row 2.
    const double* prototype = prototypeOf (factor);
    for (std::int32_t m = 0; m < UpsamplerPrototypes::numTaps; ++m)
        coefficients.getChannel (m % factor)[m / factor] = static_cast<float> (prototype[m]);

    // Each output phase's sum of coefficient magnitudes, a thousandth larger: an output's
    // magnitude, rounding included, is below this times the largest magnitude it reads. The
    // phases are ranked by falling gain.
    const float* rowOfPhase[6];
    getRowsOfPhases (rowOfPhase);
    float gainOfPhase[6] = {};
    for (std::int32_t i = 0; i < factor; ++i)
    {
        double sum = 0.0;
        for (std::int32_t t = 0; t < taps; ++t)
            sum += std::fabs ((double) rowOfPhase[i][t]);
        gainOfPhase[i] = (float) (sum * 1.001);
        phaseOfRank[i] = i;
    }
    // Equal gains keep their phase order, so the ranking does not depend on how the library sorts.
    std::stable_sort (phaseOfRank, phaseOfRank + factor, [&] (std::int32_t a, std::int32_t b) { return gainOfPhase[a] > gainOfPhase[b]; });
    for (std::int32_t r = 0; r < factor; ++r)
        gainOfRank[r] = gainOfPhase[phaseOfRank[r]];

    vectorised = tlmfVecInit (-1) != tlmfVecLevelPortable;
    return 0;
}

void CSimpleUpsampleWithFixedLatency::appendToHistory (const float* const* input, std::int32_t numSamples) noexcept
{
    // Input sample k lands at index k + taps - 1, the last element of the window that starts at k,
    // so each output ends on its own input sample.
    const std::int32_t keep = taps - 1;
    for (std::int32_t c = 0; c < numChannels; ++c)
        if (numSamples > 0)
            std::memcpy (history.getChannel (c) + keep, input[c], sizeof (float) * static_cast<std::size_t> (numSamples));
}

void CSimpleUpsampleWithFixedLatency::keepHistoryTail (std::int32_t numSamples) noexcept
{
    for (std::int32_t c = 0; c < numChannels; ++c)
    {
        float* h = history.getChannel (c);
        // The ranges overlap when numSamples < taps, hence memmove. At 4x with 64 samples,
        // h[64..87] moves to h[0..23]: the first 23 are the newest inputs, and the last is a
        // leftover that the next block overwrites.
        std::memmove (h, h + numSamples, sizeof (float) * static_cast<std::size_t> (taps));
    }
}

// The history runs from oldest to newest, so a convolution would need row i backwards. The
// prototype is symmetric, which makes row factor - 1 - i read forwards the same coefficients.
void CSimpleUpsampleWithFixedLatency::getRowsOfPhases (const float** rowOfPhase) const noexcept
{
    // Output phase i uses coefficient row factor - 1 - i.
    for (std::int32_t i = 0; i < factor; ++i)
        rowOfPhase[i] = coefficients.getChannel (factor - 1 - i);
}

std::int32_t CSimpleUpsampleWithFixedLatency::process (const float* const* input, std::int32_t numSamples, float* const* output)
{
    if (taps == 0)
        return 0; // never initialised

    // Every channel is copied before any output is written, so output arrays may overlap the
    // input.
    appendToHistory (input, numSamples);

    const float* rowOfPhase[6];
    getRowsOfPhases (rowOfPhase);

    if (vectorised)
    {
        const auto kernel = factor == 4 ? kernels().factor4 : kernels().factor6;
        for (std::int32_t c = 0; c < numChannels; ++c)
            kernel (history.getChannel (c), rowOfPhase, output[c], numSamples);
    }
    else
    {
        for (std::int32_t i = 0; i < factor; ++i)
            for (std::int32_t c = 0; c < numChannels; ++c)
            {
                const float* h = history.getChannel (c);
                float* out = output[c];
                // Phases interleave in the output: at 4x, k = 2 and i = 3 write out[11].
                for (std::int32_t k = 0; k < numSamples; ++k)
                    tlmfVecDotProduct (rowOfPhase[i], h + k, out + factor * k + i, taps);
            }
    }

    keepHistoryTail (numSamples);
    return numSamples * factor;
}

bool CSimpleUpsampleWithFixedLatency::processLargestMagnitude (const float* const* input, std::int32_t numSamples, float* peaks)
{
    if (taps == 0 || numSamples < 1)
        return false;

    // All channels are checked before any history is touched, so after a false the caller can pass
    // the same block to process. Only the first taps - 1 history elements count; the one behind
    // them is stale.
    const std::int32_t keep = taps - 1;
    for (std::int32_t c = 0; c < numChannels; ++c)
        if (! allSafe (history.getChannel (c), keep) || ! allSafe (input[c], numSamples))
            return false;

    const float* rowOfPhase[6];
    getRowsOfPhases (rowOfPhase);

    // The largest magnitude of the outputs k = 0 .. count - 1 over the history h (h[k + t], t <
    // taps), each output computed as process computes it.
    const float* rowsByGain[6];
    for (std::int32_t r = 0; r < factor; ++r)
        rowsByGain[r] = rowOfPhase[phaseOfRank[r]];

    const auto peakOver = [&] (const float* h, std::int32_t count, float floor)
    {
        if (vectorised)
            return (factor == 4 ? kernels().peak4 : kernels().peak6) (h, rowOfPhase, count, floor, rowsByGain, gainOfRank);

        // Starting from floor lets a second call continue the peak of a first one.
        float peak = floor;
        for (std::int32_t k = 0; k < count; ++k)
            for (std::int32_t i = 0; i < factor; ++i)
            {
                float sum = 0.0f;
                tlmfVecDotProduct (rowOfPhase[i], h + k, &sum, taps);
                const float a = std::fabs (sum);
                peak = a > peak ? a : peak;
            }
        return peak;
    };

    for (std::int32_t c = 0; c < numChannels; ++c)
    {
        float* h = history.getChannel (c);

        // A short block is joined to the history in place. It ends at or before index 2 * keep -
        // 1, at most 45, so it fits the margin whatever maxBlockSize is.
        if (numSamples <= keep)
        {
            std::memcpy (h + keep, input[c], sizeof (float) * static_cast<std::size_t> (numSamples));
            peaks[c] = peakOver (h, numSamples, 0.0f);
            std::memmove (h, h + numSamples, sizeof (float) * static_cast<std::size_t> (taps));
        }
        else
        {
            // The first outputs reach back into the history: a seam of the kept samples and the
            // block's first ones. The others read the block where it lies.
            float seam[2 * maxTapsPerPhase];
            std::memcpy (seam, h, sizeof (float) * static_cast<std::size_t> (keep));
            std::memcpy (seam + keep, input[c], sizeof (float) * static_cast<std::size_t> (keep));
            // The inner call runs first and its peak becomes the floor for the seam. With 100
            // samples at 4x, the block alone covers the last 77 window positions and the seam the
            // first 23, reading exactly 2 * keep = 46 elements.
            peaks[c] = peakOver (seam, keep, peakOver (input[c], numSamples - keep, 0.0f));
            // Leaves the same taps - 1 samples at the front as keepHistoryTail would, so calls to
            // this function and to process can be mixed on one stream.
            std::memcpy (h, input[c] + numSamples - keep, sizeof (float) * static_cast<std::size_t> (keep));
        }
    }

    return true;
}

} // namespace tulmar
