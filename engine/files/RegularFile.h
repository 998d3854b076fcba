#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Audio
{

/** A file opened for reading that is known to be a regular file: links are followed, and a
    folder, a named pipe, a device or a socket is refused before anything is opened (opening a
    device may do things, and a pipe without a writer would never deliver). The kind is checked
    again on the opened descriptor, in case the name was given to something else in between; from
    then on the file is reached through that descriptor only.

    Used from one thread at a time; nothing it does waits on another process.

    @code
    juce::String error;
    if (auto file = Audio::RegularFile::open (path, error))
    {
        char start[10];
        const int got = file->read (start, sizeof (start));
    }
    @endcode */
class RegularFile
{
public:
    /** Opens `file`. On failure returns nullptr and sets `error` to one sentence that names the
        file and says what it is ("no such file: ...", "... is a named pipe, not ...", ...);
        `expected` names what a regular file was wanted for ("an audio file"). */
    static std::unique_ptr<RegularFile> open (const juce::File& file, juce::String& error,
                                              const juce::String& expected = "an audio file");

    ~RegularFile();

    /** The size in bytes when the file was opened. */
    juce::int64 getSize() const noexcept { return size; }

    /** A name through which JUCE's streams and readers reach the opened file itself, not whatever
        the original path names by now. Valid while this object lives. */
    juce::File getOpenedFile() const;

    /** Reads up to `numBytes` from the current position, repeating short reads; returns how many
        bytes were read (fewer at the end of the file or on an error). */
    int read (void* destination, int numBytes);

    /** Reads up to `numBytes` from byte `offset` on, without moving the current position,
        repeating short reads; returns how many bytes were read (fewer at the end of the file or on
        an error). */
    int readAt (juce::int64 offset, void* destination, int numBytes);

    /** Reads the whole file from its start when it holds at most `maxBytes`; false (and `error`
        set) when it is larger or cannot be read. */
    bool readAll (juce::MemoryBlock& destination, juce::int64 maxBytes, juce::String& error);

private:
    RegularFile (const juce::File& file, int descriptor, juce::int64 size);

    const juce::File file;
    const int descriptor;
    const juce::int64 size;

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};

} // namespace Audio
