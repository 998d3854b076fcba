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
// The vector forms: runs of interleaved samples are converted several at a time (the integers'
// bytes moved to the top of each lane by a byte shuffle, then converted and scaled exactly as one
// sample at a time: an integer of at most 24 significant bits converts to float without rounding,
// and the product rounds alike), then handed out to the channels. Each set has a step that
// converts the front of a run (returning how many samples it took; a load must lie in the data)
// and one that hands out the front of a run of two channels (returning how many frames).

using ConvertStep = int (*) (const std::uint8_t* in, int count, std::size_t bytesLeft, float* target) noexcept;
using PairStep = int (*) (const float* run, int frames, float* left, float* right) noexcept;

/** Four samples at a time with 128-bit operations. */
template <int Bits, bool IsFloat>
TULMAR_SIMD_TARGET_AVX int convertFours (const std::uint8_t* in, int count, std::size_t bytesLeft, float* target) noexcept
{
    constexpr int bytesPerSample = Bits / 8;
    const __m128 scale = _mm_set1_ps (integerScale);
    const __m128i spread = Bits == 16 ? _mm_setr_epi8 (-1, -1, 0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7)
                                      : _mm_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    // Four samples take 8, 12 or 16 bytes; a load takes 16.
    int s = 0;
    for (; s + 4 <= count && (std::size_t) s * bytesPerSample + 16 <= bytesLeft; s += 4)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + s * bytesPerSample));
        if constexpr (IsFloat)
            _mm_storeu_ps (target + s, _mm_castsi128_ps (v));
        else
            _mm_storeu_ps (target + s, _mm_mul_ps (_mm_cvtepi32_ps (_mm_shuffle_epi8 (v, spread)), scale));
    }
    return s;
}

TULMAR_SIMD_TARGET_AVX int pairFours (const float* run, int frames, float* left, float* right) noexcept
{
    int i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        const __m128 a = _mm_load_ps (run + 2 * i), b = _mm_load_ps (run + 2 * i + 4);
        _mm_storeu_ps (left + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    return i;
}

/** Eight samples at a time with the 256-bit integer operations that come with AVX-512
    processors: each 128-bit half takes four samples as convertFours does (24-bit ones after the
    second four's bytes are moved into the upper half). */
template <int Bits, bool IsFloat>
TULMAR_SIMD_TARGET_AVX512 int convertEights (const std::uint8_t* in, int count, std::size_t bytesLeft, float* target) noexcept
{
    constexpr int bytesPerSample = Bits / 8;
    const __m256 scale = _mm256_set1_ps (integerScale);
    const __m256i spread24 = _mm256_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,
                                               -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m256i halves24 = _mm256_setr_epi32 (0, 1, 2, 3, 3, 4, 5, 6);
    // Eight samples take 16, 24 or 32 bytes; a load takes 16 or 32.
    constexpr std::size_t loadBytes = Bits == 16 ? 16 : 32;
    int s = 0;
    for (; s + 8 <= count && (std::size_t) s * bytesPerSample + loadBytes <= bytesLeft; s += 8)
    {
        const std::uint8_t* const at = in + s * bytesPerSample;
        if constexpr (IsFloat)
        {
            _mm256_storeu_ps (target + s, _mm256_loadu_ps (reinterpret_cast<const float*> (at)));
        }
        else if constexpr (Bits == 16)
        {
            const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at));
            const __m256i top = _mm256_slli_epi32 (_mm256_cvtepi16_epi32 (v), 16);
            _mm256_storeu_ps (target + s, _mm256_mul_ps (_mm256_cvtepi32_ps (top), scale));
        }
        else
        {
            const __m256i v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (at));
            const __m256i top = _mm256_shuffle_epi8 (_mm256_permutevar8x32_epi32 (v, halves24), spread24);
            _mm256_storeu_ps (target + s, _mm256_mul_ps (_mm256_cvtepi32_ps (top), scale));
        }
    }
    return s;
}

/** The pairs of `pairEights` from `i` on; `Streamed` writes past the caches, to channels aligned
    to 32 bytes. */
template <bool Streamed>
TULMAR_SIMD_TARGET_AVX512 int pairEightsFrom (int i, const float* run, int frames, float* left, float* right) noexcept
{
    for (; i + 8 <= frames; i += 8)
    {
        const __m256 a = _mm256_loadu_ps (run + 2 * i), b = _mm256_loadu_ps (run + 2 * i + 8);
        // Per half: (L0 L1 L4 L5 | L2 L3 L6 L7); the pairs then go back in order.
        const __m256 evens = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 odds = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        const __m256 l = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (evens), _MM_SHUFFLE (3, 1, 2, 0)));
        const __m256 r = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (odds), _MM_SHUFFLE (3, 1, 2, 0)));
        if constexpr (Streamed)
        {
            _mm256_stream_ps (left + i, l);
            _mm256_stream_ps (right + i, r);
        }
        else
        {
            _mm256_storeu_ps (left + i, l);
            _mm256_storeu_ps (right + i, r);
        }
    }
    if constexpr (Streamed)
        _mm_sfence(); // the streamed stores are seen before whatever hands the channels on
    return i;
}

/** The channels are written a vector at a time from where they are aligned to 32 bytes (a
    vector straddling two cache lines costs two stores), and past the caches: the measuring
    reads them on another core, so a store that went through this core's cache would first
    have to take the line from there. */
TULMAR_SIMD_TARGET_AVX512 int pairEights (const float* run, int frames, float* left, float* right) noexcept
{
    int i = 0;
    for (; i < frames && ((std::uintptr_t) (left + i) & 31) != 0; ++i)
    {
        left[i] = run[2 * i];
        right[i] = run[2 * i + 1];
    }
    return ((std::uintptr_t) (right + i) & 31) == 0 ? pairEightsFrom<true> (i, run, frames, left, right)
                                                    : pairEightsFrom<false> (i, run, frames, left, right);
}

/** Runs of up to 512 frames (of up to 8 channels): the front of each by the set's steps, the
    rest one sample or frame at a time. */
template <int Bits, bool IsFloat>
void vectorised (ConvertStep convertStep, PairStep pairStep, const std::uint8_t* bytes, int numFrames, int numChannels,
                 float* const* channels) noexcept
{
    constexpr int bytesPerSample = Bits / 8;
    constexpr int framesPerRun = 512;
    const std::size_t totalBytes = (std::size_t) numFrames * (std::size_t) numChannels * bytesPerSample;
    alignas (32) float run[framesPerRun * 8];

    for (int first = 0; first < numFrames; first += framesPerRun)
    {
        const int frames = std::min (framesPerRun, numFrames - first);
        const int count = frames * numChannels;
        const std::size_t offset = (std::size_t) first * (std::size_t) numChannels * bytesPerSample;
        const std::uint8_t* in = bytes + offset;
        float* const target = numChannels == 1 ? channels[0] + first : run;

        for (int s = convertStep (in, count, totalBytes - offset, target); s < count; ++s)
            target[s] = sampleAt<Bits, IsFloat> (in + s * bytesPerSample);

        if (numChannels == 1)
            continue;

        if (numChannels == 2)
        {
            float* left = channels[0] + first;
            float* right = channels[1] + first;
            for (int i = pairStep (run, frames, left, right); i < frames; ++i)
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
    // The vector forms keep the frames of a run together: up to 8 channels.
    if (set >= tulmar::InstructionSet::avx && tulmar::canRun (set) && numChannels <= 8)
    {
        if (set >= tulmar::InstructionSet::avx512)
            vectorised<Bits, IsFloat> (convertEights<Bits, IsFloat>, pairEights, bytes, numFrames, numChannels, channels);
        else
            vectorised<Bits, IsFloat> (convertFours<Bits, IsFloat>, pairFours, bytes, numFrames, numChannels, channels);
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

void justifiedToFloat (int containerBytes, int validBits, const std::uint8_t* bytes, int numFrames, int numChannels,
                       float* const* channels) noexcept
{
    if (numFrames <= 0 || numChannels <= 0 || containerBytes < 1 || containerBytes > 4)
        return;

    // The container's bytes go to the top of a 32-bit value (a byte is unsigned: its top bit
    // flips), and the padding below the sample's bits is cleared.
    const int shift = 32 - 8 * containerBytes;
    const int bits = std::clamp (validBits, 1, 8 * containerBytes);
    const std::uint32_t keep = ~0u << (32 - bits);
    const std::uint32_t flip = containerBytes == 1 ? 0x80000000u : 0u;
    const auto frameBytes = (std::size_t) numChannels * (std::size_t) containerBytes;

    for (int c = 0; c < numChannels; ++c)
    {
        const std::uint8_t* b = bytes + c * containerBytes;
        float* out = channels[c];
        for (int i = 0; i < numFrames; ++i, b += frameBytes)
        {
            std::uint32_t value = 0;
            for (int k = 0; k < containerBytes; ++k)
                value |= (std::uint32_t) b[k] << (8 * k);
            out[i] = (float) (std::int32_t) (((value << shift) ^ flip) & keep) * integerScale;
        }
    }
}

} // namespace Audio::PcmConversion
