/*
 * Opens a path for reading once it has proved to name a regular file, then serves reads through
 * the one descriptor it holds until destruction. `open` is the way in: it checks the path, opens
 * it, checks the descriptor and passes that to the private constructor. `read` and `readAll` share
 * the descriptor's position, while `readAt` leaves it alone; all three gather their bytes through
 * `readWhole`.
 */
#include "engine/files/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Audio
{

namespace
{
/** What a file system entry that is no regular file is, for the refusal. */
juce::String describeKind (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a named pipe";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "no regular file";
}

/** Calls `readSome` (destination, bytes wanted, bytes done so far) until `numBytes` were read,
    the end of the file came or an error other than an interruption; returns the bytes read. */
template <typename ReadSome>
int readWhole (void* destination, int numBytes, ReadSome&& readSome)
{
    int total = 0;
    while (total < numBytes)
    {
        const auto got = readSome (static_cast<char*> (destination) + total, (size_t) (numBytes - total), total);
        // A signal that arrives before any byte came gives -1 with EINTR, which is no failure, so
        // the same request is made again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += (int) got;
    }
    return total;
}
} // namespace

RegularFile::RegularFile (const juce::File& f, int d, juce::int64 s) : file (f), descriptor (d), size (s) {}

RegularFile::~RegularFile()
{
    ::close (descriptor);
}

std::unique_ptr<RegularFile> RegularFile::open (const juce::File& file, juce::String& error, const juce::String& expected)
{
    const auto path = file.getFullPathName();
    const auto systemError = [&path] (int code)
    {
        return code == ENOENT || code == ENOTDIR ? "no such file: " + path
                                                 : "cannot open " + path + ": " + juce::String (std::strerror (code));
    };
    const auto wrongKind = [&] (mode_t mode) { return path + " is " + describeKind (mode) + ", not " + expected; };

    struct stat info {};
    if (path.isEmpty())
    {
        error = "no file was given";
        return nullptr;
    }
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        error = systemError (errno);
        return nullptr;
    }
    if (! S_ISREG (info.st_mode))
    {
        error = wrongKind (info.st_mode);
        return nullptr;
    }

    // O_NONBLOCK keeps this call from waiting for a writer should the name have become a pipe
    // since `stat`; O_CLOEXEC keeps the descriptor out of programs this process starts.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = systemError (errno);
        return nullptr;
    }
    // `fstat` fills `info` anew, so the size stored below is that of the file actually opened, not
    // of the one `stat` saw.
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        error = wrongKind (info.st_mode);
        return nullptr;
    }

    return std::unique_ptr<RegularFile> (new RegularFile (file, descriptor, (juce::int64) info.st_size));
}

juce::File RegularFile::getOpenedFile() const
{
    // On Linux, opening this name gives a separate file position, so a reader that uses it does
    // not move the one `read` goes on from.
    return juce::File ("/proc/self/fd/" + juce::String (descriptor));
}

int RegularFile::read (void* destination, int numBytes)
{
    return readWhole (destination, numBytes, [this] (char* to, size_t n, int) { return ::read (descriptor, to, n); });
}

int RegularFile::readAt (juce::int64 offset, void* destination, int numBytes)
{
    if (offset < 0)
        return 0;
    // `done` moves each repeat on: if 4096 bytes are wanted from 100 and 1000 come, the next call
    // asks for 3096 from 1100.
    return readWhole (destination, numBytes, [this, offset] (char* to, size_t n, int done) { return ::pread (descriptor, to, n, (off_t) (offset + done)); });
}

bool RegularFile::readAll (juce::MemoryBlock& destination, juce::int64 maxBytes, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (size > maxBytes)
    {
        error = path + " is larger than " + juce::File::descriptionOfSizeInBytes (maxBytes);
        return false;
    }
    if (::lseek (descriptor, 0, SEEK_SET) != 0)
    {
        error = "cannot read " + path + ": " + juce::String (std::strerror (errno));
        return false;
    }

    // One byte more than allowed tells a file that grew since it was opened.
    destination.setSize ((size_t) size + 1);
    const int got = read (destination.getData(), (int) size + 1);
    // With `size` and `maxBytes` both 100, getting 101 bytes means the file is too large by now,
    // and 99 that it shrank or a read failed. Growth within a higher limit is refused too, as
    // `got` then differs from `size`.
    if (got > maxBytes || got != size)
    {
        destination.reset();
        error = got > maxBytes ? path + " is larger than " + juce::File::descriptionOfSizeInBytes (maxBytes)
                               : "cannot read " + path + " whole";
        return false;
    }
    destination.setSize ((size_t) got);
    return true;
}

} // namespace Audio
