#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Audio
{

/** Decodes a FLAC stream with the system's libFLAC into 32-bit float samples, keeping the
    length and every position in 64 bits (streams of more than 2^32 samples read whole).

    Samples come out as JUCE's readers deliver them: each integer sample is left-aligned in 32
    bits and scaled by 1 / 0x7fffffff. The decoder trusts the stream only as far as it holds: a
    stream that ends before the length its header gives ends there (`getLengthInSamples` then
    shrinks to what was decoded), and frames that cannot be decoded or that leave a gap are
    reported (`getDamage`) and read as silence, so that later audio keeps its place in time.
    Standard C++ and libFLAC only, so that it can be fed untrusted bytes on its own.

    Used from one thread at a time.

    @code
    Audio::FlacDecoder decoder (byteSource);
    if (decoder.open())
        while (decoder.read (channelPointers, numChannels, 4096) > 0) { ... }
    @endcode */
class FlacDecoder
{
public:
    /** Where the decoder takes its bytes from: a seekable stream of known length. */
    class ByteSource
    {
    public:
        virtual ~ByteSource() = default;
        /** Copies up to `numBytes` from the current position; fewer only at the end. */
        virtual std::size_t read (void* destination, std::size_t numBytes) = 0;
        virtual bool setPosition (std::uint64_t position) = 0;
        virtual std::uint64_t getPosition() = 0;
        virtual std::uint64_t getLength() = 0;
    };

    /** What went wrong while decoding; empty while the stream decodes cleanly. */
    struct Damage
    {
        /** Frames that failed their checks or could not be parsed (read as silence). */
        std::uint64_t numBadFrames = 0;
        /** Samples missing between frames, or decoded twice, that were filled or dropped. */
        std::uint64_t numMisplacedSamples = 0;
        /** The sample position of the first problem. */
        std::uint64_t firstPosition = 0;

        bool any() const noexcept { return numBadFrames > 0 || numMisplacedSamples > 0; }
    };

    /** Whether `bytes` (the first bytes of a file) begin a FLAC stream: "fLaC", or an ID3v2 tag
        that libFLAC skips. */
    static bool looksLikeFlac (const void* bytes, std::size_t numBytes) noexcept;

    /** The source must outlive the decoder. Nothing is read until `open`. */
    explicit FlacDecoder (ByteSource& source);
    ~FlacDecoder();

    FlacDecoder (const FlacDecoder&) = delete;
    FlacDecoder& operator= (const FlacDecoder&) = delete;

    /** Reads the stream's metadata. False (with `getError`) when it is no FLAC stream or one this
        decoder cannot read. A stream that does not give its length is decoded once to count it. */
    bool open();

    /** Why `open` failed. */
    const std::string& getError() const noexcept { return error; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getBitsPerSample() const noexcept { return bitsPerSample; }

    /** The samples per channel the stream holds: the header's length until decoding finds the
        stream ends earlier, from then on the length that was decoded. */
    std::uint64_t getLengthInSamples() const noexcept { return length; }

    /** The length the stream's header gives (0 when it gives none). */
    std::uint64_t getHeaderLengthInSamples() const noexcept { return headerLength; }

    /** The position of the next sample `read` delivers. */
    std::uint64_t getPosition() const noexcept { return position; }

    /** Moves to `sample` (at most the length). False when the stream cannot be positioned there;
        the decoder then stands at the end. */
    bool seek (std::uint64_t sample);

    /** Decodes up to `numSamples` samples of each channel from the current position into
        `destinations` (`numDestinations` channels; channels the stream lacks are left alone,
        channels it has beyond them are dropped). Returns how many samples each destination got:
        fewer than asked only at the end of the stream. */
    int read (float* const* destinations, int numDestinations, int numSamples);

    /** The problems met so far. */
    const Damage& getDamage() const noexcept { return damage; }

private:
    struct Callbacks;
    struct DecoderDeleter
    {
        void operator() (void* decoder) const noexcept;
    };

    bool decodeNextFrame();
    void takeFrame (std::uint64_t firstSample, int blockSize, int frameChannels, int frameBits, const std::int32_t* const* samples);
    void noteBadFrame();
    void markEnd();

    ByteSource& source;
    std::unique_ptr<void, DecoderDeleter> decoder;
    std::string error;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    int minBlockSize = 0;
    std::uint64_t headerLength = 0;
    std::uint64_t length = 0;
    std::uint64_t position = 0;

    // The decoded frame that `read` takes samples from: samples from `frameStart` on.
    std::vector<std::vector<float>> frame;
    std::uint64_t frameStart = 0;
    int frameLength = 0;
    bool frameDelivered = false; ///< the write callback of the last decoding step ran
    bool ended = false;          ///< nothing more will be decoded
    bool badFramePending = false;
    Damage damage;
};

} // namespace Audio
