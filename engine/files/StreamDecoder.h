#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Audio
{

/** A compressed audio stream decoded into 32-bit float samples: the base of the FLAC and the Ogg
    Vorbis decoder. Lengths and positions are kept in 64 bits, so streams of more than 2^32
    samples read whole.

    Channels come out in the order of WAV files (front left, front right, centre, LFE, back left,
    back right, back centre, side left, side right: the first of these a stream has), whatever
    order the format stores them in.

    The decoder trusts a stream only as far as it holds: a stream that ends before the length its
    header gives ends there (`getLengthInSamples` then shrinks to what was decoded), and stretches
    that cannot be decoded, or that the stream skips or repeats, are counted (`getDamage`) and
    read as silence or dropped, so that later audio keeps its place in time. Standard C++ and the
    codec libraries only, so that a decoder can be fed untrusted bytes on its own.

    Used from one thread at a time.

    @code
    Audio::FlacDecoder decoder (byteSource);
    if (decoder.open())
        while (decoder.read (channelPointers, numChannels, 4096) > 0) { ... }
    @endcode */
class StreamDecoder
{
public:
    /** Where a decoder takes its bytes from: a seekable stream of known length. */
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
        /** Frames or pages that failed their checks or could not be parsed. */
        std::uint64_t numBadFrames = 0;
        /** Samples missing between frames, or decoded twice, that were filled or dropped. */
        std::uint64_t numMisplacedSamples = 0;
        /** The sample position of the first problem. */
        std::uint64_t firstPosition = 0;

        bool any() const noexcept { return numBadFrames > 0 || numMisplacedSamples > 0; }
    };

    virtual ~StreamDecoder() = default;

    StreamDecoder (const StreamDecoder&) = delete;
    StreamDecoder& operator= (const StreamDecoder&) = delete;

    /** Reads the stream's headers. False (with `getError`) when it is no stream of this format
        or one this decoder cannot read. */
    virtual bool open() = 0;

    /** Why `open` failed. */
    const std::string& getError() const noexcept { return error; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The samples per channel the stream holds: the header's length (or more, when the decoder
        found the stream goes on behind it) until decoding finds the stream ends earlier, from
        then on the length that was decoded. */
    std::uint64_t getLengthInSamples() const noexcept { return length; }

    /** The length the stream's headers give (the decoded length when they give none). */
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

protected:
    explicit StreamDecoder (ByteSource& s) : source (s) {}

    /** Decodes the next stretch of the stream into `chunk` (every channel, WAV order,
        `chunkLength` samples from sample `chunkStart` of the stream on). False at the end of the
        stream or when nothing more can be decoded. */
    virtual bool decodeNext() = 0;

    /** Positions the codec so that the next `decodeNext` delivers `sample` first. */
    virtual bool seekCodec (std::uint64_t sample) = 0;

    /** Counts a frame or page that could not be decoded. */
    void noteBadFrame() noexcept;

    /** Forgets the problems met so far (after a pass that only counted the stream). */
    void clearDamage() noexcept { damage = {}; }

    /** Sizes every channel of `chunk` for at least `numSamples` samples. */
    void reserveChunk (int numSamples);

    ByteSource& source;
    std::string error;
    double sampleRate = 0.0;
    int numChannels = 0;
    std::uint64_t headerLength = 0;
    std::uint64_t length = 0;

    std::vector<std::vector<float>> chunk;
    std::uint64_t chunkStart = 0;
    int chunkLength = 0;

private:
    bool decodeAndPlace();
    void markEnd() noexcept;

    std::uint64_t position = 0;
    int chunkOffset = 0; ///< samples at the chunk's front that were already delivered before
    bool ended = false;
    Damage damage;
};

} // namespace Audio
