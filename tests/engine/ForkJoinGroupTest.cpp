// The helper group with which the worker measures a block's units side by side.

#include "engine/ForkJoinGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Audio::ForkJoinGroup;

/** Tasks that count their runs and note their threads; task i adds to `sums[i]`. */
struct CountingTasks
{
    explicit CountingTasks (int count) : sums ((size_t) count), threads ((size_t) count)
    {
        for (int i = 0; i < count; ++i)
            tasks.push_back ([this, i] {
                sums[(size_t) i] += i + 1; // plain: each task is run by one thread per round
                threads[(size_t) i] = std::this_thread::get_id();
            });
    }

    std::vector<long long> sums;
    std::vector<std::thread::id> threads;
    std::vector<ForkJoinGroup::Task> tasks;
};

TEST (ForkJoinGroupThreaded, EveryTaskRunsOncePerRoundAndIsDoneWhenRunReturns)
{
    // With no, fewer, as many and more helpers than tasks; rounds close together (helpers still
    // spinning) and apart (helpers asleep).
    for (const int helpers : { 0, 1, 3, 5 })
    {
        SCOPED_TRACE (helpers);
        ForkJoinGroup group;
        group.start (helpers);
        ASSERT_EQ (group.getNumHelpers(), helpers);

        CountingTasks work (4);
        constexpr int rounds = 300;
        for (int round = 0; round < rounds; ++round)
        {
            group.run (work.tasks.data(), (int) work.tasks.size());
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ (work.sums[(size_t) i], (long long) (round + 1) * (i + 1)) << "task " << i << ", round " << round;
            if (round % 100 == 99)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        EXPECT_EQ (work.threads[0], std::this_thread::get_id()) << "the first task runs on the caller";
    }
}

/** Processor time of the whole process, in seconds. */
double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

TEST (ForkJoinGroupThreaded, IdleHelpersSleepAndWakeForTheNextRound)
{
    // Between rounds the helpers sleep: with gaps of half a millisecond between rounds (the
    // feeder reading the next block) they take a small share of the time the caller spends
    // asleep, where helpers that spin would take all of it.
    ForkJoinGroup group;
    group.start (3);
    CountingTasks work (4);

    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    const auto cpuAtStart = processCpuSeconds();

    for (int round = 0; round < rounds; ++round)
    {
        group.run (work.tasks.data(), 4);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    const auto cpu = processCpuSeconds() - cpuAtStart;
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (cpu, 0.25 * 3 * wall) << "the helpers wait busily";

    // Long after a round every helper is asleep, and the next round still runs every task.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (group.getNumSleepingHelpers() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (group.getNumSleepingHelpers(), 3);

    group.run (work.tasks.data(), 4);
    EXPECT_EQ (work.sums, (std::vector<long long> { rounds + 1, 2 * (rounds + 1), 3 * (rounds + 1), 4 * (rounds + 1) }));
}

TEST (ForkJoinGroupThreaded, TheFirstFailureInTaskOrderIsRethrownAfterAllTasksFinished)
{
    ForkJoinGroup group;
    group.start (2);

    std::atomic<int> finished { 0 };
    std::vector<ForkJoinGroup::Task> tasks {
        [&] { ++finished; },
        [&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            ++finished;
            throw std::runtime_error ("second");
        },
        [&] {
            ++finished;
            throw std::logic_error ("third");
        },
    };

    try
    {
        group.run (tasks.data(), (int) tasks.size());
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ (std::string (e.what()), "second");
    }
    EXPECT_EQ (finished.load(), 3) << "run returns only after every task";

    // Nothing of the failed round is left over.
    tasks[1] = [&] { ++finished; };
    tasks[2] = [&] { ++finished; };
    EXPECT_NO_THROW (group.run (tasks.data(), (int) tasks.size()));
    EXPECT_EQ (finished.load(), 6);
}

TEST (ForkJoinGroupThreaded, RestartAndStopLeaveNoHelperBehind)
{
    ForkJoinGroup group;
    CountingTasks work (3);
    group.start (2);
    group.run (work.tasks.data(), 3);
    group.start (1); // stops the two, starts one
    EXPECT_EQ (group.getNumHelpers(), 1);
    group.run (work.tasks.data(), 3);
    group.stop();
    EXPECT_EQ (group.getNumHelpers(), 0);
    group.run (work.tasks.data(), 3); // on the caller alone
    EXPECT_EQ (work.sums, (std::vector<long long> { 3, 6, 9 }));
    EXPECT_EQ (work.threads[2], std::this_thread::get_id());
}

} // namespace
