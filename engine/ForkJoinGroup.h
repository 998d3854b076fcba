#pragma once

#include "dsp/framework/ParallelRunner.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace Audio
{

/** A small, persistent group of helper threads with which one thread (the worker) runs the
    independent tasks of a block side by side: `run` hands tasks to the helpers, runs one task
    itself and returns once every task has finished.

    The helpers are started by `start` (at preparation, never per block) and stopped by `stop`
    or the destructor. A helper with nothing to do sleeps in the kernel until the next `run` wakes
    it. Tasks go to whoever takes them first: once the caller has done its own task it takes the
    tasks no helper has started yet, so that a helper that is slow to get a core (a busy machine)
    never holds the caller up; the caller waits only for tasks in progress, sleeping like the
    helpers. Either first looks for a few microseconds whether what it waits for is already
    there, which spares the wake-up when tasks end close together, but never spins longer.

    Threads: `start` and `stop` from one thread while no `run` is in progress (the engine calls
    them under the worker's lock); `run` from one thread at a time. */
class ForkJoinGroup : public tulmar::ParallelRunner
{
public:
    using Task = tulmar::ParallelRunner::Task;

    /** The largest task count of one `run`. */
    static constexpr int maxTasks = 8;

    ForkJoinGroup() = default;
    ~ForkJoinGroup() override;

    ForkJoinGroup (const ForkJoinGroup&) = delete;
    ForkJoinGroup& operator= (const ForkJoinGroup&) = delete;

    /** Stops the helpers there are, then starts `count` new ones (none for 0 or less, nor when
        the system has no thread to give; the tasks then run on the caller). */
    void start (int numHelpers);

    /** Stops and joins the helpers; afterwards `run` does every task on the calling thread. */
    void stop();

    int getNumHelpers() const noexcept { return numHelpers; }

    /** How many helpers sleep at this moment, waiting for work (any thread; for tests). */
    int getNumSleepingHelpers() const noexcept { return sleepingHelpers.load(); }

    /** Runs tasks[0] on the calling thread and the others on whichever thread takes them first
        (the helpers, or the caller once it is done with its own), and returns when all have
        finished. Without helpers the tasks run one after the other here. The array must stay valid for the call. When
        tasks throw, the exception of the first of them in task order is rethrown after all
        tasks have finished. At most `maxTasks` tasks. */
    void run (const Task* tasks, int numTasks) override;

private:
    void helperLoop (std::uint32_t seenGeneration);
    void runTask (int index) noexcept;

    /** Takes and runs the untaken tasks of the round `round`; false when none was left. */
    bool takeTasks (std::uint32_t round) noexcept;

    std::vector<std::thread> helpers;
    int numHelpers = 0;                 // set before the helpers start, cleared after they stopped
    const Task* currentTasks = nullptr; // published by `generation`
    std::array<std::exception_ptr, maxTasks> errors {};

    /** The round (high 32 bits), its next untaken task (bits 16 to 31) and its task count (low
        16 bits): a task is taken by advancing the next task in the word of its own round. */
    std::atomic<std::uint64_t> work { 0 };

    // Both words are slept on (see the source): helpers on `generation`, the caller on `pending`,
    // the count of tasks of the round that have not finished (besides the caller's own).
    std::atomic<std::uint32_t> generation { 0 };
    std::atomic<std::uint32_t> pending { 0 };
    std::atomic<bool> stopping { false };
    std::atomic<int> sleepingHelpers { 0 };
    std::atomic<bool> callerSleeping { false };
};

} // namespace Audio
