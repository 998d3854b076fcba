#include "engine/ForkJoinGroup.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace Audio
{

namespace
{
/** How long a waiting thread spins before it sleeps: several block periods of an offline
    measurement, so that helpers catch the next block without being woken (a wake-up costs tens
    of microseconds, a good part of a block's measuring time). */
constexpr auto spinTime = std::chrono::milliseconds (2);

/** Spinning turns from CPU pauses to giving the core away after this long, so that spinning
    threads never keep threads with work (ours or others') off a busy machine's cores. */
constexpr auto pauseTime = std::chrono::microseconds (50);
} // namespace

ForkJoinGroup::~ForkJoinGroup()
{
    stop();
}

template <typename Condition>
bool ForkJoinGroup::spinUntil (Condition condition)
{
    const auto start = std::chrono::steady_clock::now();
    bool yielding = false;
    for (int i = 1;; ++i)
    {
        if (condition())
            return true;

        if (yielding)
        {
            std::this_thread::yield();
        }
        else
        {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }

        if (i % 32 == 0)
        {
            const auto spent = std::chrono::steady_clock::now() - start;
            if (spent >= spinTime)
                return condition();
            yielding = spent >= pauseTime;
        }
    }
}

void ForkJoinGroup::start (int count)
{
    stop();
    stopping = false;
    numHelpers = std::max (0, count);
    try
    {
        // A helper may start running after the first `run`: it counts from the generation of now.
        const auto startGeneration = generation.load();
        for (int i = 0; i < numHelpers; ++i)
            helpers.emplace_back ([this, i, startGeneration] { helperLoop (i, startGeneration); });
    }
    catch (...)
    {
        // No thread to be had: the tasks run on the caller.
        stop();
        numHelpers = 0;
    }
}

void ForkJoinGroup::stop()
{
    if (helpers.empty())
        return;

    stopping = true;
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    helpersWake.notify_all();

    for (auto& helper : helpers)
        helper.join();
    helpers.clear();
    numHelpers = 0;
}

void ForkJoinGroup::runTask (int index) noexcept
{
    try
    {
        currentTasks[index]();
    }
    catch (...)
    {
        errors[(std::size_t) index] = std::current_exception();
    }
}

void ForkJoinGroup::run (const Task* tasks, int numTasks)
{
    numTasks = std::min (numTasks, maxTasks);
    currentTasks = tasks;
    currentNumTasks = numTasks;

    if (numHelpers == 0 || numTasks <= 1)
    {
        for (int i = 0; i < numTasks; ++i)
            runTask (i);
    }
    else
    {
        pending = numHelpers;
        generation.fetch_add (1); // publishes the tasks

        // A helper that went to sleep counted itself first (under the mutex), so it either sees
        // the new generation before it sleeps or is woken here.
        if (sleepingHelpers.load() > 0)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
            }
            helpersWake.notify_all();
        }

        runTask (0);

        if (! spinUntil ([this] { return pending.load() == 0; }))
        {
            std::unique_lock<std::mutex> lock (mutex);
            callerSleeping = true;
            callerWake.wait (lock, [this] { return pending.load() == 0; });
            callerSleeping = false;
        }
    }

    currentTasks = nullptr;
    for (int i = 0; i < numTasks; ++i)
    {
        if (auto error = std::exchange (errors[(std::size_t) i], nullptr))
        {
            for (int j = i + 1; j < numTasks; ++j)
                errors[(std::size_t) j] = nullptr;
            std::rethrow_exception (error);
        }
    }
}

void ForkJoinGroup::helperLoop (int index, std::uint64_t seen)
{
    for (;;)
    {
        const auto ready = [this, &seen] { return generation.load() != seen || stopping.load(); };

        if (! spinUntil (ready))
        {
            std::unique_lock<std::mutex> lock (mutex);
            sleepingHelpers.fetch_add (1);
            helpersWake.wait (lock, ready);
            sleepingHelpers.fetch_sub (1);
        }

        if (stopping.load())
            return;

        seen = generation.load();
        for (int task = index + 1; task < currentNumTasks; task += numHelpers)
            runTask (task);

        if (pending.fetch_sub (1) == 1 && callerSleeping.load())
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
            }
            callerWake.notify_one();
        }
    }
}

} // namespace Audio
