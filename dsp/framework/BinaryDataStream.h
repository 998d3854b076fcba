#pragma once

#include "dsp/framework/BinaryDataObject.h"

#include <cstdint>
#include <vector>

namespace tulmar::BinaryData
{

/** A byte buffer with a read/write position and a byte order, in which the meters save and from
    which they restore their state snapshots.

    Every operation reports success as a bool and nothing throws; a write fails when it does not
    fit (streams never grow while writing), a read when fewer bytes remain than it needs, and no
    operation reads or writes past the end. Numbers are stored in stream order: big-endian unless
    the stream is little-endian (every stream the system creates is big-endian).

    A stream made with a size owns its (zeroed) bytes; a stream made over external bytes does not,
    and the bytes must outlive it. Copies are views of the same bytes at the same position; they are
    valid only while the bytes live. A view made over constant bytes refuses every write. Used by
    one thread at a time. */
class Stream
{
public:
    /** Empty stream that will own its bytes. */
    explicit Stream (bool littleEndian = false);

    /** Owns `size` zero bytes; position 0. */
    Stream (std::uint64_t size, bool littleEndian);

    /** A view over external bytes; position 0. */
    Stream (std::uint8_t* bytes, std::uint64_t size, bool littleEndian);

    /** A read-only view over external bytes (every write fails); position 0. */
    Stream (const std::uint8_t* bytes, std::uint64_t size, bool littleEndian);

    /** A view of the same bytes with the same size, position and byte order. */
    Stream (const Stream& other);
    Stream& operator= (const Stream& other);

    /** Owns n bytes (leading bytes kept, new ones zero); position 0. */
    void resize (std::uint64_t n);

    /** The first byte (null when empty, and for a read-only view). */
    std::uint8_t* getData() noexcept { return readOnly ? nullptr : data; }
    const std::uint8_t* getData() const noexcept { return data; }
    std::uint64_t getSize() const noexcept { return size; }
    std::uint64_t getPosition() const noexcept { return position; }
    bool isLittleEndian() const noexcept { return littleEndian != 0; }

    /** Moves the position; never beyond size - 1 on a non-empty stream (and to 0 on an empty one). */
    void setPosition (std::uint64_t newPosition) noexcept;

    /** size - position. */
    std::uint64_t getNumBytesRemaining() const noexcept { return size - position; }

    /** True when at least count × bytesEach bytes remain (no overflow): check counts read from the
        stream before allocating for them. */
    bool hasBytesFor (std::uint64_t count, std::uint64_t bytesEach) const noexcept;

    /** A non-owning view over the next n bytes (position 0, same byte order), advancing this
        stream past them; an empty big-endian view, with this stream untouched, when fewer remain. */
    Stream subStream (std::uint64_t n);

    //==============================================================================================
    static constexpr std::uint64_t sizeOfBool() noexcept { return 1; }
    static constexpr std::uint64_t sizeOfInt8() noexcept { return 1; }
    static constexpr std::uint64_t sizeOfByte() noexcept { return 1; }
    static constexpr std::uint64_t sizeOfInt32() noexcept { return 4; }
    static constexpr std::uint64_t sizeOfUInt32() noexcept { return 4; }
    static constexpr std::uint64_t sizeOfUInt64() noexcept { return 8; }
    static constexpr std::uint64_t sizeOfFloat() noexcept { return 4; }
    static constexpr std::uint64_t sizeOfDouble() noexcept { return 8; }
    static constexpr std::uint64_t sizeOfSize() noexcept { return 9; }

    /** The tag byte in front of every size field. */
    static constexpr std::uint8_t sizeTag = 0x6E;

    bool writeBool (bool value);
    bool readBool (bool& value);
    bool writeInt8 (std::int8_t value);
    bool readInt8 (std::int8_t& value);
    bool writeByte (std::uint8_t value);
    bool readByte (std::uint8_t& value);
    bool writeInt32 (std::int32_t value);
    bool readInt32 (std::int32_t& value);
    bool writeUInt32 (std::uint32_t value);
    bool readUInt32 (std::uint32_t& value);
    bool writeUInt64 (std::uint64_t value);
    bool readUInt64 (std::uint64_t& value);
    bool writeFloat (float value);
    bool readFloat (float& value);
    bool writeDouble (double value);
    bool readDouble (double& value);

    /** The tag 0x6E, then the value as an unsigned 64-bit number. */
    bool writeSize (std::uint64_t value);
    bool readSize (std::uint64_t& value);

    /** The bytes unchanged, without a length. */
    bool writeBytes (const void* bytes, std::uint64_t count);
    bool readBytes (void* bytes, std::uint64_t count);

    //==============================================================================================
    /** Writes one frame: id characters, version, size field, payload. Fails without writing when
        the frame does not fit; the header stays written when the payload writer fails. */
    bool writeObject (Object& object);

    /** Reads one frame into the object: rejects a short header, a wrong tag, a length beyond the
        stream and another object's id before the payload reader runs; the reader sees only the
        announced payload, and the position moves past the whole payload. */
    bool readObject (Object& object);

private:
    bool canAccess (std::uint64_t count, bool forWriting) const noexcept;
    void putNumber (std::uint64_t value, int numBytes) noexcept;
    std::uint64_t getNumber (int numBytes) noexcept;
    bool writeNumber (std::uint64_t value, int numBytes, bool restore);
    bool readNumber (std::uint64_t& value, int numBytes, bool restore);

    std::vector<std::uint8_t> storage;
    std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::int32_t littleEndian = 0;
    bool readOnly = false;
};

} // namespace tulmar::BinaryData
