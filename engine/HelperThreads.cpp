/*
 * Runs a round of independent tasks on the calling thread and some helpers. The round lives in
 * members shared under one mutex: run fills them in and wakes helpers, then caller and helpers
 * draw indices from nextTask through runNextTask, each task running unlocked. The round ends when
 * unfinished reaches 0, and only then may the task array go away.
 */
#include "engine/HelperThreads.h"

#include <algorithm>

namespace Audio
{

HelperThreads::~HelperThreads()
{
    stop();
}

void HelperThreads::start (int numHelpers)
{
    stop();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // stop leaves this true; a new helper that still saw it would return at once.
        stopping = false;
        runByHelpers = 0;
    }

    for (int i = 0; i < numHelpers; ++i)
    {
        try
        {
            helpers.emplace_back ([this] { helperLoop(); });
        }
        catch (...)
        {
            break; // fewer helpers; the caller takes what they would have done
        }
    }
}

void HelperThreads::stop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    workOffered.notify_all();

    for (auto& helper : helpers)
        helper.join();
    helpers.clear();
}

std::uint64_t HelperThreads::getNumTasksRunByHelpers() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return runByHelpers;
}

bool HelperThreads::runNextTask (std::unique_lock<std::mutex>& lock, bool byHelper)
{
    if (tasks == nullptr || nextTask >= numTasks)
        return false;

    const int index = nextTask++;
    // Read under the lock for use without it. The array stays valid meanwhile because this task
    // still counts in unfinished, which keeps run from returning.
    const auto* round = tasks;
    lock.unlock();

    std::exception_ptr error;
    try
    {
        round[index]();
    }
    catch (...)
    {
        error = std::current_exception();
    }

    lock.lock();
    errors[(std::size_t) index] = error;
    runByHelpers += byHelper ? 1 : 0;
    if (--unfinished == 0)
        roundDone.notify_one();
    return true;
}

void HelperThreads::run (const Task* tasksToRun, int count)
{
    // The errors array has maxEach slots, so tasks beyond that are not run.
    count = std::clamp (count, 0, (int) maxEach);
    if (count == 0)
        return;

    std::unique_lock<std::mutex> lock (mutex);
    tasks = tasksToRun;
    numTasks = count;
    nextTask = 1; // task 0 is the caller's; the others go to whoever takes them first
    unfinished = count;
    errors.fill (nullptr);
    // With 4 tasks and 2 helpers this wakes 2; with 2 tasks and 5 helpers it wakes 1, as task 0
    // needs no helper.
    const int offered = std::min (count - 1, (int) helpers.size());
    lock.unlock();

    for (int i = 0; i < offered; ++i)
        workOffered.notify_one();

    std::exception_ptr error;
    try
    {
        tasksToRun[0]();
    }
    catch (...)
    {
        error = std::current_exception();
    }

    lock.lock();
    errors[0] = error;
    // No notification is needed here: the only thread that waits on roundDone is this one.
    --unfinished;

    while (runNextTask (lock, false))
    {
    }

    roundDone.wait (lock, [this] { return unfinished == 0; });
    // A helper that wakes late finds no round in its wait condition and sleeps again.
    tasks = nullptr;
    numTasks = 0;
    const auto errorsOfRound = errors;
    lock.unlock();

    for (int i = 0; i < count; ++i)
        if (errorsOfRound[(std::size_t) i] != nullptr)
            std::rethrow_exception (errorsOfRound[(std::size_t) i]);
}

void HelperThreads::helperLoop()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        // The condition is tested before sleeping, so a helper that was busy during a notification
        // still finds the tasks left.
        workOffered.wait (lock, [this] { return stopping || (tasks != nullptr && nextTask < numTasks); });
        if (stopping)
            return;
        runNextTask (lock, true);
    }
}

} // namespace Audio
