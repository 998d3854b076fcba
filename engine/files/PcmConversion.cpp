#include "engine/files/PcmConversion.h"

#include <algorithm>
#include <cstring>

namespace Audio::PcmConversion
{
namespace
{
constexpr float integerScale = 1.0f / (float) 0x7fffffff;

/** One sample at `b`; an integer's bytes go to the top of a 32-bit value. */
template <int Bits, bool IsFloat>
float sampleAt (const std::uint8_t* b) noexcept
{
    if constexpr (IsFloat)
    {
        float value;
        std::memcpy (&value, b, sizeof (value));
        return value;
    }
    else if constexpr (Bits == 16)
    {
        return (float) (std::int32_t) (((std::uint32_t) b[0] << 16) | ((std::uint32_t) b[1] << 24)) * integerScale;
    }
    else
    {
        return (float) (std::int32_t) (((std::uint32_t) b[0] << 8) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 24))
             * integerScale;
    }
}

template <int Bits, bool IsFloat>
void portable (const std::uint8_t* bytes, int numFrames, int numChannels, float* const* channels) noexcept
{
    constexpr int bytesPerSample = Bits / 8;
    for (int c = 0; c < numChannels; ++c)
    {
        const std::uint8_t* b = bytes + c * bytesPerSample;
        float* out = channels[c];
        for (int i = 0; i < numFrames; ++i, b += numChannels * bytesPerSample)
            out[i] = sampleAt<Bits, IsFloat> (b);
    }
}

#if TULMAR_X86
/** The vector form: runs of interleaved samples are converted four at a time (the integers'
    bytes moved to the top of each lane by one byte shuffle, then converted and scaled exactly as
    one sample at a time: an integer of at most 24 significant bits converts to float without
    rounding, and the product rounds alike), then handed out to the channels. */
template <int Bits, bool IsFloat>
TULMAR_SIMD_TARGET_AVX void vectorised (const std::uint8_t* bytes, int numFrames, int numChannels, float* const* channels) noexcept
{
    constexpr int bytesPerSample = Bits / 8;
    constexpr int framesPerRun = 512;
    const __m128 scale = _mm_set1_ps (integerScale);
    const __m128i spread = Bits == 16 ? _mm_setr_epi8 (-1, -1, 0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7)
                                      : _mm_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const std::size_t totalBytes = (std::size_t) numFrames * (std::size_t) numChannels * bytesPerSample;
    alignas (16) float run[framesPerRun * 8];

    for (int first = 0; first < numFrames; first += framesPerRun)
    {
        const int frames = std::min (framesPerRun, numFrames - first);
        const int count = frames * numChannels;
        const std::size_t offset = (std::size_t) first * (std::size_t) numChannels * bytesPerSample;
        const std::uint8_t* in = bytes + offset;
        float* const target = numChannels == 1 ? channels[0] + first : run;

        // Four samples take 8, 12 or 16 bytes; a load takes 16, which must lie in the data.
        int s = 0;
        for (; s + 4 <= count && offset + (std::size_t) s * bytesPerSample + 16 <= totalBytes; s += 4)
        {
            const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + s * bytesPerSample));
            if constexpr (IsFloat)
                _mm_storeu_ps (target + s, _mm_castsi128_ps (v));
            else
                _mm_storeu_ps (target + s, _mm_mul_ps (_mm_cvtepi32_ps (_mm_shuffle_epi8 (v, spread)), scale));
        }
        for (; s < count; ++s)
            target[s] = sampleAt<Bits, IsFloat> (in + s * bytesPerSample);

        if (numChannels == 1)
            continue;

        if (numChannels == 2)
        {
            float* left = channels[0] + first;
            float* right = channels[1] + first;
            int i = 0;
            for (; i + 4 <= frames; i += 4)
            {
                const __m128 a = _mm_load_ps (run + 2 * i), b = _mm_load_ps (run + 2 * i + 4);
                _mm_storeu_ps (left + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
                _mm_storeu_ps (right + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
            }
            for (; i < frames; ++i)
            {
                left[i] = run[2 * i];
                right[i] = run[2 * i + 1];
            }
            continue;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float* out = channels[c] + first;
            for (int i = 0; i < frames; ++i)
                out[i] = run[i * numChannels + c];
        }
    }
}
#endif

template <int Bits, bool IsFloat>
void convert (tulmar::InstructionSet set, const std::uint8_t* bytes, int numFrames, int numChannels, float* const* channels) noexcept
{
#if TULMAR_X86
    // The vector form keeps the frames of a run together: up to 8 channels.
    if (set >= tulmar::InstructionSet::avx && tulmar::canRun (set) && numChannels <= 8)
    {
        vectorised<Bits, IsFloat> (bytes, numFrames, numChannels, channels);
        return;
    }
#else
    (void) set;
#endif
    portable<Bits, IsFloat> (bytes, numFrames, numChannels, channels);
}
} // namespace

void toFloatWith (tulmar::InstructionSet set, int bits, bool isFloat, const std::uint8_t* bytes, int numFrames, int numChannels,
                  float* const* channels) noexcept
{
    if (numFrames <= 0 || numChannels <= 0)
        return;
    if (isFloat)
        convert<32, true> (set, bytes, numFrames, numChannels, channels);
    else if (bits == 16)
        convert<16, false> (set, bytes, numFrames, numChannels, channels);
    else
        convert<24, false> (set, bytes, numFrames, numChannels, channels);
}

void toFloat (int bits, bool isFloat, const std::uint8_t* bytes, int numFrames, int numChannels, float* const* channels) noexcept
{
    static const tulmar::InstructionSet widest = tulmar::widestInstructionSet();
    toFloatWith (widest, bits, isFloat, bytes, numFrames, numChannels, channels);
}

} // namespace Audio::PcmConversion
