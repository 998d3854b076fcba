#pragma once

// Writes small FLAC streams by hand (standard C++ only): every frame holds one constant value
// per channel, so a stream of more than 2^32 samples takes about a megabyte.

#include <cstdint>
#include <functional>
#include <vector>

namespace orvala::test
{

/** The bytes of a FLAC stream of `totalSamples` 16-bit samples per channel in frames of
    `blockSize` samples (the last one shorter), each channel of frame i holding the constant
    `valueOfFrame (i)`. `headerTotalSamples` is what STREAMINFO announces (normally the same). */
inline std::vector<std::uint8_t> constantFlacStream (std::uint32_t sampleRate, int numChannels, std::uint64_t totalSamples,
                                                     std::uint32_t blockSize,
                                                     const std::function<std::int16_t (std::uint64_t)>& valueOfFrame,
                                                     std::uint64_t headerTotalSamples)
{
    std::vector<std::uint8_t> out { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 }; // last metadata block: STREAMINFO

    const auto put = [&out] (std::uint64_t value, int numBytes)
    {
        for (int i = numBytes - 1; i >= 0; --i)
            out.push_back ((std::uint8_t) (value >> (8 * i)));
    };
    put (blockSize, 2);
    put (blockSize, 2);
    put (0, 3); // frame sizes unknown
    put (0, 3);
    // 20 bits rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits total samples.
    put (((std::uint64_t) sampleRate << 44) | ((std::uint64_t) (numChannels - 1) << 41) | ((std::uint64_t) 15 << 36)
             | (headerTotalSamples & 0xFFFFFFFFFull),
         8);
    put (0, 8); // no MD5
    put (0, 8);

    const auto crc8 = [] (const std::uint8_t* data, std::size_t n)
    {
        std::uint8_t crc = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            crc ^= data[i];
            for (int b = 0; b < 8; ++b)
                crc = (std::uint8_t) ((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    };
    const auto crc16 = [] (const std::uint8_t* data, std::size_t n)
    {
        std::uint16_t crc = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            crc ^= (std::uint16_t) (data[i] << 8);
            for (int b = 0; b < 8; ++b)
                crc = (std::uint16_t) ((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
    };

    std::uint64_t frameIndex = 0;
    for (std::uint64_t done = 0; done < totalSamples; done += blockSize, ++frameIndex)
    {
        const auto frameStart = out.size();
        const auto length = (std::uint32_t) std::min<std::uint64_t> (blockSize, totalSamples - done);

        out.push_back (0xFF);
        out.push_back (0xF8);                                    // sync, fixed block size
        out.push_back (0x70);                                    // 16-bit block size at the end, rate from STREAMINFO
        out.push_back ((std::uint8_t) ((numChannels - 1) << 4)); // independent channels, bits from STREAMINFO

        // The frame number, UTF-8 coded.
        const auto n = frameIndex;
        if (n < 0x80)
            out.push_back ((std::uint8_t) n);
        else if (n < 0x800)
        {
            out.push_back ((std::uint8_t) (0xC0 | (n >> 6)));
            out.push_back ((std::uint8_t) (0x80 | (n & 0x3F)));
        }
        else if (n < 0x10000)
        {
            out.push_back ((std::uint8_t) (0xE0 | (n >> 12)));
            out.push_back ((std::uint8_t) (0x80 | ((n >> 6) & 0x3F)));
            out.push_back ((std::uint8_t) (0x80 | (n & 0x3F)));
        }
        else
        {
            out.push_back ((std::uint8_t) (0xF0 | (n >> 18)));
            out.push_back ((std::uint8_t) (0x80 | ((n >> 12) & 0x3F)));
            out.push_back ((std::uint8_t) (0x80 | ((n >> 6) & 0x3F)));
            out.push_back ((std::uint8_t) (0x80 | (n & 0x3F)));
        }

        put (length - 1, 2);
        out.push_back (crc8 (out.data() + frameStart, out.size() - frameStart));

        const auto value = (std::uint16_t) valueOfFrame (frameIndex);
        for (int c = 0; c < numChannels; ++c)
        {
            out.push_back (0x00); // CONSTANT subframe, no wasted bits
            put (value, 2);
        }

        const auto crc = crc16 (out.data() + frameStart, out.size() - frameStart);
        put (crc, 2);
    }

    return out;
}

} // namespace orvala::test
