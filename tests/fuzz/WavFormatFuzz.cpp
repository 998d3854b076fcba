// Feeds untrusted bytes to the WAV format reader and, for samples that do not fill their bytes,
// to their conversion: the input itself, or a well-formed file of 12-bit stereo samples with
// bytes written over it (support/FuzzInput.h), so the fuzzer reaches odd fields, sizes and chunk
// lengths.
// The reader must never crash or read outside the file; a format it accepts describes frames
// that hold their channels, and its samples convert to finite values within full scale.

#include "engine/files/PcmConversion.h"
#include "engine/files/WavFormat.h"
#include "support/FuzzInput.h"
#include "support/WavFixtures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const auto file = orvala::test::wavFile ({ 1, 2, 48000, 4, 12 },
                                                    orvala::test::justifiedSamples (std::vector<std::int32_t> (512, -1000), 12, 2));
    const auto bytes = orvala::test::fuzzedBytes (data, size, file, 1);

    const auto readAt = [&bytes] (std::uint64_t offset, void* destination, std::size_t n) -> std::size_t
    {
        if (offset >= bytes.size())
            return 0;
        n = std::min<std::size_t> (n, bytes.size() - (std::size_t) offset);
        std::memcpy (destination, bytes.data() + offset, n);
        return n;
    };

    const auto format = Audio::WavFormat::read (readAt, bytes.size());
    if (! format || ! format->findDisagreement().empty())
        return 0;

    require (format->coding == Audio::WavFormat::Coding::other
             || (format->numChannels >= 1 && format->blockAlign >= format->getFrameBytes()));
    if (! format->isJustified() || ! format->hasData)
        return 0;
    require (format->getContainerBytes() <= 4);

    require (format->validBitsPerSample >= 1 && format->validBitsPerSample < 8 * format->getContainerBytes());
    require (format->dataStart <= bytes.size());

    // The frames that lie in the file, at most a few thousand.
    const auto frameBytes = (std::size_t) format->getFrameBytes();
    const auto numFrames = (int) std::min<std::size_t> ((bytes.size() - (std::size_t) format->dataStart) / frameBytes, 4096);
    std::vector<std::vector<float>> channels ((std::size_t) format->numChannels, std::vector<float> ((std::size_t) numFrames));
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data());
    Audio::PcmConversion::justifiedToFloat (format->getContainerBytes(), format->validBitsPerSample, bytes.data() + format->dataStart,
                                            numFrames, format->numChannels, pointers.data());
    for (const auto& c : channels)
        for (const float sample : c)
            require (std::isfinite (sample) && std::abs (sample) <= 1.0f);
    return 0;
}
