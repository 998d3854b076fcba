/*
 * Pins down the byte layout and the failure behaviour of a binary stream, from single numbers
 * through views and sub-streams to framed objects. Layout checks compare raw bytes with literals,
 * while the larger round trips write through one stream and read through another built on the same
 * bytes. FloatList is the framed object: it supplies id, version and payload size for the header
 * and then writes or reads its own payload. Its two counters make the announced size differ from
 * what its reader consumes or its writer produces.
 */
#include "dsp/framework/BinaryDataStream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tulmar::BinaryData;

namespace
{
// Copies the whole buffer from its start, whatever the current position, so bytes not yet written
// are compared too.
std::vector<std::uint8_t> bytesOf (const Stream& stream)
{
    return std::vector<std::uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}

/** A payload of a size-tagged count followed by that many floats. */
class FloatList : public Object
{
public:
    explicit FloatList (std::vector<float> v = {}, std::uint64_t typeId = makeId ("LdMtrWHs")) : values (std::move (v)), id (typeId) {}

    std::uint64_t getId() override { return id; }
    std::uint16_t getVersion() override { return 1; }
    std::uint64_t getPayloadSize() override
    {
        // Three floats give 9 + 3 * 4 = 21 bytes. extraBytes is announced and really written,
        // while announcedShortBy lowers the figure without changing what writePayload() writes; it
        // must not exceed the sum, as the subtraction is unsigned.
        return Stream::sizeOfSize() + values.size() * Stream::sizeOfFloat() + extraBytes - announcedShortBy;
    }

    bool writePayload (Stream& stream) override
    {
        if (! stream.writeSize (values.size()))
            return false;
        for (float v : values)
            if (! stream.writeFloat (v))
                return false;
        for (std::uint64_t i = 0; i < extraBytes; ++i)
            if (! stream.writeByte (0xAB))
                return false;
        return true;
    }

    // Stops after the counted floats and leaves any extraBytes unread, so readObject() has to step
    // over them.
    bool readPayload (std::uint16_t version, Stream& stream) override
    {
        readVersion = version;
        std::uint64_t count = 0;
        // The count is checked against the remaining bytes before it sizes the vector, so a
        // damaged count cannot cause a huge allocation.
        if (! stream.readSize (count) || ! stream.hasBytesFor (count, Stream::sizeOfFloat()))
            return false;
        values.assign (static_cast<std::size_t> (count), 0.0f);
        for (auto& v : values)
            if (! stream.readFloat (v))
                return false;
        return true;
    }

    std::vector<float> values;
    std::uint64_t id;
    std::uint64_t extraBytes = 0;
    std::uint64_t announcedShortBy = 0;
    std::uint16_t readVersion = 0;
};
} // namespace

TEST (BinaryDataStream, NumbersInStreamOrder)
{
    struct Case
    {
        bool littleEndian;
        std::vector<std::uint8_t> uint32Bytes;
    };
    // 258 is 0x0102, so the two low bytes differ and a swapped order shows.
    for (const auto& c : { Case { false, { 0, 0, 1, 2 } }, Case { true, { 2, 1, 0, 0 } } })
    {
        Stream stream (4, c.littleEndian);
        ASSERT_TRUE (stream.writeUInt32 (258));
        EXPECT_EQ (bytesOf (stream), c.uint32Bytes);
        stream.setPosition (0);
        std::uint32_t back = 0;
        ASSERT_TRUE (stream.readUInt32 (back));
        EXPECT_EQ (back, 258u);
    }

    Stream floats (4, false);
    floats.writeFloat (1.0f);
    // 1.0f is 0x3F800000 in IEEE 754, here with the most significant byte first.
    EXPECT_EQ (bytesOf (floats), (std::vector<std::uint8_t> { 0x3F, 0x80, 0, 0 }));

    Stream size (9, false);
    ASSERT_TRUE (size.writeSize (5));
    EXPECT_EQ (bytesOf (size), (std::vector<std::uint8_t> { 0x6E, 0, 0, 0, 0, 0, 0, 0, 5 }));

    // Round trip of every primitive, both byte orders.
    for (bool littleEndian : { false, true })
    {
        // The terms follow the order of the writes and add up to 43 bytes with no spare room: a
        // primitive of the wrong width either does not fit or leaves the position short of the
        // end.
        Stream s (1 + 1 + 1 + 4 + 4 + 8 + 4 + 8 + 9 + 3, littleEndian);
        const std::uint8_t raw[3] = { 1, 2, 3 };
        ASSERT_TRUE (s.writeBool (true) && s.writeInt8 (-5) && s.writeByte (200) && s.writeInt32 (-7) && s.writeUInt32 (7)
                     && s.writeUInt64 (static_cast<std::uint64_t> (-3LL)) && s.writeFloat (-0.5f) && s.writeDouble (1e300)
                     && s.writeSize (1ull << 40) && s.writeBytes (raw, 3));
        EXPECT_EQ (s.getPosition(), s.getSize());

        Stream r (s.getData(), s.getSize(), littleEndian);
        bool b = false;
        std::int8_t i8 = 0;
        std::uint8_t u8 = 0, back[3] = {};
        std::int32_t i32 = 0;
        std::uint32_t u32 = 0;
        std::uint64_t u64 = 0, sz = 0;
        float f = 0;
        double d = 0;
        // Reads must mirror the write order, since numbers other than sizes carry no tag that
        // would reveal a mix-up.
        ASSERT_TRUE (r.readBool (b) && r.readInt8 (i8) && r.readByte (u8) && r.readInt32 (i32) && r.readUInt32 (u32) && r.readUInt64 (u64)
                     && r.readFloat (f) && r.readDouble (d) && r.readSize (sz) && r.readBytes (back, 3));
        EXPECT_TRUE (b);
        EXPECT_EQ (i8, -5);
        EXPECT_EQ (u8, 200);
        EXPECT_EQ (i32, -7);
        EXPECT_EQ (u32, 7u);
        EXPECT_EQ (static_cast<long long> (u64), -3LL);
        EXPECT_EQ (f, -0.5f);
        EXPECT_EQ (d, 1e300);
        EXPECT_EQ (sz, 1ull << 40);
        EXPECT_EQ (back[2], 3);
    }
}

TEST (BinaryDataStream, FailuresNeverReadOrWritePastTheEnd)
{
    std::uint8_t bytes[3] = { 0x6E, 1, 2 };
    Stream stream (bytes, 3, false);

    std::uint32_t u32 = 0;
    EXPECT_FALSE (stream.readUInt32 (u32)); // restored
    EXPECT_EQ (stream.getPosition(), 0u);

    std::uint64_t size = 0;
    EXPECT_FALSE (stream.readSize (size)); // tag read, value missing: position after the tag
    EXPECT_EQ (stream.getPosition(), 1u);

    std::uint8_t out[4] = {};
    EXPECT_FALSE (stream.readBytes (out, 3)); // unchanged
    EXPECT_EQ (stream.getPosition(), 1u);

    stream.setPosition (0);
    EXPECT_FALSE (stream.readBytes (out, ~0ull)); // a huge count is refused, not wrapped around
    // (2^63 - 1) * 4 does not fit in 64 bits, so the check cannot rest on a plain product. The
    // position is 0 here, which leaves 3 bytes: 3 * 1 fits, 2 * 2 does not.
    EXPECT_FALSE (stream.hasBytesFor (~0ull / 2, 4));
    EXPECT_TRUE (stream.hasBytesFor (3, 1));
    EXPECT_FALSE (stream.hasBytesFor (2, 2));

    std::uint8_t notTag[2] = { 0x00, 0x6E };
    Stream wrongTag (notTag, 2, false);
    // The mismatching tag byte stays consumed; a caller who wants to read it as something else
    // must reposition first.
    EXPECT_FALSE (wrongTag.readSize (size));
    EXPECT_EQ (wrongTag.getPosition(), 1u);

    // A read at the very end of a non-empty stream restores via setPosition, which stops at size - 1.
    Stream atEnd (bytes, 3, false);
    ASSERT_TRUE (atEnd.readBytes (out, 3));
    EXPECT_FALSE (atEnd.readUInt32 (u32));
    EXPECT_EQ (atEnd.getPosition(), 2u);

    atEnd.setPosition (3);
    EXPECT_EQ (atEnd.getPosition(), 2u);

    // An empty stream stays at 0 whatever it is told.
    Stream empty;
    empty.setPosition (5);
    EXPECT_EQ (empty.getPosition(), 0u);
    EXPECT_FALSE (empty.readBytes (out, 1));
    EXPECT_FALSE (empty.writeByte (1));

    // A null pointer with a size is an empty view.
    Stream nullView (static_cast<std::uint8_t*> (nullptr), 100, false);
    EXPECT_EQ (nullView.getSize(), 0u);

    // Read-only views refuse writes.
    const std::uint8_t constant[4] = {};
    Stream readOnly (constant, 4, false);
    EXPECT_FALSE (readOnly.writeUInt32 (1));
    // Needs all four bytes, so the refused write must have left the position at 0.
    EXPECT_TRUE (readOnly.readUInt32 (u32));
}

TEST (BinaryDataStream, ViewsAndSubStreams)
{
    Stream stream (8, false);
    stream.writeUInt32 (0x01020304);
    stream.writeUInt32 (0x05060708);
    stream.setPosition (0);

    Stream copy (stream);
    std::uint32_t value = 0;
    ASSERT_TRUE (copy.readUInt32 (value));
    EXPECT_EQ (value, 0x01020304u);
    EXPECT_EQ (stream.getPosition(), 0u);

    auto sub = stream.subStream (4);
    EXPECT_EQ (sub.getSize(), 4u);
    EXPECT_EQ (stream.getPosition(), 4u);
    ASSERT_TRUE (sub.readUInt32 (value));
    EXPECT_EQ (value, 0x01020304u);
    // value merely lends a byte of storage. The sub-stream ends after its own four bytes, although
    // the parent has four more.
    EXPECT_FALSE (sub.readByte (*reinterpret_cast<std::uint8_t*> (&value)));

    // Four bytes remain, so a request for five gives an empty stream and the parent does not move.
    auto tooLong = stream.subStream (5);
    EXPECT_EQ (tooLong.getSize(), 0u);
    EXPECT_EQ (stream.getPosition(), 4u);

    Stream grown (2, false);
    grown.writeByte (9);
    // Growing keeps the old contents, fills the new bytes with zero and rewinds the position from
    // 1 to 0.
    grown.resize (4);
    EXPECT_EQ (bytesOf (grown), (std::vector<std::uint8_t> { 9, 0, 0, 0 }));
    EXPECT_EQ (grown.getPosition(), 0u);
}

TEST (BinaryDataStream, ObjectFrames)
{
    EXPECT_EQ (makeId ("LdMtrWHs") & 0xff, static_cast<std::uint64_t> ('L'));
    EXPECT_EQ (makeId ("LdMtrWHs") >> 56, static_cast<std::uint64_t> ('s'));

    FloatList object ({ 1.0f, 2.0f });
    const auto frameSize = object.getSerializedSize();
    // Header of 19 (id 8, version 2, tagged length 9), element count 9 and two floats 8: 36 bytes.
    EXPECT_EQ (frameSize, 19u + 9u + 8u);

    for (bool littleEndian : { false, true })
    {
        Stream exact (frameSize, littleEndian);
        ASSERT_TRUE (exact.writeObject (object));
        EXPECT_EQ (exact.getPosition(), exact.getSize());
        // The characters appear in reading order with both settings of littleEndian, so the id
        // does not follow the stream's byte order.
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (exact.getData()), 8), "LdMtrWHs");

        Stream reader (exact.getData(), exact.getSize(), littleEndian);
        FloatList read;
        ASSERT_TRUE (reader.readObject (read));
        EXPECT_EQ (read.values, object.values);
        EXPECT_EQ (read.readVersion, 1);
    }

    Stream bigEndian (frameSize, false);
    bigEndian.writeObject (object);
    const std::vector<std::uint8_t> header (bigEndian.getData() + 8, bigEndian.getData() + 19);
    EXPECT_EQ (header, (std::vector<std::uint8_t> { 0, 1, 0x6E, 0, 0, 0, 0, 0, 0, 0, 17 }));

    // One byte less than the header, so both directions must fail and leave the position at 0.
    Stream tooSmall (18, false);
    FloatList empty;
    EXPECT_FALSE (tooSmall.writeObject (empty));
    EXPECT_FALSE (tooSmall.readObject (empty));
    EXPECT_EQ (tooSmall.getPosition(), 0u);

    // Another id is rejected before the payload reader runs.
    Stream reader (bigEndian.getData(), bigEndian.getSize(), false);
    FloatList other ({}, makeId ("TpMtrWHs"));
    EXPECT_FALSE (reader.readObject (other));
    // The header is consumed, the payload is not.
    EXPECT_EQ (reader.getPosition(), 19u);
}

TEST (BinaryDataStream, UnreadPayloadIsSkippedAndBadLengthsAreRejected)
{
    FloatList first ({ 3.0f });
    first.extraBytes = 5; // a newer writer's trailing data
    FloatList second ({ 4.0f, 5.0f });
    // The first payload is 9 + 4 + 5 = 18 bytes, of which readPayload() takes 13. The second
    // object is found only if readObject() moves on by the announced length and not by what was
    // consumed.
    Stream stream (first.getSerializedSize() + second.getSerializedSize(), false);
    ASSERT_TRUE (stream.writeObject (first));
    ASSERT_TRUE (stream.writeObject (second));

    Stream reader (stream.getData(), stream.getSize(), false);
    FloatList a, b;
    ASSERT_TRUE (reader.readObject (a));
    ASSERT_TRUE (reader.readObject (b));
    EXPECT_EQ (b.values, second.values);

    // A length beyond the stream, a wrong tag and a huge element count all fail cleanly.
    std::vector<std::uint8_t> damaged (stream.getData(), stream.getData() + first.getSerializedSize());
    // Byte 11 is the top byte of the big-endian payload length, after id (0 to 7), version (8 and
    // 9) and tag (10).
    damaged[11] = 0xFF;
    Stream longLength (damaged.data(), damaged.size(), false);
    EXPECT_FALSE (longLength.readObject (a));

    damaged[11] = 0;
    damaged[10] = 0x00;
    Stream wrongTag (damaged.data(), damaged.size(), false);
    EXPECT_FALSE (wrongTag.readObject (a));

    damaged[10] = 0x6E;
    // The payload starts at 19 with the count's tag, so 20 is the count's top byte. The frame
    // itself is valid here; hasBytesFor() in readPayload() has to refuse.
    damaged[19 + 1] = 0x7F; // element count near 2^63
    Stream hugeCount (damaged.data(), damaged.size(), false);
    EXPECT_FALSE (hugeCount.readObject (a));

    // A payload writer that writes more than it announced fails at the end of the stream.
    FloatList liar ({ 1.0f, 2.0f, 3.0f });
    // Announces 9 + 12 - 4 = 17 bytes, so the frame of 36 has room for two of the three floats and
    // the third writeFloat() fails.
    liar.announcedShortBy = 4;
    Stream small (liar.getSerializedSize(), false);
    EXPECT_FALSE (small.writeObject (liar));
    EXPECT_LE (small.getPosition(), small.getSize());
}
