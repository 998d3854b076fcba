// Feeds untrusted bytes to the binary state stream: a script of reads, seeks, sub-streams and
// framed objects (with nested, size-tagged inner blocks) runs over the rest of the input. The
// stream must never read or write outside its bytes, never move its position past the end, and
// objects that were read must write and read back unchanged.

#include "dsp/framework/BinaryDataStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using tulmar::BinaryData::makeId;
using tulmar::BinaryData::Object;
using tulmar::BinaryData::Stream;

namespace
{
// Traps instead of using assert, so the check stays active in release builds and the fuzzer sees a
// failure as a crash.
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

// A position equal to the size is valid and means that everything is consumed. An empty stream may
// have a null data pointer.
void checkInvariants (const Stream& stream)
{
    require (stream.getPosition() <= stream.getSize());
    require (stream.getSize() == 0 || stream.getData() != nullptr);
}

/** A list of floats and a list of nested objects, each nested one embedded as a size-tagged block. */
class FuzzObject : public Object
{
public:
    // Depth 0 is the outermost object. It limits nesting while reading and is neither written nor
    // compared.
    explicit FuzzObject (int nestingDepth = 0) : depth (nestingDepth) {}

    std::uint64_t getId() override { return makeId ("LdMtrWHs"); }
    std::uint16_t getVersion() override { return 1; }

    // Must match writePayload byte for byte: a value count, the floats, a child count, then a size
    // tag and the serialized child for each one. Two floats and no children take two sizes plus
    // two floats. roundTrip allocates exactly this much and traps if the written length differs.
    std::uint64_t getPayloadSize() override
    {
        std::uint64_t total = Stream::sizeOfSize() + values.size() * Stream::sizeOfFloat() + Stream::sizeOfSize();
        for (auto& child : children)
            total += Stream::sizeOfSize() + child.getSerializedSize();
        return total;
    }

    bool writePayload (Stream& stream) override
    {
        if (! stream.writeSize (values.size()))
            return false;
        for (float v : values)
            if (! stream.writeFloat (v))
                return false;
        if (! stream.writeSize (children.size()))
            return false;
        for (auto& child : children)
        {
            const auto size = child.getSerializedSize();
            if (! stream.writeSize (size))
                return false;
            // The child writes into a block of its own size. Nothing else moves the parent, so
            // taking the block must also advance it past those bytes. A shorter block means the
            // parent ran out of room.
            auto block = stream.subStream (size);
            if (block.getSize() != size || ! block.writeObject (child))
                return false;
        }
        return true;
    }

    bool readPayload (std::uint16_t, Stream& stream) override
    {
        std::uint64_t count = 0;
        // The count comes from the input, so it is checked against the bytes left before it sizes
        // an allocation.
        if (! stream.readSize (count) || ! stream.hasBytesFor (count, Stream::sizeOfFloat()))
            return false;
        values.assign (static_cast<std::size_t> (count), 0.0f);
        for (auto& v : values)
            if (! stream.readFloat (v))
                return false;

        std::uint64_t numChildren = 0;
        // Children are accepted at depths 0 to 3; an object at depth 4 may only declare zero. This
        // bounds the recursion, and the byte check bounds the loop by the smallest possible child,
        // a size tag plus a header.
        if (! stream.readSize (numChildren) || depth >= 4 || ! stream.hasBytesFor (numChildren, Stream::sizeOfSize() + Object::headerSize))
            return numChildren == 0;
        for (std::uint64_t i = 0; i < numChildren; ++i)
        {
            std::uint64_t size = 0;
            if (! stream.readSize (size))
                return false;
            auto block = stream.subStream (size);
            checkInvariants (stream);
            checkInvariants (block);
            // A size tag larger than the remaining bytes shows up as a block of another size and
            // rejects the object.
            if (block.getSize() != size)
                return false;
            FuzzObject child (depth + 1);
            if (! block.readObject (child))
                return false;
            // When a later child fails, those already added stay in the list, so callers use the
            // object only if the read succeeded.
            children.push_back (std::move (child));
        }
        return true;
    }

    bool sameAs (const FuzzObject& other) const
    {
        if (values.size() != other.values.size() || children.size() != other.children.size())
            return false;
        // Compares bits, because input bytes can form a NaN, which is unequal to itself. Empty
        // lists are skipped since their data pointer may be null.
        if (! values.empty() && std::memcmp (values.data(), other.values.data(), values.size() * sizeof (float)) != 0)
            return false;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (! children[i].sameAs (other.children[i]))
                return false;
        return true;
    }

    std::vector<float> values;
    std::vector<FuzzObject> children;

private:
    int depth;
};

void roundTrip (FuzzObject& object, bool littleEndian)
{
    Stream out (object.getSerializedSize(), littleEndian);
    require (out.writeObject (object));
    // Ending exactly at the end proves that the computed size was neither too large nor too small.
    require (out.getPosition() == out.getSize());

    Stream in (out.getData(), out.getSize(), littleEndian);
    FuzzObject back;
    require (in.readObject (back));
    require (back.sameAs (object));
}

// Runs one operation per script byte, selected by its value modulo 16. Reads may fail, and most
// results are ignored; what counts is that the invariants hold after every step.
void runScript (Stream& stream, const std::uint8_t* script, std::size_t scriptSize, int depth)
{
    for (std::size_t i = 0; i < scriptSize; ++i)
    {
        const std::uint8_t op = script[i];
        // The argument is the following byte, or 0 at the end of the script. Operations that use
        // it skip it with ++i; for the others it runs as the next operation.
        const std::uint8_t argument = i + 1 < scriptSize ? script[i + 1] : 0;
        bool b;
        std::int8_t i8;
        std::uint8_t u8;
        std::int32_t i32;
        std::uint32_t u32;
        std::uint64_t u64;
        float f;
        double d;

        switch (op % 16)
        {
            case 0: stream.readBool (b); break;
            case 1: stream.readInt8 (i8); break;
            case 2: stream.readByte (u8); break;
            case 3: stream.readInt32 (i32); break;
            case 4: stream.readUInt32 (u32); break;
            case 5: stream.readUInt64 (u64); break;
            case 6: stream.readFloat (f); break;
            case 7: stream.readDouble (d); break;
            case 8:
                // The size is tested first because it is unset if the read fails. Once hasBytesFor
                // has agreed, reading that many bytes must succeed.
                if (stream.readSize (u64) && stream.hasBytesFor (u64, 1))
                {
                    std::vector<std::uint8_t> bytes (static_cast<std::size_t> (u64));
                    require (stream.readBytes (bytes.data(), u64));
                }
                break;
            case 9:
            {
                // An argument is at most 255, so it always fits the 256 bytes.
                std::uint8_t sink[256];
                stream.readBytes (sink, argument);
                ++i;
                break;
            }
            // The upper four bits of the operation scale the target: 0x3A with argument 100 seeks
            // to 300. This reaches up to 3825, so seeks past the end are tried too.
            case 10: stream.setPosition (static_cast<std::uint64_t> (argument) * (op >> 4)); ++i; break;
            case 11:
            {
                auto sub = stream.subStream (argument);
                checkInvariants (sub);
                // The sub-stream runs the first half of the script left after the argument: with
                // 20 bytes and i = 4, that is 7 bytes from index 6. The parent then runs the same
                // bytes itself. Depth 3 runs its script but opens no further level.
                if (depth < 3)
                    runScript (sub, script + i + 2 < script + scriptSize ? script + i + 2 : script, scriptSize > i + 2 ? (scriptSize - i - 2) / 2 : 0, depth + 1);
                ++i;
                break;
            }
            case 12:
            case 13:
            {
                FuzzObject object;
                // A rejected object is a normal outcome; one that was accepted must survive the
                // round trip in the same byte order.
                if (stream.readObject (object))
                    roundTrip (object, stream.isLittleEndian());
                break;
            }
            case 14:
                // Writes go into the stream's own copy of the input.
                stream.writeSize (argument);
                stream.writeUInt32 (argument);
                ++i;
                break;
            default:
            {
                // Reading from the copy checks its invariants separately; those of the original
                // are checked below.
                Stream copy (stream);
                copy.readUInt64 (u64);
                checkInvariants (copy);
                break;
            }
        }
        checkInvariants (stream);
    }
}
} // namespace

// Splits the input into a byte-order flag, a script length, the script and the stream's bytes.
// Inputs without the first two bytes are skipped.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    const bool littleEndian = (data[0] & 1) != 0;
    // The length is taken modulo 64 and cut to what is there: a byte of 200 asks for 8, but an
    // input of 6 bytes leaves 4.
    const std::size_t scriptSize = data[1] % 64u < size - 2 ? data[1] % 64u : size - 2;
    const std::uint8_t* script = data + 2;

    // The stream's bytes live in a heap block of exactly their size, so any overrun is reported.
    std::vector<std::uint8_t> bytes (data + 2 + scriptSize, data + size);
    // With no bytes left the stream gets a null pointer and size 0, the one case where
    // checkInvariants accepts null.
    Stream stream (bytes.empty() ? nullptr : bytes.data(), bytes.size(), littleEndian);
    runScript (stream, script, scriptSize, 0);

    // The whole input as one frame as well (the usual restore path).
    Stream whole (data, size, littleEndian);
    // This frame starts at byte 0, so the flag and length bytes are also its first bytes, and the
    // lowest bit of the first still sets the byte order.
    FuzzObject object;
    if (whole.readObject (object))
        roundTrip (object, littleEndian);
    checkInvariants (whole);
    return 0;
}
