#pragma once

#include <cstdint>

namespace tulmar::BinaryData
{

class Stream;

/** Packs eight characters into a type id, the first character in the least significant byte. */
constexpr std::uint64_t makeId (const char (&id)[9]) noexcept
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t> (id[i]);
    return value;
}

/** An object that can be framed in a binary state stream: an 8-character type id, a 16-bit
    version, a tagged 64-bit payload length and the payload that the object writes and reads
    itself. The frame is 19 bytes plus the payload (getSerializedSize). */
class Object
{
public:
    static constexpr std::uint64_t headerSize = 19;

    virtual ~Object() = default;

    virtual std::uint64_t getId() = 0;
    virtual std::uint16_t getVersion() = 0;

    /** The exact number of payload bytes writePayload will write. */
    virtual std::uint64_t getPayloadSize() = 0;

    /** Writes the payload at the stream's position. */
    virtual bool writePayload (Stream& stream) = 0;

    /** Reads a payload of the given version from a stream that holds exactly the payload. The
        bytes are untrusted: check counts against Stream::hasBytesFor before allocating. */
    virtual bool readPayload (std::uint16_t version, Stream& stream) = 0;

    std::uint64_t getSerializedSize() { return getPayloadSize() + headerSize; }
};

} // namespace tulmar::BinaryData
