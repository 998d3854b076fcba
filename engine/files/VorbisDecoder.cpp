/*
 * Decodes Ogg Vorbis by letting libvorbisfile pull bytes from the `ByteSource` through C callbacks
 * and copying the floats it returns into `chunk`. `open` has to come first, as `seekCodec` and
 * `decodeNext` refuse while `isOpen` is false. Each successful `decodeNext` takes one block from
 * the library and records its stream position, from which the base class finds gaps and repeats.
 */
#include "engine/files/VorbisDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace Audio
{

namespace
{
/** For 1 to 8 channels: which Vorbis channel goes to each channel in WAV order. */
const std::array<std::array<int, 8>, 9> wavOrderFromVorbis { {
    {},
    { 0 },
    { 0, 1 },
    { 0, 2, 1 },                // L C R
    { 0, 1, 2, 3 },             // FL FR RL RR
    { 0, 2, 1, 3, 4 },          // FL C FR RL RR
    { 0, 2, 1, 5, 3, 4 },       // FL C FR RL RR LFE
    { 0, 2, 1, 6, 5, 3, 4 },    // FL C FR SL SR RC LFE
    { 0, 2, 1, 7, 5, 6, 3, 4 }, // FL C FR SL SR RL RR LFE
} };

constexpr int samplesPerRead = 4096;
} // namespace

struct VorbisDecoder::Callbacks
{
    static ByteSource& source (void* client) { return static_cast<VorbisDecoder*> (client)->source; }

    static size_t read (void* destination, size_t size, size_t count, void* client)
    {
        // The library expects whole items as from `fread`, not bytes: 38 bytes read for 10 items
        // of 4 give 9. A size of 0 would divide by zero.
        return size == 0 ? 0 : source (client).read (destination, size * count) / size;
    }

    static int seek (void* client, ogg_int64_t offset, int whence)
    {
        auto& s = source (client);
        // Offsets from the end are negative: -100 in a source of 1000 bytes leads to 900. A target
        // before the start is refused with -1.
        const auto base = whence == SEEK_CUR ? (ogg_int64_t) s.getPosition() : whence == SEEK_END ? (ogg_int64_t) s.getLength() : 0;
        return base + offset >= 0 && s.setPosition ((std::uint64_t) (base + offset)) ? 0 : -1;
    }

    static long tell (void* client) { return (long) source (client).getPosition(); }
};

bool VorbisDecoder::looksLikeOgg (const void* bytes, std::size_t numBytes) noexcept
{
    return numBytes >= 4 && std::memcmp (bytes, "OggS", 4) == 0;
}

VorbisDecoder::VorbisDecoder (ByteSource& s) : StreamDecoder (s), file (std::make_unique<OggVorbis_File>()) {}

VorbisDecoder::~VorbisDecoder()
{
    // `isOpen` is set as soon as the library has opened the stream, so its memory is released even
    // when `open` then returned false over the stream's channels, rate or length.
    if (isOpen)
        ov_clear (file.get());
}

bool VorbisDecoder::open()
{
    // The null entry is the close callback: the source belongs to the caller, so `ov_clear` must
    // not close it.
    const ov_callbacks callbacks { Callbacks::read, Callbacks::seek, nullptr, Callbacks::tell };
    if (ov_open_callbacks (this, file.get(), nullptr, 0, callbacks) != 0)
    {
        error = "no Ogg Vorbis stream";
        return false;
    }
    isOpen = true;

    const auto* info = ov_info (file.get(), -1);
    const auto total = ov_pcm_total (file.get(), -1);
    if (info == nullptr || info->channels < 1 || info->rate <= 0 || total < 0)
    {
        error = "an Ogg Vorbis stream without a readable length";
        return false;
    }

    sampleRate = (double) info->rate;
    numChannels = info->channels;
    headerLength = length = (std::uint64_t) total;
    return true;
}

bool VorbisDecoder::seekCodec (std::uint64_t sample)
{
    return isOpen && ov_pcm_seek (file.get(), (ogg_int64_t) sample) == 0;
}

bool VorbisDecoder::decodeNext()
{
    if (! isOpen)
        return false;

    for (;;)
    {
        // Asked before reading, because `ov_read_float` moves the position past the samples it
        // returns.
        const auto at = ov_pcm_tell (file.get());
        float** samples = nullptr;
        int link = 0;
        const auto got = ov_read_float (file.get(), &samples, samplesPerRead, &link);

        if (got > 0)
        {
            const auto* info = ov_info (file.get(), link);
            const int streamChannels = info != nullptr ? info->channels : 0;
            // Without a usable position the block is taken to follow the previous one. This needs
            // the old `chunkLength`, so it must stand before the next line.
            chunkStart = at >= 0 ? (std::uint64_t) at : chunkStart + (std::uint64_t) chunkLength;
            chunkLength = (int) got;
            reserveChunk (chunkLength);

            for (int c = 0; c < numChannels; ++c)
            {
                // In a 6-channel stream, WAV channel 3 (LFE) comes from Vorbis channel 5. A
                // chained stream may change its channel count from link to link, while
                // `numChannels` stays as `open` found it: a mono link in a stereo stream fills
                // channel 0 and leaves channel 1 silent.
                const int from = numChannels <= 8 && streamChannels == numChannels ? wavOrderFromVorbis[(std::size_t) numChannels][(std::size_t) c] : c;
                auto* out = chunk[(std::size_t) c].data();
                if (from < streamChannels)
                    std::copy_n (samples[from], chunkLength, out);
                else
                    std::fill (out, out + chunkLength, 0.0f);
            }
            return true;
        }

        if (got == 0)
            return false;

        noteBadFrame(); // a hole: the stream goes on after it
        // After a hole the loop asks for the position again, so the next block is placed where the
        // stream really goes on. Other errors end decoding.
        if (got != OV_HOLE)
            return false;
    }
}

} // namespace Audio
