#pragma once

#include "engine/AudioSampleBufferWithMetaData.h"
#include "engine/base/FailureReport.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace Audio
{

/** The worker thread "ThreadedAudioProcessing" and its ring of block records.

    The host's audio thread hands blocks over with `push` (single producer); the worker takes them
    out one at a time (single consumer) and runs the processing function on each, holding `lock`.
    In real-time mode `push` never locks, allocates or waits: a full ring drops the block (counted
    in `getNumDroppedBlocks`). In non-real-time mode `push` never drops and returns only after the
    block it handed over was processed, by the caller itself under `lock`, where the block lies
    (the processing function then gets records over buffers that refer to the caller's samples).

    In real-time mode the worker sleeps between drains for one block duration, but never less than
    `minimumWakeIntervalMs`: with small blocks it takes several per wake-up instead of waking for
    each, which costs the host far less processor time; values it publishes lag the audio by at
    most that interval. The ring holds about a second, many times that interval.

    `configure` sizes the ring to about one second of blocks (at least one block), sets the wake
    interval and starts the thread; call it, `setProcessingFunction` and `stop` on a thread that is
    not the worker while no `push` is running. */
template <typename MetaData>
class ThreadedAudioProcessing : public juce::Thread
{
public:
    using Record = AudioSampleBufferWithMetaData<MetaData>;
    using ProcessingFunction = std::function<void (Record&)>;

    /** The shortest sleep of the worker between drains, in milliseconds. */
    static constexpr std::int64_t minimumWakeIntervalMs = 20;

    ThreadedAudioProcessing() : juce::Thread ("ThreadedAudioProcessing") {}

    ~ThreadedAudioProcessing() override { stop(); }

    /** Rebuilds the ring and starts the thread when the configuration changed or the thread is not
        running; returns whether it rebuilt. `numChannels` is the measured channel count; slots hold
        `maxHostChannels` (at least `numChannels`) channels of `blockSizeToUse` samples. */
    bool configure (double sampleRateToUse, int blockSizeToUse, int numChannelsToUse, int maxHostChannels)
    {
        const juce::ScopedLock sl (lock);
        const int slotChannels = std::max (numChannelsToUse, maxHostChannels);
        if (sampleRateToUse == sampleRate && blockSizeToUse == blockSize && numChannelsToUse == numChannels
            && slotChannels == storageChannels && isThreadRunning())
            return false;

        // The worker reads the ring's bookkeeping without the lock; it must not run while the ring
        // is rebuilt. Holding the lock, it is never inside a block here.
        stopWorker();

        sampleRate = sampleRateToUse;
        blockSize = std::max (1, blockSizeToUse);
        numChannels = numChannelsToUse;
        storageChannels = slotChannels;

        // About one second of blocks, and never fewer than one: a block longer than a second still
        // needs a slot, since a ring of capacity C holds C - 1 records.
        const auto blocksPerSecond = (std::uint32_t) std::max (0.0f, (float) sampleRate / (float) blockSize);
        const auto numSlots = std::max<std::uint32_t> (1, blocksPerSecond);

        records.clear();
        records.resize (numSlots + 1);
        for (auto& r : records)
            r.allocate (storageChannels, blockSize);
        fifo.setTotalSize ((int) numSlots + 1);

        // One block duration, but at least the minimum so that small blocks are taken several at a
        // time.
        waitIntervalMs.store (std::max<std::int64_t> (minimumWakeIntervalMs, (std::int64_t) (1000.0f / (float) numSlots)));

        startThread (juce::Thread::Priority::high);
        return true;
    }

    /** Installs the per-block function (under `lock`, so never during a block). */
    void setProcessingFunction (ProcessingFunction function)
    {
        const juce::ScopedLock sl (lock);
        processingFunction = std::move (function);
        hasFunction.store ((bool) processingFunction);
    }

    /** Hands a block over; see the class comment. Blocks longer than the prepared block size are
        split into several records. Host buffers with more channels than the slots have lose the
        extra channels. */
    void push (const Record& block, bool nonRealtime)
    {
        if (fifo.getTotalSize() < 2)
        {
            // Not configured yet: there is no slot at all.
            droppedCount.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        if (nonRealtime && ! canWaitForWorker())
            nonRealtime = false;

        const int total = std::max (0, block.numSamples);
        if (nonRealtime)
        {
            measureInPlace (block, total);
            return;
        }

        for (int offset = 0; offset < total || (total == 0 && offset == 0); offset += blockSize)
        {
            const int count = std::min (blockSize, total - offset);

            int start1, size1, start2, size2;
            fifo.prepareToWrite (1, start1, size1, start2, size2);
            if (size1 + size2 == 0)
            {
                droppedCount.fetch_add (1, std::memory_order_relaxed);
                continue;
            }

            auto& slot = records[(size_t) (size1 > 0 ? start1 : start2)];
            slot.copyFrom (block, offset, count);
            advancePosition (slot.metaData, offset);
            fifo.finishedWrite (1);
            writtenCount.fetch_add (1);

            if (total == 0)
                break;
        }
    }

    /** Waits until every record handed over so far was processed, or `timeoutMs` passed, or the
        thread stopped. Do not call it while holding `lock`. */
    bool waitUntilDrained (int timeoutMs)
    {
        const auto target = writtenCount.load();
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (processedCount.load() < target && canWaitForWorker())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            notify();
            processedEvent.wait (5);
        }
        return processedCount.load() >= target;
    }

    /** Stops the thread under `lock` (never during a block) and returns once it has left. */
    void stop()
    {
        const juce::ScopedLock sl (lock);
        stopWorker();
    }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    int getCapacity() const noexcept { return fifo.getTotalSize(); }
    std::int64_t getWaitIntervalMs() const noexcept { return waitIntervalMs.load(); }
    std::uint64_t getNumDroppedBlocks() const noexcept { return droppedCount.load (std::memory_order_relaxed); }
    std::uint64_t getNumProcessedBlocks() const noexcept { return processedCount.load(); }

    void run() override
    {
        while (! threadShouldExit())
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            int busyRetries = 0;

            while (! threadShouldExit())
            {
                if (fifo.getNumReady() == 0 || ! hasFunction.load())
                    break;

                if (! lock.tryEnter())
                {
                    // Preparation or stopping holds the lock; retry without holding up the core.
                    if (++busyRetries < 16)
                        juce::Thread::yield();
                    else
                        juce::Thread::sleep (1);
                    continue;
                }
                busyRetries = 0;
                processOneRecord();
                lock.exit();
            }

            processedEvent.signal();

            const auto elapsed = (std::int64_t) (juce::Time::getMillisecondCounterHiRes() - start);
            const auto remaining = waitIntervalMs.load() - elapsed;
            if (remaining > 0 && ! threadShouldExit())
                wait ((int) remaining);
        }
        processedEvent.signal();
    }

private:
    /** With `lock` held: asks the thread to exit and waits until it has. Outside a block it leaves
        as soon as it runs again, but a loaded machine may not run it for longer than any fixed
        time-out, and a thread killed by force takes the whole process (the host) down. */
    void stopWorker() { stopThread (-1); }

    /** With `lock` held: processes the oldest record where it lies in the ring, then frees its
        slot (`push` writes only into free slots). */
    void processOneRecord()
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
        {
            fifo.finishedRead (0);
            return;
        }

        auto& record = records[(size_t) (size1 > 0 ? start1 : start2)];
        if (! threadShouldExit() && processingFunction)
            Audio::guardedOnce ("ThreadedAudioProcessing block", [this, &record] { processingFunction (record); });
        fifo.finishedRead (1);
        processedCount.fetch_add (1);
        processedEvent.signal();
    }

    bool canWaitForWorker() const noexcept { return isThreadRunning() && hasFunction.load() && ! threadShouldExit(); }

    /** Non-real-time hand-over: the caller waits anyway, so it measures on its own thread (under
        `lock`, like the worker, waiting while the worker or a control operation holds it) instead
        of waking the worker and being woken again for every block: first what is still queued,
        then the block itself where it lies, without copying it into the ring. Each piece of the
        prepared block size is a record over a buffer that refers to the caller's samples (as many
        channels as the slots have), which stay valid until `push` returns. */
    void measureInPlace (const Record& block, int total)
    {
        const juce::ScopedLock sl (lock);
        while (fifo.getNumReady() > 0 && ! threadShouldExit())
            processOneRecord();

        const auto& source = *block.buffer;
        const int channels = std::min (source.getNumChannels(), storageChannels);
        inPlaceChannels.resize ((size_t) std::max (0, channels));

        for (int offset = 0; offset < total || (total == 0 && offset == 0); offset += blockSize)
        {
            const int count = std::min (blockSize, total - offset);
            for (int ch = 0; ch < channels; ++ch)
                inPlaceChannels[(size_t) ch] = const_cast<float*> (source.getReadPointer (ch, block.startSample + offset));
            juce::AudioBuffer<float> samples (inPlaceChannels.data(), channels, count);
            if (source.hasBeenCleared())
                samples.clear(); // marks it as the caller's buffer is marked; the samples are zero already

            Record piece (samples, count, block.metaData);
            advancePosition (piece.metaData, offset);
            writtenCount.fetch_add (1);

            if (! threadShouldExit() && processingFunction)
                Audio::guardedOnce ("ThreadedAudioProcessing block", [this, &piece] { processingFunction (piece); });

            processedCount.fetch_add (1);
            if (total == 0)
                break;
        }
        processedEvent.signal();
    }

    /** Moves a split block's position on by the samples before it. */
    void advancePosition (MetaData& meta, int offset) const noexcept
    {
        if constexpr (std::is_same_v<MetaData, juce::AudioPlayHead::PositionInfo>)
        {
            if (offset == 0)
                return;
            if (auto samples = meta.getTimeInSamples())
                meta.setTimeInSamples (*samples + offset);
            if (auto seconds = meta.getTimeInSeconds(); seconds && sampleRate > 0.0)
                meta.setTimeInSeconds (*seconds + offset / sampleRate);
        }
        else
        {
            juce::ignoreUnused (meta, offset);
        }
    }

    double sampleRate = 0.0;
    int blockSize = 1;
    int numChannels = 0;
    int storageChannels = 0;
    ProcessingFunction processingFunction;
    std::atomic<bool> hasFunction { false };
    juce::AbstractFifo fifo { 1 };
    std::vector<Record> records = std::vector<Record> (1);
    std::vector<float*> inPlaceChannels;
    std::atomic<std::int64_t> waitIntervalMs { 1 };
    juce::CriticalSection lock;
    juce::WaitableEvent processedEvent;
    std::atomic<std::uint64_t> writtenCount { 0 };
    std::atomic<std::uint64_t> processedCount { 0 };
    std::atomic<std::uint64_t> droppedCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (ThreadedAudioProcessing)
};

} // namespace Audio
