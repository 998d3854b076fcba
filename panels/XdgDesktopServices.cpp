/*
 * Hands files and mail to external programs and finds the folders that go with them. A request
 * becomes a job on the pool: the job spawns the tool, polls for its end, and posts the answer to
 * the message thread, so the caller never blocks. `run` takes the same two steps on the calling
 * thread instead. The pool and the save dialog are the only state; the destructor winds up both.
 */
#include "panels/XdgDesktopServices.h"

#include "engine/base/FailureReport.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable.
extern char** environ;

namespace
{
/** Starts `arguments` without a shell; -1 when it cannot be started (a missing program among
    others). The child inherits no descriptor but its standard ones, which lead to /dev/null. */
pid_t spawn (const juce::StringArray& arguments)
{
    // argv[0] is read below, so there must be a program name.
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return -1;

    // Everything the child needs is prepared here: nothing allocates between fork and exec.
    std::vector<std::string> storage;
    // All strings are stored before the first pointer is taken: a growing vector moves its
    // strings, and a short string keeps its characters inside itself, so earlier pointers would
    // dangle.
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    // The null pointer marks the end of the vector for exec.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return -1;
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Actions run in the order they were added, so this closes descriptors 3 and up after the
    // three standard ones are in place.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
#endif

    pid_t pid = -1;
    // The error comes back as the return value, not in errno. POSIX also lets a failed exec show
    // up later as exit code 127, which `runTool` reports as a failure too.
    const int error = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

/** Waits for `pid`: its exit code (128 + the signal when a signal ended it), or nothing when it
    still runs after `timeoutMs` (negative: no limit) or when `shouldStop` says so. */
std::optional<int> waitFor (pid_t pid, int timeoutMs, const std::function<bool()>& shouldStop)
{
    // The counter is 32 bits wide and wraps after about 49 days. The unsigned subtraction below
    // survives that: from 4294967290 to 10 gives 16 ms.
    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        int status = 0;
        // WNOHANG returns 0 while the child runs. Once it has ended, this call also removes its
        // process entry, so a pid must not be waited for again after a result.
        const pid_t done = waitpid (pid, &status, WNOHANG);
        // Signal 15, for example, gives 143, so a killed tool never looks like exit code 0.
        if (done == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
        if (done < 0)
            return -1;
        // Checked after waitpid, so even a timeout of 0 still notices a child that has already
        // ended.
        if ((timeoutMs >= 0 && (int) (juce::Time::getMillisecondCounter() - start) >= timeoutMs)
            || (shouldStop && shouldStop()))
            return std::nullopt;
        juce::Thread::sleep (20);
    }
}

/** Posts `onDone (ok)` to the message thread. */
void answer (std::function<void (bool)> onDone, bool ok)
{
    // The callback moves into the posted message, which runs after the job may be gone.
    if (onDone)
        juce::MessageManager::callAsync ([onDone = std::move (onDone), ok] {
            Audio::guarded ("answering a desktop request", [&] { onDone (ok); });
        });
}

/** A folder that only this user can enter: created with mode 0700 when missing; an existing one
    must be a real folder (no link) of this user and is narrowed to 0700. */
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    // An existing entry is no failure yet; the checks below decide whether it is acceptable.
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    // The checks and fchmod work on this descriptor, not on the path, so they concern the same
    // folder even if the path is replaced meanwhile. O_NOFOLLOW makes the open fail on a link.
    const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // The owner is checked before the mode is touched. Mode 0755 leaves 0055 under the mask and is
    // narrowed; 0700 leaves 0 and stays as it is.
    const bool ok = ::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid()
                 && ((info.st_mode & 0077) == 0 || ::fchmod (fd, 0700) == 0);
    ::close (fd);
    return ok;
}
} // namespace

XdgDesktopServices::XdgDesktopServices() = default;

XdgDesktopServices::~XdgDesktopServices()
{
    chooser.reset();
    // Raises the exit flag that `waitFor` sees within about 20 ms, then waits up to 2 s for the
    // jobs. Those not yet started are dropped without an answer.
    pool.removeAllJobs (true, 2000);
}

std::optional<int> XdgDesktopServices::run (const juce::StringArray& arguments, int timeoutMs, std::function<bool()> shouldStop)
{
    const pid_t pid = spawn (arguments);
    if (pid < 0)
        return -1;
    return waitFor (pid, timeoutMs, shouldStop);
}

void XdgDesktopServices::runTool (const juce::StringArray& arguments, std::function<void (bool)> onDone)
{
    pool.addJob ([arguments, onDone = std::move (onDone)]() mutable {
        // Looked up inside the job because it depends on the current thread.
        auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
        const auto shouldStop = [job] { return job != nullptr && job->shouldExit(); };

        const pid_t pid = spawn (arguments);
        if (pid < 0)
        {
            answer (std::move (onDone), false);
            return;
        }

        const auto exitCode = waitFor (pid, answerTimeoutMs, shouldStop);
        // No exit code after the timeout counts as success, as does 0; 3 or 143 is a failure.
        answer (std::move (onDone), ! exitCode.has_value() || *exitCode == 0);

        // The caller already has its answer. Without this second wait the ended tool would stay a
        // zombie; the job keeps one of the four pool threads until then.
        if (! exitCode.has_value())
            waitFor (pid, -1, shouldStop); // collects the tool when it ends
    });
}

void XdgDesktopServices::openFile (const juce::File& file, std::function<void (bool)> onDone)
{
    runTool ({ "xdg-open", file.getFullPathName() }, std::move (onDone));
}

void XdgDesktopServices::composeMail (const juce::String& subject, const juce::File& attachment,
                                      std::function<void (bool)> onDone)
{
    runTool ({ "xdg-email", "--subject", subject, "--attach", attachment.getFullPathName() }, std::move (onDone));
}

juce::File XdgDesktopServices::getPrivateMailFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    const auto cacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // A relative value is ignored and ~/.cache stays the base.
    if (juce::File::isAbsolutePath (cacheHome))
        base = juce::File (cacheHome);

    const auto productFolder = base.getChildFile ("ORVALA");
    // Creates missing parents as well, which the single mkdir for "Mail" does not. Only "Mail"
    // gets the private mode.
    if (! productFolder.createDirectory())
        return {};
    const auto folder = productFolder.getChildFile ("Mail");
    return makePrivateFolder (folder) ? folder : juce::File();
}

void XdgDesktopServices::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                           std::function<void (const juce::File&)> onChosen)
{
    // The dialog is asynchronous and needs its chooser alive, hence the member. A second request
    // replaces the first chooser.
    chooser = std::make_unique<juce::FileChooser> (title, initialFile, juce::String(), true, false, nullptr);
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& c) {
        // A cancelled dialog gives an invalid file, which is passed on, so `onChosen` has to
        // handle it.
        const auto chosen = c.getResult();
        Audio::guarded ("saving the report", [&] { onChosen (chosen); });
    });
}

juce::File XdgDesktopServices::getDesktopFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File XdgDesktopServices::getManualFile()
{
    // Only builds the path; whether the manual exists is not checked here.
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("tulmar")
        .getChildFile ("ORVALA")
        .getChildFile ("ORVALA User Manual.pdf");
}
