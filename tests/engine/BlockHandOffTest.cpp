// The hand-off of blocks from the host's thread to the worker: ring sizing, dropping, splitting,
// the non-real-time wait and stopping.

#include "engine/ThreadedAudioProcessing.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Worker = Audio::ThreadedAudioProcessing<juce::AudioPlayHead::PositionInfo>;
using Record = Worker::Record;

/** A host block whose samples all hold `value`, at host position `timeInSamples`. */
struct HostBlock
{
    // Channel `ch` is filled with `value` + `ch`, so channel 0 holds the value itself and a mix-up
    // of channels shows. The buffer is filled before the record is made from it.
    HostBlock (int channels, int samples, float value, juce::int64 timeInSamples = 0) : buffer (channels, samples)
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value + (float) ch, samples);
        juce::AudioPlayHead::PositionInfo info;
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (true);
        record = std::make_unique<Record> (buffer, samples, info);
    }

    juce::AudioBuffer<float> buffer;
    // Made from `buffer`, so the block has to stay alive for as long as a push uses the record.
    std::unique_ptr<Record> record;
};

// What is kept of one processed record. The numbers are copied out, because the record's samples
// are only looked at during the call. `first` and `last` come from channel 0.
struct Seen
{
    int numSamples;
    int numChannels;
    float first;
    float last;
    juce::int64 time;
};

/** Collects what the worker processed. */
struct Collector
{
    // Guards `seen`, which is filled on the thread that runs the processing function and polled
    // from the test's thread. Tests read the entries directly only after the expected count has
    // been reached.
    std::mutex mutex;
    std::vector<Seen> seen;

    // The function keeps a pointer to this collector. Tests declare the collector after the
    // worker, so it is destroyed first; that is why they stop the worker before they end.
    Worker::ProcessingFunction function()
    {
        return [this] (Record& r) {
            const auto& b = *r.buffer;
            std::lock_guard<std::mutex> g (mutex);
            // A record is a stretch of a larger buffer that begins at `startSample`, so indices
            // count from there. An empty record has no sample to read and yields 0, and a record
            // without a time yields -1.
            seen.push_back ({ r.numSamples, b.getNumChannels(), r.numSamples > 0 ? b.getSample (0, r.startSample) : 0.0f,
                              r.numSamples > 0 ? b.getSample (0, r.startSample + r.numSamples - 1) : 0.0f,
                              r.metaData.getTimeInSamples().orFallback (-1) });
        };
    }

    size_t size()
    {
        std::lock_guard<std::mutex> g (mutex);
        return seen.size();
    }
};

// Polls about once per millisecond and gives up after the timeout. The condition is tested before
// the clock, so one that already holds returns at once.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

struct SizingCase
{
    double sampleRate;
    int blockSize;
    int capacity;
    int sampleCapacity;
    std::int64_t intervalMs;
    // Defaults to the worker's constant; a case states its own value where the sleep is longer
    // than that already.
    std::int64_t relaxedIntervalMs = Worker::relaxedWakeIntervalMs;
};

class BlockHandOffSizing : public ::testing::TestWithParam<SizingCase>
{
};

// The sample capacity is two seconds plus one block: at 48000 with blocks of 2048, 96000 + 2048 =
// 98048. The records follow from it: 98048 / 32 + 1 = 3065. One block lasts 42.7 ms, hence the
// interval of 43. At 512 samples it would be 10.7 ms, and the minimum applies.
TEST_P (BlockHandOffSizing, RingHoldsASecondAndARelaxedSleepAndTheWorkerWakesPerBlockButNotMoreOftenThanTheMinimum)
{
    const auto c = GetParam();
    Worker worker;
    worker.configure (c.sampleRate, c.blockSize, 2, 2);
    EXPECT_EQ (worker.getCapacity(), c.capacity);
    EXPECT_EQ (worker.getSampleCapacity(), c.sampleCapacity);
    EXPECT_EQ (worker.getWaitIntervalMs(), c.intervalMs);
    EXPECT_TRUE (worker.isThreadRunning());

    // Relaxed, the worker sleeps longer; the relaxation outlasts a new configuration.
    worker.setRelaxed (true);
    EXPECT_EQ (worker.getWaitIntervalMs(), c.relaxedIntervalMs);
    // Goes by way of another sample rate, so that the worker really is set up anew before the
    // relaxed interval is checked again.
    worker.configure (c.sampleRate / 2, c.blockSize, 2, 2);
    worker.configure (c.sampleRate, c.blockSize, 2, 2);
    EXPECT_EQ (worker.getWaitIntervalMs(), c.relaxedIntervalMs);
    worker.setRelaxed (false);
    EXPECT_EQ (worker.getWaitIntervalMs(), c.intervalMs);
    worker.stop();
}

INSTANTIATE_TEST_SUITE_P (Rates, BlockHandOffSizing,
                          // two seconds of samples and a block; records for two seconds of 32-sample blocks
                          ::testing::Values (SizingCase { 48000, 2048, 3065, 98048, 43 },
                                             // small blocks: several per wake-up
                                             SizingCase { 48000, 512, 3017, 96512, Worker::minimumWakeIntervalMs },
                                             SizingCase { 44100, 512, 2773, 88712, Worker::minimumWakeIntervalMs },
                                             SizingCase { 96000, 32, 6002, 192032, Worker::minimumWakeIntervalMs },
                                             // never more records than the maximum, nor fewer than two seconds of blocks
                                             SizingCase { 384000, 512, 8193, 768512, Worker::minimumWakeIntervalMs },
                                             SizingCase { 384000, 16, 48001, 768016, Worker::minimumWakeIntervalMs },
                                             // a block longer than the ring's seconds still has a slot
                                             SizingCase { 48000, 96000, 6001, 192000, 1000, 1000 }));

TEST (BlockHandOff, BlocksShorterThanPreparedFillASecondAndSetTheWakeInterval)
{
    // LV2 hosts prepare for their longest block (Ardour: 8192) and deliver their period (1024).
    Worker worker;
    worker.configure (48000, 8192, 2, 2);
    EXPECT_EQ (worker.getWaitIntervalMs(), 200) << "before a block arrives: the prepared length";
    // 46 * 1024 = 47104 samples, well within the two seconds that the ring holds.
    for (int i = 0; i < 46; ++i) // 0.98 s
    {
        HostBlock block (2, 1024, (float) i);
        worker.push (*block.record, false);
    }
    EXPECT_EQ (worker.getNumDroppedBlocks(), 0u) << "no function yet: the ring alone holds them";
    // 1024 / 48000 is 21.3 ms, so the interval follows what is delivered rather than the 8192
    // prepared.
    EXPECT_EQ (worker.getWaitIntervalMs(), 21) << "one delivered block";

    Collector collector;
    worker.setProcessingFunction (collector.function());
    // Setting the function lets the worker start on what has piled up; all blocks must come out,
    // in the order they went in.
    ASSERT_TRUE (waitFor ([&] { return collector.size() == 46u; }));
    for (int i = 0; i < 46; ++i)
    {
        EXPECT_EQ (collector.seen[(size_t) i].numSamples, 1024);
        EXPECT_EQ (collector.seen[(size_t) i].first, (float) i);
        EXPECT_EQ (collector.seen[(size_t) i].last, (float) i);
    }
    worker.stop();
}

TEST (BlockHandOff, RelaxedSleepLeavesHalfOfWhatTheRecordsHoldOfShortBlocks)
{
    // Prepared for 512 samples at 384 kHz, the ring has its 8192 records; 32-sample blocks fill
    // them in 0.68 s, less than a relaxed sleep.
    Worker worker;
    worker.configure (384000, 512, 2, 2);
    worker.setRelaxed (true);
    EXPECT_EQ (worker.getWaitIntervalMs(), Worker::relaxedWakeIntervalMs) << "prepared blocks: records for far longer";
    HostBlock block (2, 32, 0.0f);
    worker.push (*block.record, false);
    // A single short block is enough to change the estimate: 8192 * 32 / 384000 = 0.683 s, and
    // half of that is 341 ms. Sleeping no longer than that leaves the other half as room for
    // blocks that arrive meanwhile.
    EXPECT_EQ (worker.getWaitIntervalMs(), 341) << "8192 records of 32 samples hold 682 ms";
    worker.setRelaxed (false);
    EXPECT_EQ (worker.getWaitIntervalMs(), Worker::minimumWakeIntervalMs);
    worker.stop();
}

TEST (BlockHandOff, FullRingKeepsWhatItsSamplesHoldAndDropsTheNext)
{
    Worker worker;
    worker.configure (48000, 512, 2, 2); // no function yet, so nothing is drained
    // 96512 / 512 = 188.5, so 188 blocks fit. The 256 samples left over cannot take another one,
    // and the samples run out long before the 3017 records do.
    const int kept = worker.getSampleCapacity() / 512;
    for (int i = 0; i < kept; ++i)
    {
        HostBlock block (2, 512, (float) i);
        worker.push (*block.record, false);
    }
    EXPECT_EQ (worker.getNumDroppedBlocks(), 0u);
    HostBlock extra (2, 512, 999.0f);
    worker.push (*extra.record, false);
    // The newcomer is dropped, not the oldest block: the check below still finds all the earlier
    // ones.
    EXPECT_EQ (worker.getNumDroppedBlocks(), 1u);

    Collector collector;
    worker.setProcessingFunction (collector.function());
    ASSERT_TRUE (waitFor ([&] { return collector.size() == (size_t) kept; }));
    for (int i = 0; i < kept; ++i)
        EXPECT_EQ (collector.seen[(size_t) i].first, (float) i) << "blocks arrive in order";
    worker.stop();
}

TEST (BlockHandOff, PushBeforeConfigurationDropsEverything)
{
    Worker worker;
    HostBlock block (2, 64, 1.0f);
    worker.push (*block.record, true); // non-real-time must not wait for a worker that never ran
    EXPECT_EQ (worker.getNumDroppedBlocks(), 1u);
}

TEST (BlockHandOff, LongHostBlocksAreSplitAndExtraChannelsClipped)
{
    Worker worker;
    Collector collector;
    worker.configure (48000, 512, 2, 2);
    worker.setProcessingFunction (collector.function());

    // Each sample holds its own index, so the first and last value of a piece show exactly where
    // the block was cut.
    juce::AudioBuffer<float> buffer (3, 1300);
    for (int i = 0; i < 1300; ++i)
        for (int ch = 0; ch < 3; ++ch)
            buffer.setSample (ch, i, (float) i);
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (10000);
    // A push that is not in real time returns only after the whole block is processed, so the
    // collector can be read straight away and the temporary record need not live any longer.
    worker.push (Record (buffer, 1300, info), true);

    ASSERT_EQ (collector.size(), 3u);
    // 1300 = 512 + 512 + 276: full prepared lengths first, then the rest.
    const int expectedLengths[] = { 512, 512, 276 };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& s = collector.seen[i];
        EXPECT_EQ (s.numSamples, expectedLengths[i]);
        EXPECT_EQ (s.numChannels, 2);
        EXPECT_EQ (s.first, (float) (512 * i));
        EXPECT_EQ (s.last, (float) (512 * i + (size_t) expectedLengths[i] - 1));
        // Each piece carries the host time of its own first sample: 10000, 10512 and 11024.
        EXPECT_EQ (s.time, 10000 + 512 * (juce::int64) i);
    }
    worker.stop();
}

TEST (BlockHandOff, ClearedHostBufferArrivesSilent)
{
    Worker worker;
    Collector collector;
    worker.configure (48000, 256, 2, 2);
    worker.setProcessingFunction (collector.function());
    // Sends samples other than zero through first, so that silence afterwards cannot come from
    // memory that was never written.
    HostBlock noisy (2, 256, 5.0f);
    worker.push (*noisy.record, true);
    HostBlock silent (2, 256, 0.0f);
    // JUCE also marks a cleared buffer as such, and its copying functions treat that case
    // separately; the worker still has to receive zeros.
    silent.buffer.clear();
    worker.push (*silent.record, true);
    ASSERT_EQ (collector.size(), 2u);
    EXPECT_EQ (collector.seen[1].first, 0.0f);
    EXPECT_EQ (collector.seen[1].last, 0.0f);
    worker.stop();
}

TEST (BlockHandOff, ExceptionInTheProcessingFunctionStaysInTheWorker)
{
    Worker worker;
    worker.configure (48000, 256, 2, 2);
    std::atomic<int> calls { 0 };
    // Throws on each call. The second push shows that the worker goes on after the first
    // exception, and that a waiting caller is released although the function never finished
    // normally.
    worker.setProcessingFunction ([&] (Record&) {
        ++calls;
        throw std::runtime_error ("meter failed");
    });
    HostBlock block (2, 256, 1.0f);
    worker.push (*block.record, true);
    worker.push (*block.record, true);
    EXPECT_EQ (calls.load(), 2);
    EXPECT_TRUE (worker.isThreadRunning());
    worker.stop();
}

TEST (BlockHandOffThreaded, OfflineLosesNoBlockWithASlowWorkerAndReturnsAfterItsOwnBlock)
{
    Worker worker;
    worker.configure (48000, 4800, 2, 2); // a ring of 10 slots, smaller than the burst below
    std::atomic<int> processed { 0 };
    worker.setProcessingFunction ([&] (Record& r) {
        juce::Thread::sleep (1);
        // Block i holds the value i, and i blocks have been processed before it, so a lost,
        // repeated or swapped block shows up here.
        EXPECT_EQ (r.buffer->getSample (0, r.startSample), (float) processed.load());
        processed.fetch_add (1);
    });

    // Written by the producer alone and read after the join, so it needs no atomic.
    int ownBlockNotDone = 0;
    std::thread producer ([&] {
        for (int i = 0; i < 60; ++i)
        {
            HostBlock block (2, 4800, (float) i);
            worker.push (*block.record, true);
            // The push of block i may return only when i + 1 blocks are done, its own among them.
            if (processed.load() < i + 1)
                ++ownBlockNotDone;
        }
    });
    producer.join();
    EXPECT_EQ (processed.load(), 60);
    EXPECT_EQ (ownBlockNotDone, 0);
    EXPECT_EQ (worker.getNumDroppedBlocks(), 0u);
    worker.stop();
}

TEST (BlockHandOffThreaded, OfflineBlocksAreMeasuredByTheCallerOnlyWhileNobodyHoldsTheLock)
{
    Worker worker;
    worker.configure (48000, 256, 2, 2);
    std::atomic<bool> lockHeld { false };
    std::atomic<int> measuredWhileHeld { 0 };
    // Has no lock of its own: the processing function runs under the worker's lock, and the test
    // reads the vector only after the pushes have returned.
    std::vector<std::thread::id> measuredOn;
    worker.setProcessingFunction ([&] (Record&) {
        if (lockHeld.load())
            ++measuredWhileHeld;
        measuredOn.push_back (std::this_thread::get_id());
    });

    // Nobody holds the lock: the calling thread measures its own blocks (the worker, waking on
    // its timer, may now and then take one first).
    HostBlock block (2, 256, 1.0f);
    for (int i = 0; i < 20; ++i)
        worker.push (*block.record, true);
    ASSERT_EQ (measuredOn.size(), 20u);
    // Half of the 20 is enough, which leaves room for blocks that the worker takes on its timer.
    EXPECT_GE (std::count (measuredOn.begin(), measuredOn.end(), std::this_thread::get_id()), 10);

    // A control operation holds the lock: the block waits for it and is still measured before
    // the push returns.
    std::atomic<bool> pushed { false };
    std::thread control ([&] {
        const juce::ScopedLock sl (worker.getLock());
        lockHeld = true;
        // A thread of its own is needed, as the lock is re-entrant and would let the thread that
        // holds it straight through.
        std::thread host ([&] {
            worker.push (*block.record, true);
            pushed = true;
        });
        // Gives the push time to reach the lock; a push that did not wait would have set `pushed`
        // by now.
        juce::Thread::sleep (30);
        EXPECT_FALSE (pushed.load());
        // Cleared before the lock is let go, so that the block measured next is not counted as
        // measured while held.
        lockHeld = false;
        {
            // The lock has to be free during the join: the host thread needs it to finish its
            // push, and joining while holding it would leave both waiting for ever.
            const juce::ScopedUnlock su (worker.getLock());
            host.join();
        }
    });
    control.join();
    EXPECT_TRUE (pushed.load());
    EXPECT_EQ (measuredOn.size(), 21u);
    EXPECT_EQ (measuredWhileHeld.load(), 0);
    worker.stop();
}

TEST (BlockHandOffThreaded, RealTimeStreamArrivesIntactWhileTheWorkerDrainsAndRelaxes)
{
    // Prepared and delivered lengths alike, and blocks shorter than prepared whose length does not
    // divide the ring, so that blocks wrap around its end; an editor opens and closes meanwhile.
    struct Case { int prepared, delivered; };
    // With 48000 Hz the rings hold 96064, 104192 and 96512 samples. The first is a whole number of
    // 64-sample blocks; 1000 and 333 do not divide the other two.
    for (const auto c : { Case { 64, 64 }, Case { 8192, 1000 }, Case { 512, 333 } })
    {
        Worker worker;
        worker.configure (48000, c.prepared, 2, 2);
        std::atomic<int> received { 0 };
        std::atomic<int> corrupt { 0 };
        // Starts below 0, the value of the first block, so that this one counts as an advance.
        std::atomic<float> last { -1.0f };
        worker.setProcessingFunction ([&] (Record& r) {
            const float v = r.buffer->getSample (0, r.startSample);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < r.numSamples; ++i)
                    if (r.buffer->getSample (ch, r.startSample + i) != v + (float) ch)
                        ++corrupt;
            // Values must rise, but may skip: a real-time push drops a block when there is no
            // room. A repeated or late block, or one of another length, counts as corrupt.
            if (v <= last.load() || r.numSamples != c.delivered)
                ++corrupt;
            last = v;
            ++received;
        });

        std::atomic<bool> streaming { true };
        std::thread audio ([&] {
            for (int i = 0; i < 3000; ++i)
            {
                HostBlock block (2, c.delivered, (float) i);
                worker.push (*block.record, false);
                // A short pause after every 50 blocks keeps the stream from being one single
                // burst.
                if (i % 50 == 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            streaming = false;
        });
        std::thread control ([&] {
            for (int i = 0; streaming.load(); ++i)
            {
                worker.setRelaxed (i % 2 == 0);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });
        audio.join();
        control.join();
        // Back to the short interval, so that the rest is drained without a relaxed sleep.
        // Draining has to end before the counts are compared.
        worker.setRelaxed (false);
        ASSERT_TRUE (worker.waitUntilDrained (5000));
        EXPECT_EQ (corrupt.load(), 0) << c.prepared << " / " << c.delivered;
        // A block is either received or counted as dropped; none may vanish unrecorded.
        EXPECT_EQ ((std::uint64_t) received.load() + worker.getNumDroppedBlocks(), 3000u);
        worker.stop();
    }
}

TEST (BlockHandOffThreaded, StopWaitsForTheBlockInProgress)
{
    Worker worker;
    worker.configure (48000, 256, 2, 2);
    std::atomic<bool> inside { false };
    std::atomic<bool> finished { false };
    worker.setProcessingFunction ([&] (Record&) {
        inside = true;
        juce::Thread::sleep (50);
        finished = true;
    });
    HostBlock block (2, 256, 1.0f);
    worker.push (*block.record, false);
    // Without this wait the stop could come before the worker has picked up the block, and nothing
    // would be in progress.
    ASSERT_TRUE (waitFor ([&] { return inside.load(); }));
    worker.stop();
    // Set at the end of the 50 ms sleep, so it is true only if `stop` waited for the function to
    // return.
    EXPECT_TRUE (finished.load());
    EXPECT_FALSE (worker.isThreadRunning());
}

/** A worker that takes its time to leave once asked to. */
struct SlowToLeave : Worker
{
    // Runs the normal loop until it is told to end and then lingers for 300 ms; `left` is set
    // last. The thread uses this derived object, so it must be stopped before the object is
    // destroyed.
    void run() override
    {
        Worker::run();
        juce::Thread::sleep (300);
        left = true;
    }

    std::atomic<bool> left { false };
};

TEST (BlockHandOffThreaded, StopWaitsForTheThreadToLeaveAndNeverKillsIt)
{
    // A worker that the machine does not run for a while is waited for: one killed by force
    // would take the host down.
    SlowToLeave worker;
    worker.configure (48000, 256, 2, 2);
    worker.stop();
    EXPECT_TRUE (worker.left.load());
    EXPECT_FALSE (worker.isThreadRunning());

    // A new configuration stops the running thread the same way before it rebuilds the ring.
    worker.configure (48000, 256, 2, 2);
    // Reset while the new thread runs, so that only this thread's departure can set it again
    // during the next call.
    worker.left = false;
    worker.configure (96000, 256, 2, 2);
    // Already true when `configure` returns, so the old thread was gone by then; the thread
    // started by that call is still running and needs its own stop.
    EXPECT_TRUE (worker.left.load());
    worker.stop();
}

} // namespace
