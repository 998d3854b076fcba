#pragma once

#include "dsp/framework/ParallelRunner.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Audio
{

/** A few persistent helper threads with which one thread runs the independent tasks of a round
    side by side, for steps that come seldom enough that waking a helper for them pays (the
    dialogue meter's classifiers of a classifier block, offline).

    `run` offers tasks 1 .. n - 1 to the helpers, runs task 0 itself and then takes the tasks no
    helper has started yet, so that a helper slow to get a core never holds the caller up; it
    waits only for tasks in progress. Nobody spins: a helper with nothing to do, and a caller
    waiting for a task in progress, sleep on a condition variable.

    Threads: `start` and `stop` from one thread while no `run` is in progress; `run` from one
    thread at a time. */
class HelperThreads : public tulmar::ParallelRunner
{
public:
    HelperThreads() = default;
    ~HelperThreads() override;

    HelperThreads (const HelperThreads&) = delete;
    HelperThreads& operator= (const HelperThreads&) = delete;

    /** Stops the helpers there are, then starts `numHelpers` new ones (as many as the system
        gives; none for 0 or less: the tasks then run on the caller). */
    void start (int numHelpers);

    /** Stops and joins the helpers; afterwards `run` does every task on the calling thread. */
    void stop();

    int getNumHelpers() const noexcept { return (int) helpers.size(); }

    /** Runs every task and returns once all have finished; the first exception in task order is
        rethrown after that. At most `maxEach` tasks. */
    void run (const Task* tasks, int numTasks) override;

    /** Tasks that helpers (not the caller) ran since `start` (any thread; for tests). */
    std::uint64_t getNumTasksRunByHelpers() const;

private:
    void helperLoop();
    /** With the lock held: takes the next untaken task of the round, runs it without the lock and
        counts it finished. False when none was left. */
    bool runNextTask (std::unique_lock<std::mutex>& lock, bool byHelper);

    std::vector<std::thread> helpers;

    mutable std::mutex mutex;
    std::condition_variable workOffered; // helpers sleep on it
    std::condition_variable roundDone;   // the caller sleeps on it
    const Task* tasks = nullptr;
    int numTasks = 0;
    int nextTask = 0;      // the next untaken task of the round
    int unfinished = 0;    // taken or untaken tasks of the round that have not finished
    bool stopping = false;
    std::uint64_t runByHelpers = 0;
    std::array<std::exception_ptr, maxEach> errors {};
};

} // namespace Audio
