#include "engine/ForkJoinGroup.h"

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__linux__)
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#else
 #include <condition_variable>
 #include <mutex>
#endif

namespace Audio
{

namespace
{
/** How long a thread looks for what it waits for before it sleeps: long enough to catch tasks
    that end a few microseconds apart, far shorter than a block. */
constexpr auto lookTime = std::chrono::microseconds (4);

void pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

/** Whether `ready` becomes true within `lookTime`. */
template <typename Condition>
bool lookFor (Condition ready)
{
    const auto end = std::chrono::steady_clock::now() + lookTime;

    for (int i = 1;; ++i)
    {
        if (ready())
            return true;

        pause();

        if (i % 16 == 0 && std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

#if defined(__linux__)
int* address (std::atomic<std::uint32_t>& word) noexcept
{
    static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (int), "a futex is one 32-bit word");
    return reinterpret_cast<int*> (&word);
}

/** Sleeps while `word` holds `value` (returns at once when it does not; may return early). */
void sleepWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    syscall (SYS_futex, address (word), FUTEX_WAIT_PRIVATE, (int) value, nullptr, nullptr, 0);
}

void wakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    syscall (SYS_futex, address (word), FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr, nullptr, 0);
}
#else
std::mutex sleepMutex;
std::condition_variable sleepCondition;

void sleepWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    std::unique_lock<std::mutex> lock (sleepMutex);
    sleepCondition.wait (lock, [&] { return word.load() != value; });
}

void wakeAll (std::atomic<std::uint32_t>&) noexcept
{
    {
        const std::lock_guard<std::mutex> lock (sleepMutex);
    }
    sleepCondition.notify_all();
}
#endif
} // namespace

// Waiting without lost wake-ups: a sleeper first counts itself (`sleepingHelpers`,
// `callerSleeping`) and then reads the word it sleeps on; the waker first changes the word and
// then reads the count. All four are sequentially consistent, so either the sleeper sees the new
// word and does not sleep, or the waker sees the sleeper and wakes it; the kernel's own check of
// the word covers the moment between the sleeper's read and its sleep.

ForkJoinGroup::~ForkJoinGroup()
{
    stop();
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
            helpers.emplace_back ([this, startGeneration] { helperLoop (startGeneration); });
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
    generation.fetch_add (1); // a round of no tasks
    wakeAll (generation);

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

bool ForkJoinGroup::takeTasks (std::uint32_t round) noexcept
{
    bool tookAny = false;

    for (auto word = work.load();;)
    {
        const auto next = (int) ((word >> 16) & 0xffff);
        const auto count = (int) (word & 0xffff);

        if ((std::uint32_t) (word >> 32) != round || next >= count)
            return tookAny;

        if (! work.compare_exchange_weak (word, word + (1u << 16)))
            continue;

        // The caller does not start another round before this task finished.
        runTask (next);
        tookAny = true;

        if (pending.fetch_sub (1) == 1 && callerSleeping.load())
            wakeAll (pending);

        word = work.load();
    }
}

void ForkJoinGroup::run (const Task* tasks, int numTasks)
{
    numTasks = std::min (numTasks, maxTasks);
    currentTasks = tasks;

    if (numHelpers == 0 || numTasks <= 1)
    {
        for (int i = 0; i < numTasks; ++i)
            runTask (i);
    }
    else
    {
        const auto round = generation.load() + 1;
        pending = (std::uint32_t) (numTasks - 1);
        work = ((std::uint64_t) round << 32) | (1u << 16) | (std::uint64_t) numTasks;
        generation.store (round); // publishes the tasks

        if (sleepingHelpers.load() > 0)
            wakeAll (generation);

        runTask (0);
        takeTasks (round);

        const auto done = [this] { return pending.load() == 0; };
        if (! lookFor (done))
        {
            callerSleeping = true;
            for (auto left = pending.load(); left != 0; left = pending.load())
                sleepWhile (pending, left);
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

void ForkJoinGroup::helperLoop (std::uint32_t seen)
{
    for (;;)
    {
        if (! lookFor ([this, seen] { return generation.load() != seen; }))
        {
            sleepingHelpers.fetch_add (1);
            while (generation.load() == seen)
                sleepWhile (generation, seen);
            sleepingHelpers.fetch_sub (1);
        }

        seen = generation.load();
        if (stopping.load())
            return;

        takeTasks (seen);
    }
}

} // namespace Audio
