#include "dsp/framework/CSimpleUpsampleWithFixedLatency.h"

#include "dsp/framework/UpsamplerPrototypes.h"
#include "dsp/framework/VectorOperations.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
    #include <immintrin.h>
    #define TULMAR_UPSAMPLER_X86 1
#endif

// No compiler flag raises the instruction set of the build; the wider kernels are chosen at run
// time. This file is compiled with -ffp-contract=off (dsp/framework/CMakeLists.txt) so that no
// multiply and add are ever fused: every kernel rounds the product and the sum separately, as the
// portable dot product does.

namespace tulmar
{
namespace
{
    constexpr std::int32_t historyMargin = 48;

    using ChannelKernel = void (*) (const float* history, const float* const* rowOfPhase, float* output, std::int32_t numSamples);

#if ! TULMAR_UPSAMPLER_X86
    /** Plain C++ lanes: the fallback where no SIMD set is known. */
    namespace lanes
    {
        #define TULMAR_UPSAMPLER_TARGET
        constexpr int width = 8;
        struct V
        {
            float x[width];
        };
        inline V loadu (const float* p)
        {
            V v;
            for (int j = 0; j < width; ++j)
                v.x[j] = p[j];
            return v;
        }
        inline void storeu (float* p, const V& v)
        {
            for (int j = 0; j < width; ++j)
                p[j] = v.x[j];
        }
        inline V add (const V& a, const V& b)
        {
            V v;
            for (int j = 0; j < width; ++j)
                v.x[j] = a.x[j] + b.x[j];
            return v;
        }
        inline V mul (const V& a, const V& b)
        {
            V v;
            for (int j = 0; j < width; ++j)
                v.x[j] = a.x[j] * b.x[j];
            return v;
        }
        inline V splat (float s)
        {
            V v;
            for (int j = 0; j < width; ++j)
                v.x[j] = s;
            return v;
        }
        inline V zero() { return splat (0.0f); }
        #include "dsp/framework/UpsamplerKernels.inc"
        #undef TULMAR_UPSAMPLER_TARGET
    } // namespace lanes
#else
    namespace sse2
    {
        #define TULMAR_UPSAMPLER_TARGET
        using V = __m128;
        constexpr int width = 4;
        inline V loadu (const float* p) { return _mm_loadu_ps (p); }
        inline void storeu (float* p, V x) { _mm_storeu_ps (p, x); }
        inline V add (V a, V b) { return _mm_add_ps (a, b); }
        inline V mul (V a, V b) { return _mm_mul_ps (a, b); }
        inline V splat (float x) { return _mm_set1_ps (x); }
        inline V zero() { return _mm_setzero_ps(); }
        #include "dsp/framework/UpsamplerKernels.inc"
        #undef TULMAR_UPSAMPLER_TARGET
    } // namespace sse2

    namespace avx
    {
        #define TULMAR_UPSAMPLER_TARGET __attribute__ ((target ("avx")))
        using V = __m256;
        constexpr int width = 8;
        TULMAR_UPSAMPLER_TARGET inline V loadu (const float* p) { return _mm256_loadu_ps (p); }
        TULMAR_UPSAMPLER_TARGET inline void storeu (float* p, V x) { _mm256_storeu_ps (p, x); }
        TULMAR_UPSAMPLER_TARGET inline V add (V a, V b) { return _mm256_add_ps (a, b); }
        TULMAR_UPSAMPLER_TARGET inline V mul (V a, V b) { return _mm256_mul_ps (a, b); }
        TULMAR_UPSAMPLER_TARGET inline V splat (float x) { return _mm256_set1_ps (x); }
        TULMAR_UPSAMPLER_TARGET inline V zero() { return _mm256_setzero_ps(); }
        #include "dsp/framework/UpsamplerKernels.inc"
        #undef TULMAR_UPSAMPLER_TARGET
    } // namespace avx

    namespace avx512
    {
        #define TULMAR_UPSAMPLER_TARGET __attribute__ ((target ("avx512f")))
        using V = __m512;
        constexpr int width = 16;
        TULMAR_UPSAMPLER_TARGET inline V loadu (const float* p) { return _mm512_loadu_ps (p); }
        TULMAR_UPSAMPLER_TARGET inline void storeu (float* p, V x) { _mm512_storeu_ps (p, x); }
        TULMAR_UPSAMPLER_TARGET inline V add (V a, V b) { return _mm512_add_ps (a, b); }
        TULMAR_UPSAMPLER_TARGET inline V mul (V a, V b) { return _mm512_mul_ps (a, b); }
        TULMAR_UPSAMPLER_TARGET inline V splat (float x) { return _mm512_set1_ps (x); }
        TULMAR_UPSAMPLER_TARGET inline V zero() { return _mm512_setzero_ps(); }
        #include "dsp/framework/UpsamplerKernels.inc"
        #undef TULMAR_UPSAMPLER_TARGET
    } // namespace avx512
#endif

    struct KernelPair
    {
        ChannelKernel factor4;
        ChannelKernel factor6;
    };

    KernelPair chooseKernels()
    {
#if TULMAR_UPSAMPLER_X86
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx512f"))
            return { avx512::upsampleChannel<4, 24>, avx512::upsampleChannel<6, 16> };
        if (__builtin_cpu_supports ("avx"))
            return { avx::upsampleChannel<4, 24>, avx::upsampleChannel<6, 16> };
        return { sse2::upsampleChannel<4, 24>, sse2::upsampleChannel<6, 16> };
#else
        return { lanes::upsampleChannel<4, 24>, lanes::upsampleChannel<6, 16> };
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
