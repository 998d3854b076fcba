#include "dsp/framework/CSimpleUpsampleWithFixedLatency.h"

#include "dsp/framework/InstructionSets.h"
#include "dsp/framework/UpsamplerPrototypes.h"
#include "dsp/framework/VectorOperations.h"

#include <cstring>

// The wider kernels are chosen at run time (InstructionSets.h). This file is compiled with
// -ffp-contract=off (dsp/framework/CMakeLists.txt) so that no multiply and add are ever fused:
// every kernel rounds the product and the sum separately, as the portable dot product does.

namespace tulmar
{
namespace
{
    constexpr std::int32_t historyMargin = 48;

    using ChannelKernel = void (*) (const float* history, const float* const* rowOfPhase, float* output, std::int32_t numSamples);

    #define TULMAR_KERNELS_FILE "dsp/framework/UpsamplerKernels.inc"
    #include "dsp/framework/KernelsPerInstructionSet.inc"

    struct KernelPair
    {
        ChannelKernel factor4;
        ChannelKernel factor6;
    };

    KernelPair chooseKernels()
    {
#if TULMAR_X86
        switch (widestInstructionSet())
        {
            case InstructionSet::avx512: return { avx512::upsampleChannel<4, 24>, avx512::upsampleChannel<6, 16> };
            case InstructionSet::avx: return { avx::upsampleChannel<4, 24>, avx::upsampleChannel<6, 16> };
            default: return { sse2::upsampleChannel<4, 24>, sse2::upsampleChannel<6, 16> };
        }
#else
        return { portable::upsampleChannel<4, 24>, portable::upsampleChannel<6, 16> };
#endif
    }

    const KernelPair& kernels()
    {
        static const KernelPair chosen = chooseKernels();
        return chosen;
    }

    [[maybe_unused]] const bool kernelsChosenAtStartUp = (kernels(), true);

    const double* prototypeOf (std::int32_t factor)
    {
        return factor == 4 ? UpsamplerPrototypes::factor4.data() : UpsamplerPrototypes::factor6.data();
    }
} // namespace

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
    coefficients.init (6, historyMargin, true);
    numChannels = numChannelsToUse;
    maxBlockSize = maxBlockSizeToUse;

    factor = factorToUse;
    taps = UpsamplerPrototypes::numTaps / factor;
    latencyAtOutputRate = taps * factor / 2;
    latencyAtInputRate = latencyAtOutputRate / factor;

    const double* prototype = prototypeOf (factor);
    for (std::int32_t m = 0; m < UpsamplerPrototypes::numTaps; ++m)
        coefficients.getChannel (m % factor)[m / factor] = static_cast<float> (prototype[m]);

    vectorised = tlmfVecInit (-1) != tlmfVecLevelPortable;
    return 0;
}

std::int32_t CSimpleUpsampleWithFixedLatency::process (const float* const* input, std::int32_t numSamples, float* const* output)
{
    if (taps == 0)
        return 0; // never initialised

    const std::int32_t keep = taps - 1;

    for (std::int32_t c = 0; c < numChannels; ++c)
        if (numSamples > 0)
            std::memcpy (history.getChannel (c) + keep, input[c], sizeof (float) * static_cast<std::size_t> (numSamples));

    // Output phase i uses coefficient row factor - 1 - i.
    const float* rowOfPhase[6];
    for (std::int32_t i = 0; i < factor; ++i)
        rowOfPhase[i] = coefficients.getChannel (factor - 1 - i);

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
                for (std::int32_t k = 0; k < numSamples; ++k)
                    tlmfVecDotProduct (rowOfPhase[i], h + k, out + factor * k + i, taps);
            }
    }

    for (std::int32_t c = 0; c < numChannels; ++c)
    {
        float* h = history.getChannel (c);
        std::memmove (h, h + numSamples, sizeof (float) * static_cast<std::size_t> (taps));
    }

    return numSamples * factor;
}

} // namespace tulmar
