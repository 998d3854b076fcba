#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Audio
{

/** How a WAV file says its samples are stored: the fields of its format chunk and where its data
    chunk lies, read from the file's bytes (RIFF and RF64). Standard C++ only, so that it can be
    fed untrusted bytes on its own.

    JUCE's WAV reader steps through the data in frames of channels times bits / 8 bytes, whatever
    the block size says, and reads only 8, 16, 24 and 32 bits: a file whose fields disagree is
    read misaligned, and a sample size that is no whole number of bytes comes out silent. This
    tells such files apart (`findDisagreement`, `isJustified`).

    @code
    const auto format = Audio::WavFormat::read (readAt, fileSize);
    if (format && ! format->findDisagreement().empty())
        refuse (format->findDisagreement());
    @endcode */
struct WavFormat
{
    /** Copies up to `numBytes` from `offset` of the file; returns how many (fewer at its end). */
    using ReadAt = std::function<std::size_t (std::uint64_t offset, void* destination, std::size_t numBytes)>;

    enum class Coding
    {
        integer,       ///< PCM (format 1, or extensible with the PCM sub-format)
        floatingPoint, ///< IEEE float (format 3, or extensible with the float sub-format)
        other          ///< anything else: not read as PCM
    };

    Coding coding = Coding::other;
    int numChannels = 0;
    int blockAlign = 0;
    /** The sample size the format chunk gives (the container's size in an extensible chunk). */
    int bitsPerSample = 0;
    /** The bits of each sample that carry it: an extensible chunk's valid bits when it gives any,
        else `bitsPerSample`. */
    int validBitsPerSample = 0;

    bool hasData = false;
    std::uint64_t dataStart = 0;  ///< the first byte of the data chunk's content
    std::uint64_t dataLength = 0; ///< its length in bytes as the header gives it (RF64: from "ds64")

    /** The first format chunk of a RIFF or RF64 WAVE file of `fileSize` bytes, with the first data
        chunk behind it; nothing when the bytes are no WAVE file or hold no format chunk. */
    static std::optional<WavFormat> read (const ReadAt& readAt, std::uint64_t fileSize);

    /** The bytes that hold one sample: the sample size rounded up to whole bytes. */
    int getContainerBytes() const noexcept { return (bitsPerSample + 7) / 8; }

    /** The bytes of one frame of samples as they are read: channels times container bytes. */
    int getFrameBytes() const noexcept { return numChannels * getContainerBytes(); }

    /** Why the fields cannot describe the samples (a block smaller than its channels times their
        whole bytes, integers of more than 32 bits, floating-point samples other than 32 or 64
        bits, more valid bits than the sample has), as the end of a sentence ("its header gives
        ..."); empty when they agree. */
    std::string findDisagreement() const;

    /** Integer samples that do not fill their containers (12 bits in 2 bytes, 20 in 3, an
        extensible chunk's 20 valid bits of 24): each sample stands left-justified in its
        container, the bits below it padding. */
    bool isJustified() const noexcept { return coding == Coding::integer && validBitsPerSample != 8 * getContainerBytes(); }
};

} // namespace Audio
