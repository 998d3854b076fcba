/*
 * Reads and writes numbers, raw bytes and framed objects through one moving position over a byte
 * buffer that is either owned or borrowed. The typed calls turn their value into a bit pattern and
 * pass it to writeNumber or readNumber, which check the space before putNumber or getNumber touch
 * the bytes. Writing never enlarges the buffer, so it must be sized beforehand, and a call that
 * doesn't fit returns false. Objects are framed by a header here and handle their own payload on a
 * stream passed to them.
 */
#include "dsp/framework/BinaryDataStream.h"

#include <algorithm>
#include <cstring>

namespace tulmar::BinaryData
{

Stream::Stream (bool isLittleEndian) : littleEndian (isLittleEndian ? 1 : 0)
{
}

Stream::Stream (std::uint64_t numBytes, bool isLittleEndian) : littleEndian (isLittleEndian ? 1 : 0)
{
    resize (numBytes);
}

// Borrows the bytes, so they must outlive the stream. A null pointer forces the size to 0,
// whatever numBytes says.
Stream::Stream (std::uint8_t* bytes, std::uint64_t numBytes, bool isLittleEndian)
    : data (bytes), size (bytes != nullptr ? numBytes : 0), littleEndian (isLittleEndian ? 1 : 0)
{
}

// The const_cast only lets both kinds of view share one pointer member; readOnly is what makes the
// writing calls refuse.
Stream::Stream (const std::uint8_t* bytes, std::uint64_t numBytes, bool isLittleEndian)
    : data (const_cast<std::uint8_t*> (bytes)), size (bytes != nullptr ? numBytes : 0), littleEndian (isLittleEndian ? 1 : 0), readOnly (true)
{
}

// Copies the pointer, not the bytes: both streams see the same memory but move their positions
// independently. The copy must not be used once the owner is gone or has reallocated.
Stream::Stream (const Stream& other)
    : data (other.data), size (other.size), position (other.position), littleEndian (other.littleEndian), readOnly (other.readOnly)
{
}

Stream& Stream::operator= (const Stream& other)
{
    if (this != &other)
    {
        // Own bytes are kept until the next resize: other may be a view of them.
        data = other.data;
        size = other.size;
        position = other.position;
        littleEndian = other.littleEndian;
        readOnly = other.readOnly;
    }
    return *this;
}

void Stream::resize (std::uint64_t n)
{
    if (data != storage.data())
        storage.clear(); // a view becomes an owning stream of zeros
    // Growth at least doubles the capacity: going from 100 to 120 bytes reserves 200. Reallocation
    // leaves earlier views of this storage dangling.
    if (n > storage.capacity())
        storage.reserve (static_cast<std::size_t> (std::max<std::uint64_t> (n, 2 * static_cast<std::uint64_t> (storage.capacity()))));
    storage.resize (static_cast<std::size_t> (n), 0);
    data = n > 0 ? storage.data() : nullptr;
    size = n;
    position = 0;
    readOnly = false;
}

void Stream::setPosition (std::uint64_t newPosition) noexcept
{
    // Never beyond the last byte; an empty stream stays at 0 so that size - position is never
    // negative.
    position = size > 0 ? std::min (newPosition, size - 1) : 0;
}

// Divides instead of multiplying, because count * bytesEach could wrap around. With 10 bytes left
// and 4 bytes each, a count of 2 passes and 3 fails.
bool Stream::hasBytesFor (std::uint64_t count, std::uint64_t bytesEach) const noexcept
{
    const auto remaining = getNumBytesRemaining();
    if (bytesEach == 0 || count == 0)
        return true;
    return count <= remaining / bytesEach;
}

bool Stream::canAccess (std::uint64_t count, bool forWriting) const noexcept
{
    if (forWriting && readOnly)
        return false;
    return count <= getNumBytesRemaining();
}

Stream Stream::subStream (std::uint64_t n)
{
    // On failure the position stays put and the result is a new big-endian stream, not a view.
    if (! canAccess (n, false))
        return Stream (false);

    // The view inherits byte order and write protection. This stream moves past all n bytes at
    // once, however many the view later uses.
    Stream view (*this);
    view.data = n > 0 ? data + position : nullptr;
    view.size = n;
    view.position = 0;
    position += n;
    return view;
}

//==================================================================================================
void Stream::putNumber (std::uint64_t value, int numBytes) noexcept
{
    // Callers have checked the space. For 0x1234 in two bytes, little endian stores 34 12 and big
    // endian 12 34.
    for (int i = 0; i < numBytes; ++i)
    {
        const int shift = littleEndian != 0 ? 8 * i : 8 * (numBytes - 1 - i);
        data[position + static_cast<std::uint64_t> (i)] = static_cast<std::uint8_t> (value >> shift);
    }
    position += static_cast<std::uint64_t> (numBytes);
}

std::uint64_t Stream::getNumber (int numBytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = 0; i < numBytes; ++i)
    {
        const int shift = littleEndian != 0 ? 8 * i : 8 * (numBytes - 1 - i);
        // Widening comes before the shift, since a promoted byte is an int and can't be shifted by
        // up to 56 bits.
        value |= static_cast<std::uint64_t> (data[position + static_cast<std::uint64_t> (i)]) << shift;
    }
    position += static_cast<std::uint64_t> (numBytes);
    return value;
}

bool Stream::writeNumber (std::uint64_t value, int numBytes, bool restore)
{
    if (! canAccess (static_cast<std::uint64_t> (numBytes), true))
    {
        // Nothing has been written yet, so this only has an effect at the very end, where
        // setPosition clamps: with size 4, position 4 becomes 3.
        if (restore)
            setPosition (position);
        return false;
    }
    putNumber (value, numBytes);
    return true;
}

bool Stream::readNumber (std::uint64_t& value, int numBytes, bool restore)
{
    if (! canAccess (static_cast<std::uint64_t> (numBytes), false))
    {
        if (restore)
            setPosition (position);
        return false;
    }
    value = getNumber (numBytes);
    return true;
}

bool Stream::writeBool (bool value) { return writeNumber (value ? 1 : 0, 1, true); }

bool Stream::readBool (bool& value)
{
    std::uint64_t raw = 0;
    if (! readNumber (raw, 1, true))
        return false;
    // Any non-zero byte counts as true. Like the other typed reads, a failed one leaves the
    // caller's value unchanged.
    value = raw != 0;
    return true;
}

bool Stream::writeInt8 (std::int8_t value) { return writeNumber (static_cast<std::uint8_t> (value), 1, true); }

bool Stream::readInt8 (std::int8_t& value)
{
    std::uint64_t raw = 0;
    if (! readNumber (raw, 1, true))
        return false;
    value = static_cast<std::int8_t> (static_cast<std::uint8_t> (raw));
    return true;
}

// Bytes and signed 32-bit values pass false for restore, so a failure leaves their position
// exactly as it was.
bool Stream::writeByte (std::uint8_t value) { return writeNumber (value, 1, false); }

bool Stream::readByte (std::uint8_t& value)
{
    std::uint64_t raw = 0;
    if (! readNumber (raw, 1, false))
        return false;
    value = static_cast<std::uint8_t> (raw);
    return true;
}

bool Stream::writeInt32 (std::int32_t value) { return writeNumber (static_cast<std::uint32_t> (value), 4, false); }

bool Stream::readInt32 (std::int32_t& value)
{
    std::uint64_t raw = 0;
    if (! readNumber (raw, 4, false))
        return false;
    // Going through the unsigned type of the same width brings the sign back: 0xFFFFFFFE becomes
    // -2.
    value = static_cast<std::int32_t> (static_cast<std::uint32_t> (raw));
    return true;
}

bool Stream::writeUInt32 (std::uint32_t value) { return writeNumber (value, 4, true); }

bool Stream::readUInt32 (std::uint32_t& value)
{
    std::uint64_t raw = 0;
    if (! readNumber (raw, 4, true))
        return false;
    value = static_cast<std::uint32_t> (raw);
    return true;
}

bool Stream::writeUInt64 (std::uint64_t value) { return writeNumber (value, 8, true); }
bool Stream::readUInt64 (std::uint64_t& value) { return readNumber (value, 8, true); }

bool Stream::writeFloat (float value)
{
    std::uint32_t bits = 0;
    // Copying the bits into an integer lets the stream's byte order apply to floats as well: 1.0f
    // is 0x3F800000, stored big endian as 3F 80 00 00.
    std::memcpy (&bits, &value, sizeof (bits));
    return writeNumber (bits, 4, true);
}

bool Stream::readFloat (float& value)
{
    std::uint64_t raw = 0;
    if (! readNumber (raw, 4, true))
        return false;
    const auto bits = static_cast<std::uint32_t> (raw);
    std::memcpy (&value, &bits, sizeof (value));
    return true;
}

bool Stream::writeDouble (double value)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return writeNumber (bits, 8, true);
}

bool Stream::readDouble (double& value)
{
    std::uint64_t bits = 0;
    if (! readNumber (bits, 8, true))
        return false;
    std::memcpy (&value, &bits, sizeof (value));
    return true;
}

bool Stream::writeSize (std::uint64_t value)
{
    const auto start = position;
    if (! canAccess (1, true))
    {
        setPosition (start);
        return false;
    }
    putNumber (sizeTag, 1);
    if (! canAccess (8, true))
    {
        // The tag has already been written and is not undone.
        setPosition (start + 1);
        return false;
    }
    putNumber (value, 8);
    return true;
}

bool Stream::readSize (std::uint64_t& value)
{
    const auto start = position;
    if (! canAccess (1, false))
    {
        setPosition (start);
        return false;
    }
    // A wrong tag has still been consumed, and value keeps its old content.
    if (getNumber (1) != sizeTag)
        return false;
    if (! canAccess (8, false))
    {
        setPosition (start + 1);
        return false;
    }
    value = getNumber (8);
    return true;
}

bool Stream::writeBytes (const void* bytes, std::uint64_t count)
{
    if (! canAccess (count, true) || (bytes == nullptr && count > 0))
        return false;
    // memcpy must not get a null pointer even for zero bytes, and null is accepted here when count
    // is 0.
    if (count > 0)
        std::memcpy (data + position, bytes, static_cast<std::size_t> (count));
    position += count;
    return true;
}

bool Stream::readBytes (void* bytes, std::uint64_t count)
{
    if (! canAccess (count, false) || (bytes == nullptr && count > 0))
        return false;
    if (count > 0)
        std::memcpy (bytes, data + position, static_cast<std::size_t> (count));
    position += count;
    return true;
}

//==================================================================================================
bool Stream::writeObject (Object& object)
{
    const auto payloadSize = object.getPayloadSize();
    const auto remaining = getNumBytesRemaining();
    // Subtracting in two steps avoids the wrap that payloadSize + headerSize could have. With 30
    // bytes left, a payload of 11 fits and one of 12 doesn't.
    if (readOnly || payloadSize > remaining || remaining - payloadSize < Object::headerSize)
        return false;

    const auto start = position;
    const auto id = object.getId();
    const auto version = object.getVersion();
    const auto announcedSize = object.getPayloadSize();

    // The id goes out lowest byte first in either byte order, so the characters given to makeId
    // appear in reading order. Version and size follow the stream's order.
    for (int i = 0; i < 8; ++i)
        putNumber ((id >> (8 * i)) & 0xff, 1);
    putNumber (version, 2);
    if (! writeSize (announcedSize))
    {
        setPosition (start);
        return false;
    }
    // The bytes written aren't compared with the announced size, and a failing payload leaves the
    // header in place.
    return object.writePayload (*this);
}

bool Stream::readObject (Object& object)
{
    // This one check covers the unchecked getNumber calls below: 8 id bytes, 2 for the version, 1
    // tag and 8 for the size make 19. Later failures don't rewind the position.
    if (getNumBytesRemaining() < Object::headerSize)
        return false;

    std::uint8_t idBytes[8];
    for (auto& byte : idBytes)
        byte = static_cast<std::uint8_t> (getNumber (1));
    const auto version = static_cast<std::uint16_t> (getNumber (2));

    if (getNumber (1) != sizeTag)
        return false;

    const auto payloadSize = getNumber (8);
    if (payloadSize > getNumBytesRemaining())
        return false;

    const auto id = object.getId();
    for (int i = 0; i < 8; ++i)
        if (idBytes[i] != static_cast<std::uint8_t> ((id >> (8 * i)) & 0xff))
            return false;

    // The view keeps the object inside its own payload. This stream already stands behind the
    // frame, even if readPayload fails or stops early.
    auto payload = subStream (payloadSize);
    return object.readPayload (version, payload);
}

} // namespace tulmar::BinaryData
