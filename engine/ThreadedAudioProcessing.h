#pragma once

#include "engine/AudioSampleBufferWithMetaData.h"
#include "engine/base/FailureReport.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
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

    The samples of the records lie in one ring of samples that holds about two seconds of audio
    whatever the length of the host's blocks: a host may prepare for long blocks and then deliver
    short ones (LV2 hosts prepare for their largest block), and a ring of one slot per prepared
    block would then hold only a fraction of a second. A record is the block's position and a view
    of its samples in that ring (`buffer` is the ring, from `startSample`; in non-real-time mode a
    buffer over the caller's samples instead); host channels beyond the ring's are left out, and
    ring channels beyond the host's are silent.

    In real-time mode the worker sleeps between drains for one block duration (of the blocks the
    host delivers, at most the prepared one), but never less than `minimumWakeIntervalMs`: with
    small blocks it takes several per wake-up instead of waking for each, which costs the host far
    less processor time; values it publishes lag the audio by at most that interval. While relaxed
    (`setRelaxed`: nobody watches the values as they change) it sleeps at least
    `relaxedWakeIntervalMs`: the first block of a wake-up finds the units' data gone from the
    caches and costs several times what the others do, so the fewer wake-ups the better. The ring
    holds a second and one relaxed sleep (`ringSeconds`), so that a worker woken late after its
    longest sleep still has a second of room.

    `configure` sizes the ring, sets the wake interval and starts the thread; call it,
    `setProcessingFunction` and `stop` on a thread that is not the worker while no `push` is
    running. */
template <typename MetaData>
class ThreadedAudioProcessing : public juce::Thread
{
public:
    using Record = AudioSampleBufferWithMetaData<MetaData>;
    using ProcessingFunction = std::function<void (Record&)>;

    /** The shortest sleep of the worker between drains, in milliseconds. */
    static constexpr std::int64_t minimumWakeIntervalMs = 20;
    /** The shortest sleep between drains while relaxed, in milliseconds. */
    static constexpr std::int64_t relaxedWakeIntervalMs = 1000;
    /** The seconds of audio the ring holds. */
    static constexpr double ringSeconds = 1.0 + (double) relaxedWakeIntervalMs / 1000.0;
    /** The ring has records for its seconds of blocks as short as this (in samples)... */
    static constexpr std::uint32_t shortestBlockForCapacity = 32;
    /** ...but never more records than this. */
    static constexpr std::uint32_t maximumRecords = 8192;

    ThreadedAudioProcessing() : juce::Thread ("ThreadedAudioProcessing") {}

    ~ThreadedAudioProcessing() override { stop(); }

    /** Rebuilds the ring and starts the thread when the configuration changed or the thread is not
        running, after measuring what is queued (`measureQueued`); returns whether it rebuilt. `numChannels` is the measured channel count; slots hold
        `maxHostChannels` (at least `numChannels`) channels of `blockSizeToUse` samples. */
    bool configure (double sampleRateToUse, int blockSizeToUse, int numChannelsToUse, int maxHostChannels)
    {
        const juce::ScopedLock sl (lock);
        const int slotChannels = std::max (numChannelsToUse, maxHostChannels);
        if (sampleRateToUse == sampleRate && blockSizeToUse == blockSize && numChannelsToUse == numChannels
            && slotChannels == storageChannels && isThreadRunning())
            return false;

        // What is queued belongs to the configuration it came in: it is measured (or, without a
        // processing function, dropped and said so) before the ring is rebuilt.
        measureQueued();

        // The worker reads the ring's bookkeeping without the lock; it must not run while the ring
        // is rebuilt. Holding the lock, it is never inside a block here.
        stopWorker();

        sampleRate = sampleRateToUse;
        blockSize = std::max (1, blockSizeToUse);
        numChannels = numChannelsToUse;
        storageChannels = slotChannels;

        // The ring's seconds of blocks of the prepared length, and never fewer than one: a block
        // longer than the ring's seconds still needs a slot, since a ring of capacity C holds
        // C - 1 records. Shorter blocks take less of the samples' ring, so there are records for
        // them too.
        const auto ringSamples = std::max (0.0, sampleRate) * ringSeconds;
        const auto blocksInRing = std::max<std::uint32_t> (1, (std::uint32_t) std::max (0.0f, (float) ringSamples / (float) blockSize));
        sampleCapacity = (int) std::ceil (ringSamples) + blockSize;
        const auto numSlots = std::max (blocksInRing, std::min ((std::uint32_t) sampleCapacity / shortestBlockForCapacity, maximumRecords));

        // The audio thread writes through these pointers only, never through the buffer itself,
        // whose "cleared" flag the worker reads: the ring counts as holding samples from here on.
        samples.setSize (storageChannels, sampleCapacity, false, true, false);
        samples.clear();
        auto* const* pointers = samples.getArrayOfWritePointers();
        channelPointers.assign (pointers, pointers + storageChannels);
        samplesProduced = 0;
        samplesReleased.store (0);
        lastBlockLength.store (0, std::memory_order_relaxed);

        records.clear();
        records.resize (numSlots + 1);
        for (auto& r : records)
        {
            r.buffer = &samples;
            r.startSample = 0;
            r.numSamples = 0;
        }
        samplesTaken.assign (records.size(), 0);
        fifo.setTotalSize ((int) numSlots + 1);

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
        lastBlockLength.store (total, std::memory_order_relaxed);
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
            const auto reserved = size1 + size2 > 0 ? reserveSamples (count) : std::nullopt;
            if (! reserved)
            {
                droppedCount.fetch_add (1, std::memory_order_relaxed);
                continue;
            }

            const auto index = (size_t) (size1 > 0 ? start1 : start2);
            writeRecord (records[index], block, offset, count, reserved->start);
            samplesTaken[index] = reserved->taken;
            samplesProduced += reserved->taken;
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

    /** Measures the queued records on the calling thread, oldest first, until `handedOverBefore`
        records have been processed since the worker was built (all of them by default) or the
        ring is empty; returns how many it measured. Without a processing function the records
        are dropped instead, with one line on standard error. Takes `lock` (a caller may hold it
        already); never call it on the audio thread. Also after `stop`, whose queue it empties. */
    std::uint64_t measureQueued (std::uint64_t handedOverBefore = std::numeric_limits<std::uint64_t>::max())
    {
        const juce::ScopedLock sl (lock);
        std::uint64_t measured = 0, dropped = 0;
        while (fifo.getNumReady() > 0 && processedCount.load() < handedOverBefore)
        {
            if (processingFunction)
                ++measured;
            else
                ++dropped;
            processOneRecord (true);
        }

        if (dropped > 0)
            std::cerr << "ThreadedAudioProcessing: " << dropped << " queued blocks dropped\n" << std::flush;
        return measured;
    }

    /** Stops the thread under `lock` (never during a block) and returns once it has left. */
    void stop()
    {
        const juce::ScopedLock sl (lock);
        stopWorker();
    }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Whether a record given to the processing function lies in the caller's samples (a
        non-real-time hand-over measured in place), which stay until `push` returns, rather than
        in the ring. */
    bool liesInPlace (const Record& record) const noexcept { return record.buffer != &samples; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    /** The number of record slots (one more than the records it holds at once). */
    int getCapacity() const noexcept { return fifo.getTotalSize(); }
    /** The samples per channel that the ring holds at once. */
    int getSampleCapacity() const noexcept { return sampleCapacity; }
    /** The worker's sleep between drains: one duration of the blocks the host delivers now (at most
        the prepared length), but at least the minimum, and while relaxed at least the relaxed
        minimum. A relaxed sleep never takes more than half of what the records hold of the
        delivered blocks: a host that prepares for long blocks and delivers very short ones at a
        high rate would otherwise fill them before the worker woke, and lose blocks. */
    std::int64_t getWaitIntervalMs() const noexcept
    {
        const int delivered = lastBlockLength.load (std::memory_order_relaxed);
        const int basis = delivered > 0 ? std::min (delivered, blockSize) : blockSize;
        const auto perSecond = std::max<std::uint32_t> (1, (std::uint32_t) std::max (0.0f, (float) sampleRate / (float) basis));
        auto shortest = minimumWakeIntervalMs;
        if (relaxed.load (std::memory_order_relaxed))
        {
            const auto recordsHoldMs = sampleRate > 0.0 ? 1000.0 * (double) std::max (0, fifo.getTotalSize() - 1) * (double) basis / sampleRate : 0.0;
            shortest = std::clamp ((std::int64_t) (recordsHoldMs / 2.0), minimumWakeIntervalMs, relaxedWakeIntervalMs);
        }
        return std::max<std::int64_t> (shortest, (std::int64_t) (1000.0f / (float) perSecond));
    }

    /** Relaxed, the worker sleeps at least `relaxedWakeIntervalMs` between drains. Ending the
        relaxation wakes the worker at once, so that the values are current again without waiting
        for the rest of a long sleep. Any thread but the audio thread; the setting outlasts
        `configure`. */
    void setRelaxed (bool shouldRelax)
    {
        if (relaxed.exchange (shouldRelax) != shouldRelax && ! shouldRelax)
            notify();
    }

    bool isRelaxed() const noexcept { return relaxed.load(); }
    std::uint64_t getNumDroppedBlocks() const noexcept { return droppedCount.load (std::memory_order_relaxed); }
    /** Records processed (or consumed unprocessed) since the worker was built; inside the
        processing function, the number of records before the one it was given. */
    std::uint64_t getNumProcessedBlocks() const noexcept { return processedCount.load(); }
    /** Records handed over since the worker was built (dropped blocks not counted). */
    std::uint64_t getNumHandedOverBlocks() const noexcept { return writtenCount.load(); }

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
                processOneRecord (false);
                lock.exit();
            }

            processedEvent.signal();

            const auto elapsed = (std::int64_t) (juce::Time::getMillisecondCounterHiRes() - start);
            const auto remaining = getWaitIntervalMs() - elapsed;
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
        slot (`push` writes only into free slots). A thread asked to exit consumes it unprocessed
        unless `evenWhenStopping`. */
    void processOneRecord (bool evenWhenStopping)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
        {
            fifo.finishedRead (0);
            return;
        }

        const auto index = (size_t) (size1 > 0 ? start1 : start2);
        auto& record = records[index];
        if ((evenWhenStopping || ! threadShouldExit()) && processingFunction)
            Audio::guardedOnce ("ThreadedAudioProcessing block", [this, &record] { processingFunction (record); });
        const auto taken = samplesTaken[index];
        fifo.finishedRead (1);
        samplesReleased.fetch_add (taken, std::memory_order_release);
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
            processOneRecord (false);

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

    struct Reservation
    {
        int start;           // where the block's samples go in the ring
        std::uint32_t taken; // the samples it holds in the ring: its own, and the ring's end it skipped
    };

    /** Producer side: room for `count` contiguous samples in the ring, when there is. A block that
        does not fit before the ring's end starts at its beginning, and holds the end until it is
        released. */
    std::optional<Reservation> reserveSamples (int count) const noexcept
    {
        const auto capacity = (std::uint64_t) sampleCapacity;
        const auto free = capacity - (samplesProduced - samplesReleased.load (std::memory_order_acquire));
        const int position = (int) (samplesProduced % capacity);
        const int skipped = position + count <= sampleCapacity ? 0 : sampleCapacity - position;
        if ((std::uint64_t) (skipped + count) > free)
            return std::nullopt;
        return Reservation { skipped == 0 ? position : 0, (std::uint32_t) (skipped + count) };
    }

    /** Producer side: `count` samples of `source` from `offset` into the ring at `start`, with the
        source's position moved on by `offset`. Never allocates. */
    void writeRecord (Record& record, const Record& source, int offset, int count, int start) noexcept
    {
        const auto& from = *source.buffer;
        const int n = std::max (0, std::min (count, source.numSamples - offset));
        const int hostChannels = std::min (from.getNumChannels(), storageChannels);

        for (int ch = 0; ch < storageChannels && n > 0; ++ch)
        {
            float* to = channelPointers[(size_t) ch] + start;
            if (ch < hostChannels && ! from.hasBeenCleared())
                juce::FloatVectorOperations::copy (to, from.getReadPointer (ch, source.startSample + offset), n);
            else
                juce::FloatVectorOperations::clear (to, n);
        }

        record.buffer = &samples;
        record.startSample = start;
        record.numSamples = n;
        record.metaData = source.metaData;
        advancePosition (record.metaData, offset);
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
    std::vector<std::uint32_t> samplesTaken = std::vector<std::uint32_t> (1);
    juce::AudioBuffer<float> samples;
    std::vector<float*> channelPointers;
    std::vector<float*> inPlaceChannels;
    int sampleCapacity = 0;
    std::uint64_t samplesProduced = 0;             // producer only
    std::atomic<std::uint64_t> samplesReleased { 0 }; // written by the consumer
    std::atomic<int> lastBlockLength { 0 };
    std::atomic<bool> relaxed { false };
    juce::CriticalSection lock;
    juce::WaitableEvent processedEvent;
    std::atomic<std::uint64_t> writtenCount { 0 };
    std::atomic<std::uint64_t> processedCount { 0 };
    std::atomic<std::uint64_t> droppedCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (ThreadedAudioProcessing)
};

} // namespace Audio
