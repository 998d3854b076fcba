/*
 * Turns the raw bytes of a session file into a `Content`, or into one sentence saying why that
 * failed. `parse` checks size and magic, then moves a single `Reader` through the tree: type name,
 * property count, each name with its value, child count, end. The values it meets on the way point
 * into the caller's bytes, but the state block is copied, so the result does not depend on them
 * afterwards. The first failed read ends the parse, so a reader stopped half-way is not used
 * again.
 */
#include "engine/offline/SessionFileFormat.h"

#include <cstring>

namespace Audio
{

namespace
{
// The value kinds of JUCE's binary var form.
constexpr std::uint8_t intMarker = 1;
constexpr std::uint8_t boolTrueMarker = 2;
constexpr std::uint8_t boolFalseMarker = 3;
constexpr std::uint8_t doubleMarker = 4;
constexpr std::uint8_t int64Marker = 6;
constexpr std::uint8_t binaryMarker = 8;

/** More properties than any session writes, with room for a few more of later versions. */
constexpr std::int32_t maxProperties = 16;

/** Reads the stored bytes front to back; every read stays inside them or fails. */
class Reader
{
public:
    Reader (const std::uint8_t* d, std::size_t s) : data (d), size (s) {}

    // `position` never passes `size`, so this subtraction cannot wrap.
    std::size_t remaining() const noexcept { return size - position; }
    bool atEnd() const noexcept { return position == size; }

    bool bytes (const std::uint8_t*& start, std::size_t count) noexcept
    {
        // Compares with what is left instead of adding to `position`, since that sum could wrap
        // for a huge count. On failure neither `start` nor `position` changes.
        if (count > remaining())
            return false;
        start = data + position;
        position += count;
        return true;
    }

    /** A zero-terminated string; the terminator must lie within the bytes. */
    bool string (std::string& text)
    {
        const auto* start = data + position;
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (start, 0, remaining()));
        if (end == nullptr)
            return false;
        text.assign (reinterpret_cast<const char*> (start), (std::size_t) (end - start));
        // The extra 1 steps over the terminator: "abc" fills three characters of `text` but moves
        // the position by four.
        position += (std::size_t) (end - start) + 1;
        return true;
    }

    /** JUCE's compressed int: a count byte (high bit: negative) and up to four little-endian bytes. */
    bool compressedInt (std::int32_t& value) noexcept
    {
        const std::uint8_t* head = nullptr;
        if (! bytes (head, 1))
            return false;
        // A count of 0 is valid: no bytes follow and the value is 0.
        const int count = *head & 0x7f;
        if (count > 4)
            return false;
        const std::uint8_t* body = nullptr;
        if (! bytes (body, (std::size_t) count))
            return false;
        std::uint32_t magnitude = 0;
        // Runs from the last byte, the most significant, to the first: the bytes 02 2C 01 give 1,
        // then 1 * 256 + 44 = 300.
        for (int i = count; --i >= 0;)
            magnitude = magnitude << 8 | body[i];
        // Negating as unsigned wraps where a signed negation could overflow, so magnitude
        // 0x80000000 with the sign bit set becomes -2147483648.
        value = (*head & 0x80) != 0 ? (std::int32_t) (0u - magnitude) : (std::int32_t) magnitude;
        return true;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// Builds the value by shifting, so neither the host's byte order nor the alignment of `bytes`
// matters. `T` must be 4 or 8 bytes wide, and the caller must have checked that so many bytes are
// there.
template <typename T>
T littleEndian (const std::uint8_t* bytes) noexcept
{
    std::uint64_t bits = 0;
    for (std::size_t i = sizeof (T); i-- > 0;)
        bits = bits << 8 | bytes[i];
    T value;
    if constexpr (sizeof (T) == 8)
        std::memcpy (&value, &bits, 8);
    else
    {
        // Narrowed before the copy, because on a big-endian host the first four bytes of `bits`
        // would be its upper half.
        const auto narrow = (std::uint32_t) bits;
        std::memcpy (&value, &narrow, 4);
    }
    return value;
}

/** One stored value: its kind and its bytes after the kind. */
struct StoredValue
{
    std::uint8_t marker = 0;
    // Points into the bytes being parsed and owns nothing.
    const std::uint8_t* body = nullptr;
    std::size_t bodySize = 0;

    /** The value as a number when it is one (int, 64-bit int, double or bool). */
    std::optional<double> number() const noexcept
    {
        // Kind and size must agree before the body is read: an int marker with a three-byte body
        // is no number.
        if (marker == intMarker && bodySize == 4)
            return (double) littleEndian<std::int32_t> (body);
        if (marker == int64Marker && bodySize == 8)
            return (double) littleEndian<std::int64_t> (body);
        if (marker == doubleMarker && bodySize == 8)
            return littleEndian<double> (body);
        if ((marker == boolTrueMarker || marker == boolFalseMarker) && bodySize == 0)
            return marker == boolTrueMarker ? 1.0 : 0.0;
        return std::nullopt;
    }
};

bool readValue (Reader& reader, StoredValue& value)
{
    std::int32_t length = 0;
    // The length counts the marker too, so an int has length 5 and a body of 4. Lengths below 1
    // are refused first: 0 leaves no marker to read, and a negative one would become a huge size
    // in the cast.
    if (! reader.compressedInt (length) || length < 1 || (std::size_t) length > reader.remaining())
        return false;
    const std::uint8_t* bytes = nullptr;
    // Cannot fail, as the length was just compared with the remaining bytes.
    reader.bytes (bytes, (std::size_t) length);
    value.marker = bytes[0];
    value.body = bytes + 1;
    value.bodySize = (std::size_t) length - 1;
    return true;
}

/** A whole number stored as a number, when it fits 32 bits. */
std::optional<std::int32_t> toInt32 (const StoredValue& value)
{
    const auto number = value.number();
    // The negated range test also refuses NaN, for which both comparisons are false; casting NaN
    // or an out-of-range number to an int would be undefined.
    if (! number || ! (*number >= -2147483648.0 && *number <= 2147483647.0))
        return std::nullopt;
    return (std::int32_t) *number;
}
} // namespace

bool SessionFileFormat::startsWithMagic (const void* data, std::size_t size) noexcept
{
    // The size is tested first so that `memcmp` does not read past a shorter buffer.
    return size >= magicSize && std::memcmp (data, magic, magicSize) == 0;
}

std::optional<SessionFileFormat::Content> SessionFileFormat::parse (const void* data, std::size_t size, std::string& error)
{
    if (size > maxFileSize)
    {
        error = "The session file is larger than " + std::to_string (maxFileSize / 1024) + " KB, which no session is.";
        return std::nullopt;
    }
    if (! startsWithMagic (data, size))
    {
        error = "The file is not a session file.";
        return std::nullopt;
    }

    const auto damaged = [&error] (const char* what) -> std::optional<Content>
    {
        error = std::string ("The session file is damaged (") + what + ").";
        return std::nullopt;
    };

    // The magic check guarantees at least `magicSize` bytes, so the subtraction cannot wrap.
    Reader reader (static_cast<const std::uint8_t*> (data) + magicSize, size - magicSize);
    std::string type;
    if (! reader.string (type) || type != treeType)
        return damaged ("it holds no session");

    std::int32_t numProperties = 0;
    if (! reader.compressedInt (numProperties) || numProperties < 0 || numProperties > maxProperties)
        return damaged ("its list of settings is broken");

    Content content;
    for (std::int32_t i = 0; i < numProperties; ++i)
    {
        std::string name;
        StoredValue value;
        // The value is read before its name is compared, which moves the reader past settings that
        // no branch below handles.
        if (! reader.string (name) || name.empty() || ! readValue (reader, value))
            return damaged ("a setting is cut short or broken");

        if (name == sampleRateProperty)
        {
            const auto rate = value.number();
            if (! rate)
                return damaged ("its sample rate is no number");
            // Only the stored kind is checked; the number is passed on whatever its range. If a
            // name occurs twice, the later value wins.
            content.sampleRate = *rate;
        }
        else if (name == blockSizeProperty || name == channelMaskProperty)
        {
            const auto number = toInt32 (value);
            if (! number)
                return damaged (name == blockSizeProperty ? "its block size is no whole number" : "its channel mask is no whole number");
            (name == blockSizeProperty ? content.blockSize : content.channelMask) = *number;
        }
        else if (name == stateProperty)
        {
            // A state of another kind is no error: it counts as absent and also drops a block that
            // an earlier property of the same name set.
            if (value.marker == binaryMarker)
                content.processorState = std::vector<std::uint8_t> (value.body, value.body + value.bodySize);
            else
                content.processorState.reset();
        }
        // Settings of later versions are skipped; their bytes lie within the file.
    }

    // The child count is stored even when it is 0, so a file that ends right after its properties
    // is refused here.
    std::int32_t numChildren = 0;
    if (! reader.compressedInt (numChildren) || numChildren != 0)
        return damaged ("it holds more than a session");
    if (! reader.atEnd())
        return damaged ("bytes follow the session");

    return content;
}

} // namespace Audio
