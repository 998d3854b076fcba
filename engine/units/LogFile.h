#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Audio
{

/** The constant log's file on disk, as the logger's thread appends to it.

    Every batch is one write to the end of the file. Others may append to the same file at the
    same time: their lines are never taken back. A write that the disk cut short is taken back
    only while nothing follows it; when something does, what is there stays and the next batch
    starts on a line of its own.

    The file last written is kept open. Its identity (device and inode, which no other file can
    take while it is open) tells a file that was deleted, replaced or emptied since: such a file
    counts as new, and its batch starts a segment. It also carries an advisory lock (`flock`) that
    marks the file as taken for other processes; a writer that must own its file does not write
    into one that another process holds.

    One thread at a time; not the audio thread (file input and output).

    @code
    LogFile logFile;
    const auto outcome = logFile.append (file, true, [&] (bool isNewFile) { return isNewFile ? header + rows : rows; });
    if (outcome.kind == LogFile::Outcome::takenElsewhere)
        file = nextFreeName();
    @endcode */
class LogFile
{
public:
    LogFile() = default;
    ~LogFile();

    struct Outcome
    {
        enum Kind
        {
            written,
            /** Another process holds the file's lock, and the caller asked to own it. */
            takenElsewhere,
            failed
        };

        Kind kind = failed;
        /** For `failed`: what went wrong, naming the file or its folder. */
        juce::String error;
    };

    /** Builds the text of a batch; `isNewFile` is true for a file that this writer has not written
        yet or that was deleted, replaced or emptied since its last write. May throw: nothing is
        written then, and the exception reaches the caller. */
    using TextBuilder = std::function<juce::String (bool isNewFile)>;

    /** Appends the text of `buildText` to `file` in one write, creating the file and its folders
        when missing. With `mustOwn` nothing is written into a file whose lock another process
        holds. Line ends of the text are the caller's; a cut-short write that stays in the file is
        followed by "\r\n" before the next batch. */
    Outcome append (const juce::File& file, bool mustOwn, const TextBuilder& buildText);

    /** Closes the file kept open and gives up its lock. */
    void close();

private:
    /** The file last written: open, locked when `keptLocked`. -1 for none. */
    int kept = -1;
    bool keptLocked = false;
    /** The kept file has had a whole batch (and so the start of a segment). */
    bool keptHasWholeBatch = false;
    /** A cut-short write left part of a line at the kept file's end. */
    bool keptEndsInPartialLine = false;

    JUCE_DECLARE_NON_COPYABLE (LogFile)
};

} // namespace Audio
