#pragma once

// Writes WAV files by hand (standard C++ only), whatever their format fields say, with samples
// stored as the fields say: for format fields that disagree and sample sizes that are no whole
// number of bytes, which no writer makes.

#include <cstdint>
#include <vector>

namespace orvala::test
{

/** The format chunk's fields. An extensible chunk (tag 0xfffe) carries `validBits` and the
    sub-format's tag (1 PCM, 3 float). */
struct WavFields
{
    std::uint16_t tag = 1;
    std::uint16_t numChannels = 2;
    std::uint32_t sampleRate = 48000;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t validBits = 0;
    std::uint32_t subFormat = 1;
};

/** A RIFF WAVE file of the format chunk `fields` and the data chunk `data`. */
inline std::vector<std::uint8_t> wavFile (const WavFields& fields, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    const auto put = [&out] (std::uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            out.push_back ((std::uint8_t) (value >> (8 * i)));
    };
    const auto id = [&put] (const char* text) { put ((std::uint32_t) (std::uint8_t) text[0] | (std::uint32_t) (std::uint8_t) text[1] << 8
                                                   | (std::uint32_t) (std::uint8_t) text[2] << 16 | (std::uint32_t) (std::uint8_t) text[3] << 24, 4); };
    const bool extensible = fields.tag == 0xfffe;
    const std::uint32_t formatLength = extensible ? 40 : 16;

    id ("RIFF");
    put (4 + 8 + formatLength + 8 + (std::uint32_t) data.size(), 4);
    id ("WAVE");
    id ("fmt ");
    put (formatLength, 4);
    put (fields.tag, 2);
    put (fields.numChannels, 2);
    put (fields.sampleRate, 4);
    put (fields.sampleRate * fields.blockAlign, 4);
    put (fields.blockAlign, 2);
    put (fields.bitsPerSample, 2);
    if (extensible)
    {
        put (22, 2);
        put (fields.validBits, 2);
        put (fields.numChannels == 2 ? 3 : 0, 4); // channel mask
        put (fields.subFormat, 4);                // the sub-format's GUID
        for (const std::uint8_t b : { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 })
            out.push_back (b);
    }
    id ("data");
    put ((std::uint32_t) data.size(), 4);
    for (const auto b : data)
        out.push_back (b);
    return out;
}

/** Signed integer samples of `bits` bits stored left-justified in little-endian containers of
    `containerBytes` (a single byte unsigned, as WAV stores 8-bit samples), the padding bits below
    each set to ones, which a reader must ignore. */
inline std::vector<std::uint8_t> justifiedSamples (const std::vector<std::int32_t>& samples, int bits, int containerBytes)
{
    const int padding = 8 * containerBytes - bits;
    std::vector<std::uint8_t> out;
    for (const auto sample : samples)
    {
        auto value = ((std::uint32_t) sample << padding) | ((1u << padding) - 1u);
        if (containerBytes == 1)
            value += 0x80;
        for (int i = 0; i < containerBytes; ++i)
            out.push_back ((std::uint8_t) (value >> (8 * i)));
    }
    return out;
}

} // namespace orvala::test
