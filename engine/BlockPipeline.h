#pragma once

#include "engine/base/Time.h"
#include "engine/units/ProcessingBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Audio
{

/** Runs one measuring step on a thread of its own, a few blocks behind the thread that feeds it:
    `push` copies a block (with the time-line position it was measured at) into a small ring and
    returns, the pipeline's thread takes the blocks out in order and runs the step on each, and
    `drain` returns once every block pushed so far went through the step.

    The two threads wake each other only every few blocks: the pipeline's thread sleeps when the
    ring is empty and is woken by the push that finds it asleep; a push that finds the ring full
    sleeps until half of it is free again. Neither side ever spins.

    Threads: `start`, `stop`, `push` and `drain` from one thread at a time (the engine calls them
    under the worker's lock, from whichever thread measures); the step runs on the pipeline's
    thread and must not throw (the engine wraps it). Not for the real-time path: `push` may wait. */
class BlockPipeline
{
public:
    /** The step: one block and the position it was measured at, if the time line had one. */
    using Step = std::function<void (const ProcessingBlock& block, const std::optional<Time>& position)>;

    BlockPipeline() = default;
    ~BlockPipeline();

    BlockPipeline (const BlockPipeline&) = delete;
    BlockPipeline& operator= (const BlockPipeline&) = delete;

    /** Stops a running pipeline (its blocks go through the step first), then sizes the ring for
        `depth` blocks of up to `maxBlockSize` samples of `numChannels` channels and starts the
        thread. Returns false, running nothing, when no thread can be had. */
    bool start (int numChannels, int maxBlockSize, int depth, Step step);

    /** Lets the queued blocks go through the step, then stops and joins the thread. */
    void stop();

    bool isRunning() const noexcept { return running; }

    /** Whether the ring takes blocks of `maxBlockSize` samples of `numChannels` channels. */
    bool fits (int numChannels, int maxBlockSize) const noexcept
    {
        return ! slots.empty() && slots.front().buffer.getNumChannels() >= numChannels
            && slots.front().buffer.getNumSamples() >= maxBlockSize;
    }

    /** Copies `block` into the ring (waiting while the ring is full) and returns. Samples beyond
        the ring's block size or channels beyond its channel count are not taken. */
    void push (const ProcessingBlock& block, const std::optional<Time>& position);

    /** Returns once every block pushed so far has gone through the step. */
    void drain();

    /** Blocks pushed and not yet through the step (any thread; for tests). */
    int getNumPending() const;

private:
    struct Slot
    {
        juce::AudioBuffer<float> buffer;
        int numSamples = 0;
        std::optional<Time> position;
    };

    void run();

    std::vector<Slot> slots;
    Step step;
    std::thread thread;
    bool running = false;

    mutable std::mutex mutex;
    std::condition_variable workArrived;  // the pipeline's thread sleeps on it
    std::condition_variable workTaken;    // `push` and `drain` sleep on it
    int filled = 0;                       // slots pushed and not through the step yet
    int wakeFeederAt = -1;                // while `push` or `drain` sleeps: the count it waits for
    std::size_t readIndex = 0, writeIndex = 0;
    bool stepperSleeping = false;
    bool stopping = false;
};

} // namespace Audio
