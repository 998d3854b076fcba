#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Audio
{

/** The bytes of a session file: the ten characters "fileHeader" (no terminator, no length), then
    one value tree "sessionState" in JUCE's binary value-tree form, with no children and these
    properties, in this order: "processorStateIdentifier" (binary block), "processorSampleRateIdentifier"
    (double), "processorBlockSizeIdentifier" (int) and "processorChannelMaskIdentifier" (int, a
    WAVE channel mask). Nothing follows the tree.

    Reading trusts nothing the bytes announce: it parses exactly that layout, every length within
    the bytes that remain, and refuses anything else as damaged, so a hostile file can neither
    make it allocate more than the file's own size nor read outside it. Standard C++ only, so that
    it can be fed untrusted bytes on its own. Any thread.

    @code
    std::string error;
    if (auto content = Audio::SessionFileFormat::parse (bytes.data(), bytes.size(), error))
        use (content->sampleRate, content->blockSize, content->channelMask);
    else
        show (error);
    @endcode */
class SessionFileFormat
{
public:
    /** What a session holds. A property the file lacks keeps its default. */
    struct Content
    {
        double sampleRate = 0.0;
        std::int32_t blockSize = 0;
        std::int32_t channelMask = 0;
        /** The processor's host-state block, when the file holds one as a binary block. */
        std::optional<std::vector<std::uint8_t>> processorState;
    };

    static constexpr const char* magic = "fileHeader";
    static constexpr std::size_t magicSize = 10;

    /** Larger files are never sessions: a session describes a processor in a few hundred bytes. */
    static constexpr std::size_t maxFileSize = 64 * 1024;

    static constexpr const char* treeType = "sessionState";
    static constexpr const char* stateProperty = "processorStateIdentifier";
    static constexpr const char* sampleRateProperty = "processorSampleRateIdentifier";
    static constexpr const char* blockSizeProperty = "processorBlockSizeIdentifier";
    static constexpr const char* channelMaskProperty = "processorChannelMaskIdentifier";

    /** Whether `size` bytes at `data` begin with the magic. */
    static bool startsWithMagic (const void* data, std::size_t size) noexcept;

    /** Parses a whole session file (magic included). On failure returns nothing and sets `error`
        to one sentence ("The session file is damaged.", ...). Never throws but `std::bad_alloc`
        for a state block of at most `maxFileSize` bytes. */
    static std::optional<Content> parse (const void* data, std::size_t size, std::string& error);
};

} // namespace Audio
