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
    it; the caller of `run` sleeps the same way until its helpers are done. Either first looks
    for a few microseconds whether what it waits for is already there, which spares the wake-up
    when tasks end close together, but never spins longer.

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

    /** Runs tasks[0] on the calling thread and the others on the helpers (task i on helper
        (i - 1) modulo the helper count), and returns when all have finished. Without helpers
        the tasks run one after the other here. The array must stay valid for the call. When
        tasks throw, the exception of the first of them in task order is rethrown after all
        tasks have finished. At most `maxTasks` tasks. */
    void run (const Task* tasks, int numTasks) override;

private:
    void helperLoop (int index, std::uint32_t seenGeneration);
    void runTask (int index) noexcept;

    std::vector<std::thread> helpers;
    int numHelpers = 0;                 // set before the helpers start, cleared after they stopped
    const Task* currentTasks = nullptr; // published by `generation`
    int currentNumTasks = 0;
    std::array<std::exception_ptr, maxTasks> errors {};

    // Both words are slept on (see the source): helpers on `generation`, the caller on `pending`.
    std::atomic<std::uint32_t> generation { 0 };
    std::atomic<std::uint32_t> pending { 0 };
    std::atomic<bool> stopping { false };
    std::atomic<int> sleepingHelpers { 0 };
    std::atomic<bool> callerSleeping { false };
};

} // namespace Audio
