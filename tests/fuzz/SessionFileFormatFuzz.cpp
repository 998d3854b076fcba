// Feeds untrusted bytes to the session file reader. The first byte picks the mode:
//   bit 0 clear: the rest is the file;
//   bit 0 set:   a well-formed session (the golden stereo 48 kHz one), with bytes the input
//                chooses written over it at places it chooses, or appended (bit 1), so that the
//                fuzzer reaches odd counts, lengths, kinds and names inside a plausible tree.
// The reader must never crash, read outside the bytes or keep more than it was given, and what
// it accepts must hold only what the bytes can hold.

#include "engine/offline/SessionFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

std::vector<std::uint8_t> goldenSession()
{
    const auto append = [] (std::vector<std::uint8_t>& out, const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        out.insert (out.end(), bytes, bytes + size);
    };
    const auto appendString = [&append] (std::vector<std::uint8_t>& out, const char* text)
    { append (out, text, std::strlen (text) + 1); };

    using Format = Audio::SessionFileFormat;
    std::vector<std::uint8_t> out;
    append (out, Format::magic, Format::magicSize);
    appendString (out, Format::treeType);
    append (out, "\x01\x04", 2);
    appendString (out, Format::stateProperty);
    append (out, "\x01\x01\x08", 3);
    appendString (out, Format::sampleRateProperty);
    append (out, "\x01\x09\x04\x00\x00\x00\x00\x00\x70\xe7\x40", 11);
    appendString (out, Format::blockSizeProperty);
    append (out, "\x01\x05\x01\x00\x08\x00\x00", 7);
    appendString (out, Format::channelMaskProperty);
    append (out, "\x01\x05\x01\x03\x00\x00\x00", 7);
    append (out, "\x00", 1);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    std::vector<std::uint8_t> bytes;
    if ((data[0] & 1) == 0)
    {
        bytes.assign (data + 1, data + size);
    }
    else
    {
        static const auto golden = goldenSession();
        bytes = golden;
        // Pairs of (place, byte) written over the session, or appended when bit 1 is set.
        for (std::size_t i = 1; i + 1 < size; i += 2)
        {
            if ((data[0] & 2) != 0 && data[i] == 0xff)
                bytes.push_back (data[i + 1]);
            else
                bytes[data[i] % bytes.size()] = data[i + 1];
        }
    }

    std::string error;
    // Exactly the bytes it is given: anything it reads beyond them shows under the sanitizer.
    const std::vector<std::uint8_t> exact (bytes.begin(), bytes.end());
    const auto content = Audio::SessionFileFormat::parse (exact.data(), exact.size(), error);
    require (content.has_value() == error.empty());
    if (content && content->processorState)
        require (content->processorState->size() < exact.size());
    return 0;
}
