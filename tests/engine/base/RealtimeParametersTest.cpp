/*
 * Checks a parameter set's start values, the names of its per-channel values, what a copy carries
 * over and its use from two threads. The single-threaded tests build a set and compare values,
 * defaults and identifiers. The threaded one stores times and ranges whose fields depend on each
 * other, while a reader looks for a mixture of two stores.
 */
#include "engine/base/RealtimeParameters.h"

#include <gtest/gtest.h>

#include <thread>

TEST (RealtimeParameters, ConstructionGivesEveryValueItsDefault)
{
    const Audio::RealtimeParameters p;

    for (const auto* loudness : { &p.integrated, &p.momentary, &p.momentaryPPMValue, &p.momentaryMax, &p.shortTerm,
                                  &p.shortTermPPMValue, &p.shortTermMax, &p.lraUpper, &p.lraLower, &p.dialogIntegrated,
                                  &p.dialogLraUpper, &p.dialogLraLower, &p.overallMaxTruePeak })
    {
        EXPECT_EQ (loudness->value.load(), -120.0f) << loudness->identifier.toString().toString();
        EXPECT_EQ (loudness->defaultValue.load(), loudness->value.load());
    }

    EXPECT_EQ (p.lra.value.load(), -1.0f);
    EXPECT_EQ (p.dialogLra.value.load(), -1.0f);
    EXPECT_EQ (p.dialogRatio.value.load(), -1.0f);
    EXPECT_EQ (p.lrCorrelation.value.load(), 0.0f);
    EXPECT_EQ (p.measurementState.value.load(), Audio::RealtimeParameters::idle);
    EXPECT_EQ (p.hostTime.value.load(), Audio::Time (0, 0.0));
    EXPECT_EQ (p.errorId.value.load(), 0);
    EXPECT_FALSE (p.isRestoringState.value.load());
    EXPECT_EQ (p.isRestoringState.identifier.toString().toString(), "isRestoringState");

    EXPECT_EQ (p.integrated.identifier.toString().toString(), "Integrated Loudness;Integrated;IL");
    EXPECT_EQ (p.momentaryMax.identifier.getLongName(), "max. Momentary Loudness");
    EXPECT_EQ (p.lrCorrelation.identifier.toString().toString(), "LR Correlation; LR Corr");
    EXPECT_TRUE (p.hostIsPlaying.identifier.getNames().isEmpty());
    EXPECT_TRUE (p.blocksPerSecond.identifier.getNames().isEmpty());
    EXPECT_TRUE (p.truePeaks.empty());
}

TEST (RealtimeParameters, PerChannelValuesAreNamedByChannel)
{
    Audio::RealtimeParameters p;
    p.truePeaks.resize (2, -120.0f);
    p.truePeaksPPM.resize (2, -120.0f);

    ASSERT_EQ (p.truePeaks.size(), 2);
    EXPECT_EQ (p.truePeaks[0].identifier.getLongName(), "True Peak [0]");
    EXPECT_EQ (p.truePeaks[0].identifier.getShortName(), "TP [0]");
    EXPECT_EQ (p.truePeaksPPM[1].identifier.getLongName(), "True Peak ppm [1]");
    EXPECT_EQ (p.maxTruePeaks[1].identifier.getShortName(), "max. TP [1]");
    EXPECT_EQ (p.truePeaks[1].value.load(), -120.0f);

    // The bound is the current size of 2, not the storage, which has room for more channels.
    EXPECT_THROW (p.truePeaks.at (2), std::out_of_range);

    // Storage for the largest layout exists from the start: a resize moves nothing.
    const auto* first = &p.truePeaks[0];
    p.truePeaks.resize (Audio::maxNumChannels, -120.0f);
    // An unchanged address means that a pointer to an element taken before the resize stays valid.
    EXPECT_EQ (&p.truePeaks[0], first);
}

TEST (RealtimeParameters, ACopyTakesTheIdentifier)
{
    Audio::RealtimeParameters p;
    // Moving the value off its default shows that the copy carries the two separately.
    p.integrated.value = -23.0f;
    const auto copy = p.integrated;
    EXPECT_EQ (copy.identifier, p.integrated.identifier);
    EXPECT_EQ (copy.value.load(), -23.0f);
    EXPECT_EQ (copy.defaultValue.load(), -120.0f);
}

TEST (RealtimeParametersThreaded, TimesAndRangesAreReadWhole)
{
    Audio::RealtimeParameters p;
    // These stores must satisfy the reader's checks before it starts. The default time, sample 0
    // at rate 0.0, would count as torn, since sample 0 calls for rate 0 % 7 + 1 = 1.
    p.hostTime.value = Audio::Time (0, 1.0);
    p.hostTimeRange.value = Audio::TimeRange ({ 0, 1.0 }, { 100, 1.0 });
    std::atomic<bool> stop { false };
    std::atomic<bool> torn { false };

    std::thread reader ([&]
    {
        while (! stop)
        {
            const auto range = p.hostTimeRange.value.load();
            const auto time = p.hostTime.value.load();
            // The two loads may come from different rounds of the writer, so the range and the
            // time are each checked only against themselves.
            if (range.end.samples != range.start.samples + 100 || range.start.sampleRate != range.end.sampleRate
                || time.sampleRate != static_cast<double> (time.samples % 7 + 1))
                torn = true;
        }
    });

    for (std::int64_t i = 0; i < 200000; ++i)
    {
        // The rate changes with each store, so mixing neighbours shows: i = 9 has rate 3 and i =
        // 10 has rate 4, and sample 10 at rate 3 fails.
        const auto rate = static_cast<double> (i % 7 + 1);
        p.hostTimeRange.value = Audio::TimeRange ({ i, rate }, { i + 100, rate });
        p.hostTime.value = Audio::Time (i, rate);
    }

    // The reader loops until this is set, so joining first would never return.
    stop = true;
    reader.join();
    EXPECT_FALSE (torn);
}
