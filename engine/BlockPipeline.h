#pragma once

#include "engine/base/Time.h"
#include "engine/units/ProcessingBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Audio
{

/** Runs measuring steps on threads of their own, each a few blocks behind the thread that feeds
    them: the feeder hands a block (with the time-line position it was measured at) into a small
    ring and returns, every stage's thread takes the blocks in order and runs its step on each,
    and `drain` returns once every block handed over so far went through every step. The stages
    read the same slots, each at its own pace; a slot is free again once all of them are past it.

    A block goes in as a copy (`push`, or written into `nextBuffer` and then handed over) or as it
    lies (`pushView`): the ring then refers to its samples, which must stay where and as they are
    until `drain` or `stop` returns (the buffer object itself may go). The engine hands over an
    offline host block that way, which lives for the whole hand-over.

    The threads wake each other only now and then, and none ever spins: a stage's thread sleeps
    while nothing waits for it and is woken once its backlog reaches the stage's `wakeAt` blocks
    (1 for a stage that is mostly behind, more for one that would otherwise wake for every block),
    or when the feeder waits; a feeder that finds the ring full sleeps until half of it is free.

    Threads: `start`, `stop`, `nextBuffer`, `push`, `pushView` and `drain` from one thread at a
    time (the engine calls them under the worker's lock, from whichever thread measures); the
    steps run on the stages' threads, one block at a time each, and must not throw (the engine
    wraps them). Not for the real-time path: handing over may wait. */
class BlockPipeline
{
public:
    /** A step: one block and the position it was measured at, if the time line had one. */
    using Step = std::function<void (const ProcessingBlock& block, const std::optional<Time>& position)>;

    struct Stage
    {
        Step step;
        /** A sleeping stage is woken once this many blocks wait for it (at least 1). */
        int wakeAt = 1;
    };

    BlockPipeline() = default;
    ~BlockPipeline();

    BlockPipeline (const BlockPipeline&) = delete;
    BlockPipeline& operator= (const BlockPipeline&) = delete;

    /** Stops a running pipeline (its blocks go through the steps first), then sizes the ring for
        `depth` blocks of up to `maxBlockSize` samples of `numChannels` channels and starts one
        thread per stage. Returns false, running nothing, when a thread cannot be had. */
    bool start (int numChannels, int maxBlockSize, int depth, std::vector<Stage> stages);

    /** One stage that is woken for every block. */
    bool start (int numChannels, int maxBlockSize, int depth, Step step) { return start (numChannels, maxBlockSize, depth, { Stage { std::move (step), 1 } }); }

    /** Lets the queued blocks go through the steps, then stops and joins the threads. */
    void stop();

    bool isRunning() const noexcept { return running; }

    int getNumStages() const noexcept { return (int) stages.size(); }

    /** Whether the ring's own buffers take blocks of `maxBlockSize` samples of `numChannels`
        channels. */
    bool fits (int numChannels, int maxBlockSize) const noexcept
    {
        return ! slots.empty() && capacityChannels >= numChannels && capacitySamples >= maxBlockSize;
    }

    /** The own buffer of the slot the next block goes into, waiting while the ring is full, sized
        (without allocating) to `numChannels` x `numSamples`, or as much of it as the ring takes:
        write a block into it and hand it over with `pushView`. Calling it again before that gives
        the same buffer. */
    juce::AudioBuffer<float>& nextBuffer (int numChannels, int numSamples);

    /** Hands `block` over without copying it (waiting while the ring is full); see the class
        comment for how long its samples must stay. */
    void pushView (const ProcessingBlock& block, const std::optional<Time>& position);

    /** Copies `block` into the ring (waiting while the ring is full) and hands the copy over, with
        the block's channel count. Samples beyond the ring's block size or channels beyond its
        channel count are not taken. */
    void push (const ProcessingBlock& block, const std::optional<Time>& position);

    /** Returns once every block handed over so far has gone through every step. */
    void drain();

    /** Blocks handed over that some step has not finished yet (any thread; for tests). */
    int getNumPending() const;

private:
    struct Slot
    {
        juce::AudioBuffer<float> buffer;    ///< the slot's own samples
        juce::AudioBuffer<float> reference; ///< refers to the samples of a block handed over as it lies
        std::vector<float*> channels;       ///< what `reference` refers to
        ProcessingBlock block;              ///< over `buffer` or `reference`
        std::optional<Time> position;
    };

    struct StageState
    {
        Step step;
        int wakeAt = 1;
        std::atomic<std::uint64_t> done { 0 }; // blocks through this stage's step; written by its thread
        std::atomic<bool> sleeping { false };
        std::condition_variable workArrived;
        std::thread thread;
    };

    void run (StageState& stage);
    std::uint64_t leastDone() const noexcept;
    /** With the lock held: waits until at least `needed` blocks went through every step. */
    void waitUntilAllDone (std::unique_lock<std::mutex>& lock, std::uint64_t needed);
    /** Whether a sleeping stage must be woken for its backlog (`urgent`: for any backlog). */
    bool shouldWake (const StageState& stage, bool urgent) const noexcept;
    Slot& freeSlot();

    std::vector<Slot> slots;
    int capacityChannels = 0, capacitySamples = 0;
    std::vector<std::unique_ptr<StageState>> stages;
    bool running = false;

    // The counters are atomics, so that handing over and stepping take no lock; the mutex is
    // taken only to sleep and to wake a sleeper. A thread about to sleep announces it before it
    // looks at the counters one last time, and the other side changes a counter before it looks
    // for sleepers (all sequentially consistent), so that no wake-up is lost.
    mutable std::mutex mutex;
    std::condition_variable workTaken;             // the feeder sleeps on it
    std::atomic<std::uint64_t> handedOver { 0 };   // blocks handed over since `start`
    std::uint64_t feederNeeds = 0;                 // while the feeder sleeps: the least `done` it waits for
    std::atomic<bool> feederWaiting { false };
    bool stopping = false;
};

} // namespace Audio
