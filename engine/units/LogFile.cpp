#include "engine/units/LogFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Audio
{

namespace
{
juce::String describe (int error)
{
    return std::error_code (error, std::generic_category()).message();
}

bool isSameFile (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/** An open file descriptor, closed with its owner unless released. */
struct Descriptor
{
    explicit Descriptor (int fdToOwn) : fd (fdToOwn) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int release() { return std::exchange (fd, -1); }

    int fd;
    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

int openForAppending (const juce::String& path)
{
    int fd;
    do
        fd = ::open (path.toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

/** The number of bytes written, or -1 with `errno` set when nothing was. */
ssize_t writeOnce (int fd, const char* data, size_t size)
{
    ssize_t written;
    do
        written = ::write (fd, data, size);
    while (written < 0 && errno == EINTR);
    return written;
}

juce::Result makeFolderOf (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    if (folder.isDirectory())
        return juce::Result::ok();

    const auto created = folder.createDirectory();

    if (folder.existsAsFile())
        return juce::Result::fail ("Could not create the constant log folder " + folder.getFullPathName() + ": a file has that name.");

    if (created.failed() || ! folder.isDirectory())
        return juce::Result::fail ("Could not create the constant log folder " + folder.getFullPathName() + ": "
                                   + (created.failed() ? created.getErrorMessage() : juce::String ("not a folder")));

    return juce::Result::ok();
}
} // namespace

LogFile::~LogFile()
{
    close();
}

void LogFile::close()
{
    if (kept >= 0)
        ::close (kept); // gives up the lock with it

    kept = -1;
    keptLocked = keptHasWholeBatch = keptEndsInPartialLine = false;
}

LogFile::Outcome LogFile::append (const juce::File& file, bool mustOwn, const TextBuilder& buildText)
{
    const auto fail = [] (juce::String error) { return Outcome { Outcome::failed, std::move (error) }; };
    const auto path = file.getFullPathName();

    if (file == juce::File())
        return fail ("No constant log file is set.");

    if (file.isDirectory())
        return fail ("The constant log file " + path + " is a folder.");

    if (const auto folder = makeFolderOf (file); folder.failed())
        return fail (folder.getErrorMessage());

    Descriptor opened (openForAppending (path));

    if (opened.fd < 0)
        return fail ("Could not open the constant log file " + path + ": " + describe (errno));

    struct stat now {}, keptNow {};

    if (::fstat (opened.fd, &now) != 0)
        return fail ("Could not open the constant log file " + path + ": " + describe (errno));

    const bool isKept = kept >= 0 && ::fstat (kept, &keptNow) == 0 && isSameFile (now, keptNow);
    bool locked = keptLocked;

    if (! isKept)
    {
        // Without the lock (a file system without locks, or a file the caller need not own) the
        // batch is still written.
        locked = ::flock (opened.fd, LOCK_EX | LOCK_NB) == 0;

        if (! locked && errno == EWOULDBLOCK && mustOwn)
            return { Outcome::takenElsewhere, {} };
    }

    const bool isNewFile = ! isKept || ! keptHasWholeBatch || now.st_size == 0;
    auto text = buildText (isNewFile);

    if (isKept && keptEndsInPartialLine && now.st_size > 0)
        text = "\r\n" + text;

    const int fd = isKept ? kept : opened.fd;
    const juce::CharPointer_UTF8 utf8 = text.toUTF8();
    const auto size = utf8.sizeInBytes() - 1;
    const auto written = writeOnce (fd, utf8.getAddress(), size);
    const int writeError = errno;

    // The file that took bytes is the one kept from now on, so that a part of a line it keeps is
    // known at the next batch.
    if (! isKept && written > 0)
    {
        close();
        kept = opened.release();
        keptLocked = locked;
    }

    if (written >= 0 && (size_t) written == size)
    {
        keptHasWholeBatch = true;
        keptEndsInPartialLine = false;
        return { Outcome::written, {} };
    }

    if (written > 0)
    {
        // Cut short (a full disk, a size limit): take back what this write left while it is
        // still the end of the file; what others appended after it stays, and so does it.
        const auto end = ::lseek (kept, 0, SEEK_CUR);
        struct stat after {};
        const bool isStillTheEnd = end >= written && ::fstat (kept, &after) == 0 && after.st_size == end;
        keptEndsInPartialLine = ! (isStillTheEnd && ::ftruncate (kept, end - written) == 0);
    }

    return fail ("Could not write to the constant log file " + path + ": "
                 + (written < 0 ? describe (writeError) : juce::String ("the disk may be full")));
}

} // namespace Audio
