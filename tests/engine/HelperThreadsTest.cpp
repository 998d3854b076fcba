// The helper threads on which offline measuring runs independent tasks of one step side by side.

#include "engine/HelperThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

using Audio::HelperThreads;
using Task = tulmar::ParallelRunner::Task;

TEST (HelperThreadsThreaded, EveryTaskRunsOnceARoundWithOrWithoutHelpers)
{
    // Rounds of 1 to maxEach tasks; task 0 is slow now and then, so that helpers take the others,
    // and the caller takes what no helper started.
    for (int numHelpers : { 0, 1, 3 })
    {
        SCOPED_TRACE (numHelpers);
        HelperThreads helpers;
        helpers.start (numHelpers);
        EXPECT_EQ (helpers.getNumHelpers(), numHelpers);

        std::vector<std::atomic<int>> counts (tulmar::ParallelRunner::maxEach);
        for (int round = 0; round < 300; ++round)
        {
            const int n = 1 + round % tulmar::ParallelRunner::maxEach;
            for (auto& c : counts)
                c = 0;
            auto task = [&] (int i) {
                if (i == 0 && round % 10 == 0)
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                ++counts[(size_t) i];
            };
            helpers.runEach (n, task);
            for (int i = 0; i < tulmar::ParallelRunner::maxEach; ++i)
                ASSERT_EQ (counts[(size_t) i].load(), i < n ? 1 : 0) << "round " << round << ", task " << i;
        }
        if (numHelpers == 0)
            EXPECT_EQ (helpers.getNumTasksRunByHelpers(), 0u);
        else
            EXPECT_GT (helpers.getNumTasksRunByHelpers(), 0u) << "the helpers took tasks";
    }
}

TEST (HelperThreadsThreaded, TheFirstFailureInTaskOrderComesBackAfterEveryTaskFinished)
{
    HelperThreads helpers;
    helpers.start (2);
    std::atomic<int> finished { 0 };
    const Task tasks[] = { [&] { std::this_thread::sleep_for (std::chrono::milliseconds (2)); ++finished; },
                           [&] { ++finished; throw std::runtime_error ("second"); },
                           [&] { ++finished; throw std::logic_error ("third"); },
                           [&] { std::this_thread::sleep_for (std::chrono::milliseconds (3)); ++finished; } };
    try
    {
        helpers.run (tasks, 4);
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "second");
    }
    EXPECT_EQ (finished.load(), 4);

    // The helpers work on after a failed round, and after a restart.
    std::atomic<int> again { 0 };
    auto count = [&] (int) { ++again; };
    helpers.runEach (3, count);
    helpers.start (1);
    helpers.runEach (3, count);
    helpers.stop();
    helpers.runEach (3, count);
    EXPECT_EQ (again.load(), 9);
}

} // namespace
