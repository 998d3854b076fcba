/*
 * Stresses four measuring units under concurrent use. A worker feeds them the same looping signal
 * while three threads read values and histories and the test's own thread resets or re-initialises
 * the units. The threads share the units, a stop flag, a block counter that paces the resets, and
 * a flag that readers raise on an impossible value. That flag is checked once the threads have
 * been joined.
 */
#include "engine/units/DialogLoudnessMeasuringUnit.h"
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "engine/units/TruePeakMeasuringUnit.h"
#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvala::test;

// The units' threads as the engine runs them: the worker feeds blocks; the message thread, the
// constant log's pool thread and a history view's updater thread read values and histories; the
// message thread now and then resets or re-prepares a unit. Run under ThreadSanitizer in CI.
TEST (UnitsThreaded, AWorkerFeedsWhileThreeReadersPollValuesAndHistories)
{
    Audio::LoudnessMeasuringWithHistoryUnit momentary;
    Audio::TruePeakMeasuringWithHistoryUnit truePeak;
    Audio::TruePeakMeasuringUnit plainTruePeak;
    Audio::DialogLoudnessMeasuringUnit dialog;
    juce::NamedValueSet dialogProperties;
    dialogProperties.set (Processing::Keys::absoluteGatingThresholdInLUFS, -70);
    momentary.init (stereoDescription(), momentaryProperties());
    dialog.init (stereoDescription(), dialogProperties);
    truePeak.init (stereoDescription(), {});
    plainTruePeak.init (stereoDescription(), {});

    // Half a second at -20 dB and half at -8 dB, both below full scale, so a loudness above 0
    // can't come from the signal.
    auto signal = toBuffer (replicate (sineSequence (48000.0, { { -20.0, 0.5 }, { -8.0, 0.5 } }), 2));
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> implausible { false };

    // The lambdas capture locals by reference, so the threads must be joined before the test
    // returns.
    std::thread worker ([&]
    {
        // The position keeps growing when the signal loops and when a unit is reset, so time
        // stamps never run backwards.
        std::int64_t position = 0;
        while (! stop)
        {
            for (int offset = 0; offset < signal.getNumSamples() && ! stop; offset += 512)
            {
                const ProcessingBlock block { &signal, offset, std::min (512, signal.getNumSamples() - offset) };
                // The time must be set before process, as it stamps the block that follows. The
                // plain true-peak unit takes no time.
                momentary.setCurrentTime (position, 48000.0);
                truePeak.setCurrentTime (position, 48000.0);
                dialog.setCurrentTime (position, 48000.0);
                momentary.process (block);
                dialog.process (block);
                (void) dialog.getFirstResultTime (position);
                truePeak.process (block);
                plainTruePeak.process (block);
                (void) momentary.integratedLoudness.get(); // the per-block step publishes from the worker
                (void) momentary.getEnclosingModifiedRange();
                position += block.numSamples;
                // Counted after the units have processed the block, so the resetting thread waits
                // for finished work.
                ++blocks;
            }
        }
    });

    // One hour, or 172800000 samples, which still fits the int arithmetic used here.
    const auto range = Audio::TimeRange ({ 0, 48000.0 }, { 48000 * 3600, 48000.0 });

    std::thread valuePoller ([&]
    {
        while (! stop)
        {
            const auto integrated = momentary.integratedLoudness.get();
            const auto loudnessRange = momentary.loudnessRange.get();
            const auto maxima = truePeak.maxTruePeaks.get();
            const auto speech = dialog.speechContent.get();
            const auto dialogRange = dialog.loudnessRange.get();
            // The ends of a range may be unset, for example just after a reset, so they are tested
            // before being dereferenced.
            if (speech > 100.0f || (dialogRange.end.hasValue() && *dialogRange.end > 0.0f))
                implausible = true;
            if (integrated > 0.0f || maxima.size() > 2 || (loudnessRange.start.hasValue() && *loudnessRange.start > 0.0f))
                implausible = true;
            (void) plainTruePeak.getMaxTruePeaks()[0];
            (void) momentary.getCurrentTime();
            (void) momentary.getLastResetTimeInMs();
            (void) momentary.getProperties();
        }
    });

    std::thread loudnessReader ([&]
    {
        while (! stop)
        {
            // The slice is walked while the worker may append and the main thread may reset, so
            // its entries must stay readable for as long as it is held.
            const auto slice = momentary.readHistory (range);
            for (const auto& entry : slice)
                if (entry.value > 0.0f || entry.time.sampleRate != 48000.0)
                    implausible = true;
        }
    });

    std::thread overReader ([&]
    {
        while (! stop)
        {
            // A threshold of -30 lies below both signal levels, so loud and quiet parts both
            // supply entries to check.
            const auto slice = truePeak.readHistory (range, -30.0f);
            for (const auto& over : slice)
                if (over.truePeakInDBTP < -30.0)
                    implausible = true;
        }
    });

    // The message thread: resets and re-preparations while everything runs.
    for (int round = 0; round < 12; ++round)
    {
        // Each round waits for 150 more blocks, about 1.6 s of audio, so the units hold fresh data
        // before they are disturbed. Twelve rounds need at least 1800 blocks.
        const auto target = blocks.load() + 150;
        while (blocks.load() < target)
            std::this_thread::yield();

        // Rounds 2, 5, 8 and 11 re-initialise the units in place; the other eight reset them.
        if (round % 3 == 2)
        {
            momentary.init (stereoDescription(), momentaryProperties());
            truePeak.init (stereoDescription(), {});
            plainTruePeak.init (stereoDescription(), {});
            dialog.init (stereoDescription(), dialogProperties);
        }
        else
        {
            momentary.reset();
            truePeak.reset();
            plainTruePeak.reset();
            dialog.reset();
        }
    }

    // Must come before the joins, because the loops end on nothing else and join would wait
    // forever.
    stop = true;
    worker.join();
    valuePoller.join();
    loudnessReader.join();
    overReader.join();
    EXPECT_FALSE (implausible);
    EXPECT_GT (blocks.load(), 1800);
}
