/*
 * Walks the chunks of a RIFF or RF64 file to its first format chunk and the first data chunk after
 * that, and judges whether the format's fields fit together. `read` takes the fields as they stand
 * and refuses only bytes it cannot parse; contradictions between fields are left to
 * `findDisagreement`, which a caller has to ask separately. Sizes come from the header and are not
 * compared with the file's real extent.
 */
#include "engine/files/WavFormat.h"

#include <cstring>

namespace Audio
{

namespace
{
std::uint32_t little32 (const std::uint8_t* b) noexcept
{
    // Built byte by byte, so neither the processor's byte order nor the alignment of `b` matters.
    // The casts come before the shifts because a byte promoted to int could overflow when shifted
    // by 24.
    return (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8 | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24;
}

std::uint16_t little16 (const std::uint8_t* b) noexcept { return (std::uint16_t) (b[0] | b[1] << 8); }

std::uint64_t little64 (const std::uint8_t* b) noexcept { return (std::uint64_t) little32 (b) | (std::uint64_t) little32 (b + 4) << 32; }

bool is (const std::uint8_t* b, const char* id) noexcept { return std::memcmp (b, id, 4) == 0; }

std::string bytes (int n) { return std::to_string (n) + (n == 1 ? " byte" : " bytes"); }

/** A walk of many empty chunks ends here; JUCE's reader would walk them all for nothing. */
constexpr int maxChunks = 100000;
} // namespace

std::optional<WavFormat> WavFormat::read (const ReadAt& readAt, std::uint64_t fileSize)
{
    const auto readExactly = [&readAt] (std::uint64_t offset, void* destination, std::size_t n)
    { return readAt (offset, destination, n) == n; };

    std::uint8_t riff[12];
    if (! readExactly (0, riff, sizeof (riff)) || ! (is (riff, "RIFF") || is (riff, "RF64")) || ! is (riff + 8, "WAVE"))
        return std::nullopt;

    const bool isRF64 = is (riff, "RF64");
    std::optional<std::uint64_t> rf64DataLength;
    std::optional<WavFormat> format;

    std::uint64_t offset = 12;
    // Each turn moves on by at least the 8 header bytes, so even chunks of length 0 cannot hold
    // the walk in place.
    for (int chunks = 0; chunks < maxChunks && offset + 8 <= fileSize; ++chunks)
    {
        std::uint8_t header[8];
        if (! readExactly (offset, header, sizeof (header)))
            break;
        const std::uint32_t length = little32 (header + 4);
        const std::uint64_t body = offset + 8;

        // An RF64 file whose first chunk is anything else is rejected here, so `rf64DataLength` is
        // set by the time a data chunk reads it.
        if (isRF64 && chunks == 0)
        {
            // RF64 keeps the real sizes in the first chunk, "ds64": RIFF size, data size, ...
            std::uint8_t ds64[16];
            if (! is (header, "ds64") || length < 28 || ! readExactly (body, ds64, sizeof (ds64)))
                return std::nullopt;
            rf64DataLength = little64 (ds64 + 8);
        }
        else if (is (header, "fmt ") && ! format)
        {
            std::uint8_t fields[40] = {};
            // The length picks one of two layouts: a chunk of 18 bytes is read as 16, one of 40 or
            // more as 40. Fields that were not read stay zero.
            if (length < 16 || ! readExactly (body, fields, length >= 40 ? 40 : 16))
                return std::nullopt;

            WavFormat f;
            const auto tag = little16 (fields);
            f.numChannels = little16 (fields + 2);
            f.blockAlign = little16 (fields + 12);
            f.bitsPerSample = f.validBitsPerSample = little16 (fields + 14);
            // Other tags, and an extensible chunk shorter than 40 bytes, leave `coding` at
            // `other`; the format is still returned, so a caller can tell it from a file that is
            // no WAVE.
            if (tag == 1)
                f.coding = Coding::integer;
            else if (tag == 3)
                f.coding = Coding::floatingPoint;
            else if (tag == 0xfffe && length >= 40)
            {
                // cbSize, valid bits, channel mask, then the sub-format's GUID, whose first field
                // is the format tag it stands for.
                if (const auto valid = little16 (fields + 18); valid != 0)
                    f.validBitsPerSample = valid;
                const auto subFormat = little32 (fields + 24);
                f.coding = subFormat == 1 ? Coding::integer : subFormat == 3 ? Coding::floatingPoint : Coding::other;
            }
            format = f;
        }
        else if (is (header, "data") && format)
        {
            // A data chunk that comes before the format chunk does not get here; it is stepped
            // over like an unknown one.
            format->hasData = true;
            format->dataStart = body;
            format->dataLength = isRF64 ? *rf64DataLength : length;
            return format;
        }

        // Chunks start at even offsets, and the pad byte is not part of `length`: a chunk at 12
        // with 5 bytes of content has its body at 20 and its successor at 26.
        offset = body + length + (length & 1);
    }

    // Reached without a data chunk: `hasData` is then false, or there is no value at all when no
    // format chunk was found.
    return format;
}

std::string WavFormat::findDisagreement() const
{
    if (coding == Coding::other)
        return {};
    if (numChannels < 1 || bitsPerSample < 1)
        return "its header gives " + std::to_string (numChannels) + " channels of " + std::to_string (bitsPerSample) + "-bit samples";
    if (coding == Coding::integer && bitsPerSample > 32)
        return "its header gives integer samples of " + std::to_string (bitsPerSample) + " bits";
    if (coding == Coding::floatingPoint && bitsPerSample != 32 && bitsPerSample != 64)
        return "its header gives floating-point samples of " + std::to_string (bitsPerSample) + " bits";
    if (validBitsPerSample > bitsPerSample)
        return "its header gives " + std::to_string (validBitsPerSample) + " valid bits in samples of " + std::to_string (bitsPerSample) + " bits";
    // Two channels of 12 bits take 2 bytes each, so a block of 3 is refused and one of 4 agrees; a
    // larger block passes as well. The checks above have bounded the sample size to 64 bits by
    // now, which keeps the product well inside an int.
    if (blockAlign < getFrameBytes())
        return "its header gives " + std::to_string (numChannels) + (numChannels == 1 ? " channel" : " channels") + " of "
             + std::to_string (bitsPerSample) + "-bit samples (" + bytes (getContainerBytes()) + " each) but frames of only "
             + bytes (blockAlign);
    return {};
}

} // namespace Audio
