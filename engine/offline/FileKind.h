#pragma once

#include <juce_core/juce_core.h>

namespace Audio
{

/** What a dropped file is, told by its content alone; names and extensions play no part. */
enum class FileKind
{
    audio = 0,      ///< an audio file of a format that the audio-file source reads (perhaps damaged)
    session = 1,    ///< its first ten bytes are the session magic "fileHeader"
    unsupported = 2 ///< neither, or no regular file, or unreadable
};

/** Classifies `file`: a session when its first ten bytes are the session magic (whatever
    follows), else audio when `AudioFileSource` opens it or recognises it as a damaged file of a
    format it reads (measuring it then says what is wrong), else unsupported. A folder, a named
    pipe, a device or a missing or unreadable file is unsupported, and nothing waits on it. Reads
    the file's start; any thread. */
FileKind classifyFile (const juce::File& file);

} // namespace Audio
