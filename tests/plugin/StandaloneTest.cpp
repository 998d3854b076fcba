// Starts the built Standalone application, lets it come up, asks it to quit (SIGINT, as from a
// terminal) and checks that it quits cleanly. Needs a display: the test suite runs under Xvfb.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

/** Waits for `pid` up to `timeout`; returns the wait status, or -1 if it is still running. */
int waitFor (pid_t pid, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return -1;
}

TEST (Standalone, StartsAndQuitsCleanly)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (run the suite under xvfb-run)";

    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        execl (ORVALA_STANDALONE_PATH, ORVALA_STANDALONE_PATH, (char*) nullptr);
        _exit (127);
    }

    // Still running after start-up means it did not crash or refuse to start.
    ASSERT_EQ (waitFor (pid, std::chrono::seconds (4)), -1) << "the Standalone exited during start-up";

    kill (pid, SIGINT);
    int status = waitFor (pid, std::chrono::seconds (20));
    if (status == -1)
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
        FAIL() << "the Standalone did not quit within 20 s";
    }
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 0);
}

} // namespace
