/*
 * Checks the columns of the loudness log, whose providers turn a time range, the row, into a
 * number read from a measuring unit. The first two tests query providers directly after a known
 * signal has been fed, so each row has a predictable value. The last one registers providers with
 * a logger and lets one thread measure while another writes rows, changes settings and generates
 * tables. The two threads share the units and an atomic sample position that serves as the log's
 * clock.
 */
#include "engine/units/DialogLoudnessMeasuringUnit.h"
#include "engine/units/LoudnessLogDataProvider.h"
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "engine/units/TruePeakLogDataProvider.h"
#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"
#include "LogTestSupport.h"
#include "UnitTestSupport.h"
#include "profiles/identifiers/ParameterIdentifiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvala::test;
using Audio::Time;
using Audio::TimeRange;

namespace
{
// Rounds to the nearest sample instead of truncating, so that a product such as 0.1 * 48000 cannot
// land one sample short of 4800.
TimeRange seconds48k (double a, double b) { return { { std::llround (a * 48000.0), 48000.0 }, { std::llround (b * 48000.0), 48000.0 } }; }
} // namespace

TEST (LogDataProviders, TruePeakColumnsShowTheirOwnChannel)
{
    Audio::TruePeakMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), {});
    // The channels lie 6 dB apart, far more than the 0.1 tolerance, so a provider reading the
    // wrong channel fails.
    auto signal = toBuffer ({ sine (48000.0, 2.0, 1000.0, -6.0, 0.3), sine (48000.0, 2.0, 1000.0, -12.0, 0.3) });
    feed (unit, signal, 512);

    // Channel -1 takes the highest peak of all channels, here -6 rather than -12; 0 and 1 select a
    // single channel.
    Audio::TruePeakLogDataProvider all ("max. TP", -1, -120.0, unit);
    Audio::TruePeakLogDataProvider left ("max. TP [0]", 0, -120.0, unit);
    Audio::TruePeakLogDataProvider right ("max. TP [1]", 1, -120.0, unit);

    const auto row = seconds48k (1.0, 2.0);
    ASSERT_TRUE (all.hasValue (row));
    ASSERT_TRUE (right.hasValue (row));
    EXPECT_NEAR (all.getValue (row), -6.0, 0.1);
    EXPECT_NEAR (left.getValue (row), -6.0, 0.1);
    EXPECT_NEAR (right.getValue (row), -12.0, 0.1);

    // After the measured span: no value; the initial value stands in.
    const auto later = seconds48k (5.0, 6.0);
    EXPECT_FALSE (right.hasValue (later));
    EXPECT_EQ (right.getValue (later), -120.0);
    EXPECT_EQ (all.getValue (later), -120.0);

    unit.reset();
    // The provider was created before the reset and still sees it, so it has to read the unit on
    // each call.
    EXPECT_EQ (right.getValue (row), -120.0) << "a reset discards the channel's history";
}

TEST (LogDataProviders, LoudnessKindsReadHistoryOrTheWholeMeasurement)
{
    Audio::LoudnessMeasuringWithHistoryUnit momentary;
    momentary.init (stereoDescription(), momentaryProperties());
    Audio::DialogLoudnessMeasuringUnit dialog; // never prepared: its values are its defaults

    auto signal = toBuffer (replicate (sineSequence (48000.0, { { -20.0, 1.0 }, { -30.0, 1.0 } }), 2));
    feed (momentary, signal, 512);

    using Provider = Audio::LoudnessLogDataProvider;
    Provider minimum ("min. M", momentary, dialog, Provider::minimumBlockLoudness);
    Provider maximum ("max. M", momentary, dialog, Provider::maximumBlockLoudness);
    Provider integrated ("IL", momentary, dialog, Provider::integratedLoudness);
    Provider dialogRatio ("Dia %", momentary, dialog, Provider::dialogRatio);
    // 7 is none of the kinds used above; such a provider is expected to read 0.
    Provider unknown ("?", momentary, dialog, 7);

    // The second half second of the louder tone, and a row across the step down.
    EXPECT_NEAR (maximum.getValue (seconds48k (0.5, 1.0)), -20.0, 0.1);
    // A block also covers time before its end, so the row starts half a second after the step to
    // keep the louder tone out of it.
    EXPECT_NEAR (minimum.getValue (seconds48k (1.5, 2.0)), -30.0, 0.1);
    // Blocks ending just after 1.0 s still hold mostly the -20 tone and those near 1.5 s only the
    // -30 one, so the spread approaches 10 dB; 5 leaves a margin.
    EXPECT_GT (maximum.getValue (seconds48k (1.0, 1.5)) - minimum.getValue (seconds48k (1.0, 1.5)), 5.0);

    // Whole-measurement kinds ignore the row.
    const auto il = integrated.getValue (seconds48k (0.0, 0.1));
    EXPECT_EQ (integrated.getValue (seconds48k (1.9, 2.0)), il);
    EXPECT_NEAR (il, momentary.integratedLoudness.get(), 1e-6);
    EXPECT_EQ (dialogRatio.getValue (seconds48k (0.0, 1.0)), dialog.speechContent.get());
    EXPECT_EQ (unknown.getValue (seconds48k (0.0, 1.0)), 0.0);

    // A row has a value when the first unit's history has a block ending in it.
    EXPECT_TRUE (integrated.hasValue (seconds48k (0.5, 1.0)));
    // The signal ends at 2 s. Even a whole-measurement kind reports no value here, because this
    // check follows the history and not the kind.
    EXPECT_FALSE (integrated.hasValue (seconds48k (3.0, 4.0)));
    // Without a block in the row the loudness provider gives 0, whereas the true peak provider
    // gives the initial value it was constructed with.
    EXPECT_EQ (minimum.getValue (seconds48k (3.0, 4.0)), 0.0);
}

TEST (LogDataProviders, LogWritesWhileTheWorkerMeasures)
{
    Audio::LoudnessMeasuringWithHistoryUnit momentary;
    momentary.init (stereoDescription(), momentaryProperties());
    Audio::DialogLoudnessMeasuringUnit dialog;
    Audio::TruePeakMeasuringWithHistoryUnit truePeak;
    truePeak.init (stereoDescription(), {});

    // End of the measured audio in samples, written by the worker and read through the time
    // source; -1 means that no time exists yet. The callbacks hold it by reference, so it is
    // declared before the logger and outlives it.
    std::atomic<std::int64_t> published { -1 };
    Audio::ConstantLogger::TimeSource timeLine;
    timeLine.getCurrentTime = [&published]() -> std::optional<Time>
    {
        const auto samples = published.load();
        return samples >= 0 ? std::optional<Time> (Time (samples, 48000.0)) : std::nullopt;
    };
    timeLine.getRange = [&published]() -> std::optional<TimeRange>
    {
        // Clamping turns the initial -1 into the empty range from 0 to 0 instead of one that ends
        // before it starts.
        return TimeRange { Time (0, 48000.0), Time (std::max<std::int64_t> (0, published.load()), 48000.0) };
    };

    // Declared before the logger so that the folder is destroyed after it.
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ConstLog.log");
    Audio::ConstantLogger logger (timeLine);
    logger.setFile (file);
    logger.setIntervalInSeconds (0.1f);
    using Provider = Audio::LoudnessLogDataProvider;
    logger.registerProvider (ParameterIdentifiers::maxMomentaryLoudness(),
                             std::make_unique<Provider> ("max. M", momentary, dialog, Provider::maximumBlockLoudness));
    logger.registerProvider (ParameterIdentifiers::integratedLoudness(),
                             std::make_unique<Provider> ("IL", momentary, dialog, Provider::integratedLoudness));
    logger.registerProvider (ParameterIdentifiers::maxTruePeak(), std::make_unique<Audio::TruePeakLogDataProvider> ("max. TP", -1, -120.0, truePeak));

    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        auto signal = toBuffer (replicate (pinkNoise (48000 * 4, -20.0), 2));
        std::int64_t position = 0;

        // Four seconds are 192000 samples, exactly 375 blocks of 512.
        for (int offset = 0; offset + 512 <= signal.getNumSamples(); offset += 512, position += 512)
        {
            momentary.setCurrentTime (position, 48000.0);
            momentary.process ({ &signal, offset, 512 });
            truePeak.setCurrentTime (position, 48000.0);
            truePeak.process ({ &signal, offset, 512 });
            // Stored only after both units have processed the block, so the clock does not run
            // ahead of the measured data.
            published = position + 512;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        done = true;
    });

    // The message thread's side: due checks, settings and a report-like read of the columns.
    for (int i = 0; ! done.load(); ++i)
    {
        logger.checkDue();
        logger.setNote (i % 50 == 0 ? "profile: A" : "profile: B");
        // Toggling a column and the note while rows are being written exercises settings changes
        // against a running log.
        logger.setProviderDisabled (ParameterIdentifiers::integratedLoudness(), i % 7 == 0);

        Audio::ConstantLogger::GenerateConfiguration table;
        // Dereferenced without a check because this time source returns a range in every case.
        table.range = *timeLine.getRange();
        table.intervalInSeconds = 0.1;
        (void) logger.generate (table);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Joined before the first ASSERT: leaving the test early with a joinable thread would
    // terminate the program. The due check that follows then sees the final position, 4.0 s.
    worker.join();
    logger.checkDue();
    ASSERT_TRUE (logger.waitUntilWritten (5000));
    EXPECT_FALSE (logger.getWriteStatus().failing);
    // The log starts where the first due check found the time line; every 0.1 s after it has a row.
    int rows = 0;

    // The file is read only once writing has finished; rows are recognised by a time stamp below
    // ten seconds, which leaves other lines uncounted.
    for (const auto& line : juce::StringArray::fromLines (juce::String (readBytes (file))))
        rows += line.startsWith ("00:00:0") ? 1 : 0;

    // Four seconds at 0.1 s give about 40 rows; 30 allows for a first check that came late.
    EXPECT_GE (rows, 30);
}
