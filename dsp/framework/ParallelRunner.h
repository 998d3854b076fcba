#pragma once

#include <array>
#include <functional>

namespace tulmar
{

/** Runs independent pieces of one algorithm's work side by side, for callers that measure faster
    than real time and have cores to spare (offline measuring). `run` returns when every task has
    finished; when tasks throw, the first exception in task order is rethrown after all of them
    finished. Whoever hands a runner to an algorithm keeps it alive while the algorithm processes;
    an algorithm without a runner does its work one piece after the other, as always. */
class ParallelRunner
{
public:
    using Task = std::function<void()>;

    virtual ~ParallelRunner() = default;

    virtual void run (const Task* tasks, int numTasks) = 0;

    /** The most tasks `runEach` hands over at once. */
    static constexpr int maxEach = 8;

    /** Runs perIndex (0) ... perIndex (count - 1) side by side (1 <= count <= maxEach); the tasks
        refer to `perIndex`, so making them allocates nothing. */
    template <typename PerIndex>
    void runEach (int count, PerIndex& perIndex)
    {
        std::array<Task, maxEach> tasks;
        for (int i = 0; i < count; ++i)
            tasks[(std::size_t) i] = [f = &perIndex, i] { (*f) (i); };
        run (tasks.data(), count);
    }
};

} // namespace tulmar
