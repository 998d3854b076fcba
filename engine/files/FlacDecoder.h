#pragma once

#include "engine/files/StreamDecoder.h"

#include <memory>

namespace Audio
{

/** Decodes a FLAC stream with the system's libFLAC (see `StreamDecoder`).

    Samples come out as JUCE's readers deliver them: each integer sample is left-aligned in 32
    bits and scaled by 1 / 0x7fffffff. FLAC stores its channels in WAV order already. A stream
    that does not give its length is decoded once by `open` to count it; one that gives it is
    read to its end when it holds more (`getLengthInSamples` then exceeds
    `getHeaderLengthInSamples`). */
class FlacDecoder : public StreamDecoder
{
public:
    /** Whether `bytes` (the first bytes of a file) begin a FLAC stream: "fLaC", or an ID3v2 tag
        that libFLAC skips. */
    static bool looksLikeFlac (const void* bytes, std::size_t numBytes) noexcept;

    /** The source must outlive the decoder. Nothing is read until `open`. */
    explicit FlacDecoder (ByteSource& source);
    ~FlacDecoder() override;

    bool open() override;

    int getBitsPerSample() const noexcept { return bitsPerSample; }

protected:
    bool decodeNext() override;
    bool seekCodec (std::uint64_t sample) override;

private:
    struct Callbacks;
    struct DecoderDeleter
    {
        void operator() (void* decoder) const noexcept;
    };

    /** Back to the first sample after `open` looked through the stream. */
    bool seekToStart();

    void takeFrame (std::uint64_t firstSample, int blockSize, int frameChannels, int frameBits, const std::int32_t* const* samples);

    std::unique_ptr<void, DecoderDeleter> decoder;
    int bitsPerSample = 0;
    int minBlockSize = 0;
    bool frameDelivered = false; ///< the write callback of the last decoding step ran
};

} // namespace Audio
