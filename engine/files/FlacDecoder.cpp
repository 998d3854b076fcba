/*
 * Turns a FLAC stream into blocks of float samples through libFLAC, which pulls its bytes from the
 * byte source and hands back what it decoded through C callbacks. These run inside the libFLAC
 * calls made here, so results are picked up from members afterwards: the stream information sets
 * the format fields, and `takeFrame` fills the chunk. `open` has to succeed first: it creates the
 * decoder, reads the header, settles the length and returns to the start. From then on
 * `decodeNext` brings one frame per call and `seekCodec` moves to another sample.
 */
#include "engine/files/FlacDecoder.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Audio
{

namespace
{
// The class holds its decoder as a plain `void` pointer, which keeps libFLAC's header out of the
// class's own header.
FLAC__StreamDecoder* asDecoder (void* decoder) noexcept { return static_cast<FLAC__StreamDecoder*> (decoder); }

/** The scale JUCE's readers give integer samples left-aligned in 32 bits. */
constexpr float integerToFloat = 1.0f / 0x7fffffff;
} // namespace

//==================================================================================================
struct FlacDecoder::Callbacks
{
    // `client` is the `this` that `open` registered with libFLAC, so the object must stay at its
    // address while the decoder lives.
    static FlacDecoder& self (void* client) { return *static_cast<FlacDecoder*> (client); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        // A request for no bytes would come back as 0 below and pass for the end of the stream.
        if (*bytes == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = self (client).source.read (buffer, *bytes);
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        return self (client).source.setPosition (offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                         : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = self (client).source.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* streamLength, void* client)
    {
        *streamLength = self (client).source.getLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof (const FLAC__StreamDecoder*, void* client)
    {
        auto& source = self (client).source;
        return source.getPosition() >= source.getLength();
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
    {
        auto& decoder = self (client);
        const auto& header = frame->header;
        // A frame states either its first sample or its own index; an index counts blocks of equal
        // size, so frame 3 of 4096-sample blocks starts at sample 12288.
        const auto first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                             ? header.number.sample_number
                             : (std::uint64_t) header.number.frame_number * (std::uint64_t) decoder.minBlockSize;
        decoder.takeFrame (first, (int) header.blocksize, (int) header.channels, (int) header.bits_per_sample, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        // This also runs again whenever `seekCodec` returns to sample 0, and then overwrites
        // `headerLength` with the announced value.
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& decoder = self (client);
        const auto& info = block->data.stream_info;
        decoder.sampleRate = (double) info.sample_rate;
        decoder.numChannels = (int) info.channels;
        decoder.bitsPerSample = (int) info.bits_per_sample;
        decoder.minBlockSize = (int) info.min_blocksize;
        decoder.headerLength = info.total_samples;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        self (client).noteBadFrame();
    }
};

void FlacDecoder::DecoderDeleter::operator() (void* d) const noexcept
{
    // Finishing does nothing to a decoder that was never initialised, so this also serves when
    // `open` fails early.
    FLAC__stream_decoder_finish (asDecoder (d));
    FLAC__stream_decoder_delete (asDecoder (d));
}

//==================================================================================================
bool FlacDecoder::looksLikeFlac (const void* bytes, std::size_t numBytes) noexcept
{
    // The size is tested first, so neither comparison reads past the bytes given. An ID3 tag can
    // stand before other formats too; `open` finds out whether FLAC follows.
    return numBytes >= 4 && (std::memcmp (bytes, "fLaC", 4) == 0 || std::memcmp (bytes, "ID3", 3) == 0);
}

FlacDecoder::FlacDecoder (ByteSource& s) : StreamDecoder (s) {}

FlacDecoder::~FlacDecoder() = default;

bool FlacDecoder::open()
{
    decoder.reset (FLAC__stream_decoder_new());
    if (decoder == nullptr)
    {
        error = "out of memory";
        return false;
    }

    auto* d = asDecoder (decoder.get());
    // A checksum result would only come from finishing the decoder, and the deleter ignores what
    // that returns.
    FLAC__stream_decoder_set_md5_checking (d, false);

    if (FLAC__stream_decoder_init_stream (d, Callbacks::read, Callbacks::seek, Callbacks::tell, Callbacks::length,
                                          Callbacks::eof, Callbacks::write, Callbacks::metadata, Callbacks::error, this)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        error = "the FLAC decoder could not start";
        return false;
    }

    // libFLAC can report success at the end of a stream without having delivered any stream
    // information, so the fields themselves are tested as well.
    if (! FLAC__stream_decoder_process_until_end_of_metadata (d) || numChannels < 1 || ! (sampleRate > 0.0))
    {
        error = "no FLAC stream information";
        return false;
    }

    // A stream that does not say how long it is is counted once. One that says is looked at
    // behind its announced last sample: a header that announces too few samples (a stream
    // written on after its header, a damaged header) would leave the rest unread. Only the part
    // behind that sample is decoded for it.
    const auto announced = headerLength;
    // `end` stays 0 when nothing follows the announced end. With 10000 samples announced and later
    // frames reaching 12288, the length becomes 12288 while the header length stays 10000.
    std::uint64_t end = 0;
    if (announced == 0 || seekCodec (announced - 1))
        while (decodeNext())
            end = std::max (end, chunkStart + (std::uint64_t) chunkLength);
    // else cut off before its announced end (or not seekable): that is found out while reading.

    length = std::max (announced, end);
    clearDamage();
    if (! seekToStart())
        return false;
    headerLength = announced == 0 ? length : announced; // going back read the header again
    return true;
}

bool FlacDecoder::seekToStart()
{
    if (seek (0))
        return true;
    error = "the FLAC stream cannot be read from its start again";
    return false;
}

bool FlacDecoder::seekCodec (std::uint64_t sample)
{
    // From the start again by re-reading the stream (which works whatever the stream says about
    // its length); elsewhere by libFLAC's search, which delivers the frame from `sample` on.
    auto* d = asDecoder (decoder.get());
    if (d == nullptr)
        return false;
    if (FLAC__stream_decoder_get_state (d) == FLAC__STREAM_DECODER_END_OF_STREAM)
        FLAC__stream_decoder_flush (d);

    // Re-reading the header delivers no audio, so after a move to sample 0 the first frame comes
    // from the next `decodeNext`. libFLAC's search instead runs the write callback before it
    // returns, so the chunk is already filled then.
    const bool ok = sample == 0 ? FLAC__stream_decoder_reset (d) && FLAC__stream_decoder_process_until_end_of_metadata (d)
                                : FLAC__stream_decoder_seek_absolute (d, sample);
    // After a failed search libFLAC stays in an error state and decodes nothing more until it is
    // flushed or reset.
    if (! ok)
        FLAC__stream_decoder_flush (d);
    return ok;
}

bool FlacDecoder::decodeNext()
{
    auto* d = asDecoder (decoder.get());
    if (d == nullptr)
        return false;

    for (;;)
    {
        // Cleared before the step because the write callback sets it during the step. A step can
        // succeed without delivering audio, for instance on a metadata block, and the loop then
        // tries the next one.
        frameDelivered = false;
        const bool ok = FLAC__stream_decoder_process_single (d);
        if (frameDelivered)
            return true;

        const auto state = FLAC__stream_decoder_get_state (d);
        if (! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
        {
            // Reaching the end is no damage; only a step that failed elsewhere counts as a bad
            // frame.
            if (! ok && state != FLAC__STREAM_DECODER_END_OF_STREAM)
                noteBadFrame();
            return false;
        }
    }
}

void FlacDecoder::takeFrame (std::uint64_t first, int blockSize, int frameChannels, int frameBits, const std::int32_t* const* samples)
{
    frameDelivered = true;
    chunkStart = first;
    chunkLength = std::max (0, blockSize);
    reserveChunk (chunkLength);

    // Moves the sample's top bit to bit 31: 16 bits shift by 16, 24 bits by 8. A 16-bit 16384
    // becomes 0x40000000 and comes out as 0.5, and -32768 as -1. The clamp keeps the shift below
    // 32, where it would be undefined.
    const int shift = std::clamp (32 - frameBits, 0, 31);
    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = chunk[(std::size_t) c].data();
        // The channel count comes from the stream information, and a frame may carry fewer; its
        // missing channels become silence instead of keeping the previous chunk's samples.
        if (c >= frameChannels)
        {
            std::fill (out, out + chunkLength, 0.0f);
            continue;
        }

        const auto* in = samples[c];
        for (int i = 0; i < chunkLength; ++i)
            out[i] = (float) (std::int32_t) ((std::uint32_t) in[i] << shift) * integerToFloat;
    }
}

} // namespace Audio
