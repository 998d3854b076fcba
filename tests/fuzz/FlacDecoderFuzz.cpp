// Feeds untrusted bytes to the FLAC decoder. The first byte picks the mode:
//   even: the rest is the stream;
//   odd:  a well-formed stream of a few constant frames, with bytes the input chooses written over
//         it at places it chooses (so the fuzzer reaches frames with odd numbers, sizes, channel
//         counts and sample sizes).
// The decoder must never crash or read outside its buffers; it delivers at most what is asked,
// never more than its length, only samples within full scale, and nothing after its end.

#include "engine/files/FlacDecoder.h"
#include "support/FlacFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

class MemoryBytes : public Audio::FlacDecoder::ByteSource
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
void readSome (Audio::FlacDecoder& decoder, std::uint64_t limit)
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
                require (std::isfinite (channels[c][i]) && std::abs (channels[c][i]) <= 1.0f);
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

    std::vector<std::uint8_t> bytes;
    if ((data[0] & 1) == 0)
        bytes.assign (data + 1, data + size);
    else
    {
        bytes = orvala::test::constantFlacStream (48000, 2, 20000, 4096, [] (std::uint64_t frame) { return (std::int16_t) (frame * 1000); }, 20000);
        for (std::size_t i = 1; i + 3 <= size; i += 3)
            bytes[((std::size_t) data[i] << 8 | data[i + 1]) % bytes.size()] = data[i + 2];
    }

    MemoryBytes source (std::move (bytes));
    Audio::FlacDecoder decoder (source);
    if (! decoder.open())
        return 0;

    require (decoder.getNumChannels() >= 1 && decoder.getSampleRate() > 0.0);
    const auto length = decoder.getLengthInSamples();
    if (decoder.getHeaderLengthInSamples() > 0)
        require (length == decoder.getHeaderLengthInSamples());

    readSome (decoder, 1 << 20);
    require (decoder.getLengthInSamples() <= length);

    if (length > 2 && decoder.seek (length / 2))
        readSome (decoder, 1 << 16);
    return 0;
}
