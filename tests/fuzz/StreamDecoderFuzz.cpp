// Feeds untrusted bytes to the FLAC and the Ogg Vorbis decoder. The first byte picks the mode:
//   bit 1 clear: the FLAC decoder, else the Ogg Vorbis decoder;
//   bit 0 clear: the rest is the stream;
//   bit 0 set:   a well-formed stream (a few constant FLAC frames, or a second of encoded noise),
//                with bytes the input chooses written over it at places it chooses (so the fuzzer
//                reaches frames and pages with odd numbers, sizes, channel counts and positions).
// A decoder must never crash or read outside its buffers; it delivers at most what is asked,
// never more than its length, only finite samples (within full scale from FLAC), and nothing
// after its end. The fixed FLAC stream's header announces fewer samples than it holds, so that
// the look behind the announced end is fuzzed too.

#include "engine/files/FlacDecoder.h"
#include "engine/files/VorbisDecoder.h"
#include "support/FlacFixtures.h"
#include "support/FuzzInput.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

/** One second of stereo noise at 48 kHz as an Ogg Vorbis stream. */
std::vector<std::uint8_t> oggVorbisStream()
{
    std::vector<std::uint8_t> out;
    vorbis_info info;
    vorbis_info_init (&info);
    require (vorbis_encode_init_vbr (&info, 2, 48000, 0.4f) == 0);
    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init (&stream, 1);

    ogg_page page;
    const auto writePages = [&] (bool flush)
    {
        while (flush ? ogg_stream_flush (&stream, &page) : ogg_stream_pageout (&stream, &page))
        {
            out.insert (out.end(), page.header, page.header + page.header_len);
            out.insert (out.end(), page.body, page.body + page.body_len);
        }
    };

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout (&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin (&stream, &header);
    ogg_stream_packetin (&stream, &commentPacket);
    ogg_stream_packetin (&stream, &codebooks);
    writePages (true);

    std::uint32_t noise = 1;
    for (int done = 0; done <= 48000; done += 1024)
    {
        const int n = done < 48000 ? 1024 : 0; // 0: the end of the stream
        if (n > 0)
        {
            float** buffer = vorbis_analysis_buffer (&dsp, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer[c][i] = (float) ((noise = noise * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
        }
        vorbis_analysis_wrote (&dsp, n);
        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket (&dsp, &packet))
            {
                ogg_stream_packetin (&stream, &packet);
                writePages (false);
            }
        }
    }
    writePages (true);

    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    return out;
}

class MemoryBytes : public Audio::StreamDecoder::ByteSource
{
public:
    explicit MemoryBytes (std::vector<std::uint8_t> b) : bytes (std::move (b)) {}

    std::size_t read (void* destination, std::size_t n) override
    {
        require (position <= bytes.size());
        n = std::min<std::size_t> (n, bytes.size() - (std::size_t) position);
        if (n > 0)
            std::memcpy (destination, bytes.data() + position, n);
        position += n;
        return n;
    }

    bool setPosition (std::uint64_t p) override
    {
        if (p > bytes.size())
            return false;
        position = p;
        return true;
    }

    std::uint64_t getPosition() override { return position; }
    std::uint64_t getLength() override { return bytes.size(); }

private:
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
};

/** Reads up to `limit` samples in pieces of varying size and checks what comes out. */
void readSome (Audio::StreamDecoder& decoder, std::uint64_t limit, bool withinFullScale)
{
    constexpr int maxChannels = 8;
    std::vector<float> storage (maxChannels * 5000);
    float* channels[maxChannels];
    for (int c = 0; c < maxChannels; ++c)
        channels[c] = storage.data() + c * 5000;

    std::uint64_t done = 0;
    for (int piece = 1; done < limit; piece = piece * 7 % 4999 + 1)
    {
        const auto before = decoder.getPosition();
        const int got = decoder.read (channels, maxChannels, piece);
        require (got >= 0 && got <= piece);
        require (decoder.getPosition() == before + (std::uint64_t) got);
        require (decoder.getPosition() <= decoder.getLengthInSamples());
        for (int c = 0; c < decoder.getNumChannels() && c < maxChannels; ++c)
            for (int i = 0; i < got; ++i)
                require (std::isfinite (channels[c][i]) && (! withinFullScale || std::abs (channels[c][i]) <= 1.0f));
        if (got < piece)
        {
            require (decoder.read (channels, maxChannels, piece) == 0);
            return;
        }
        done += (std::uint64_t) got;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const bool flac = (data[0] & 2) == 0;
    static const auto flacStream = orvala::test::constantFlacStream (48000, 2, 20000, 4096,
                                                                     [] (std::uint64_t frame) { return (std::int16_t) (frame * 1000); }, 12000);
    static const auto oggStream = oggVorbisStream();

    MemoryBytes source (orvala::test::fuzzedBytes (data, size, flac ? flacStream : oggStream, 2));
    std::unique_ptr<Audio::StreamDecoder> decoder;
    if (flac)
        decoder = std::make_unique<Audio::FlacDecoder> (source);
    else
        decoder = std::make_unique<Audio::VorbisDecoder> (source);
    if (! decoder->open())
        return 0;

    require (decoder->getNumChannels() >= 1 && decoder->getSampleRate() > 0.0);
    // A stream may hold more than its header says, never less before it is read.
    const auto length = decoder->getLengthInSamples();
    require (length >= decoder->getHeaderLengthInSamples());

    readSome (*decoder, 1 << 20, flac);
    require (decoder->getLengthInSamples() <= length);

    if (length > 2 && decoder->seek (length / 2))
        readSome (*decoder, 1 << 16, flac);
    return 0;
}
