/*
 * Checks two true-peak meters with stereo sine tones of known level. The plain meter is fed
 * without time stamps and queried directly for latest and maximum peaks, while the history meter
 * is fed stamped blocks and also lists peaks by time and threshold. Both report linear gain, so
 * toDb converts measured values before they are compared with dB levels. The tests follow one
 * order: init, feed, read, then reset or save and restore.
 */
#include "engine/units/TruePeakMeasuringUnit.h"
#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;
using Audio::Time;
using Audio::TimeRange;

namespace
{
juce::AudioBuffer<float> sineAt (double dbfs, double seconds, double sampleRate = 48000.0)
{
    return toBuffer (replicate (sine (sampleRate, seconds, 1000.0, dbfs, 0.3), 2));
}

double toDb (float linear) { return 20.0 * std::log10 (static_cast<double> (linear)); }

// The start is included and the end is not, so a test that wants an entry at sample b passes b +
// 1.
TimeRange range48k (std::int64_t a, std::int64_t b) { return { { a, 48000.0 }, { b, 48000.0 } }; }

/** Feeds without time stamps, as the per-block step does for the plain unit. */
void feedPlain (Audio::TruePeakMeasuringUnit& unit, juce::AudioBuffer<float>& signal, int blockSize)
{
    // The last block is cut to what remains: 48000 samples in blocks of 512 give 93 full blocks
    // and one of 384.
    for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
        unit.process ({ &signal, offset, std::min (blockSize, signal.getNumSamples() - offset) });
}
} // namespace

TEST (TruePeakUnit, MeasuresLatestAndMaximumPerChannel)
{
    Audio::TruePeakMeasuringUnit unit;
    unit.init (stereoDescription(), {});
    ASSERT_EQ (unit.getLatestTruePeaks().size(), 2);
    // Before any audio the plain unit returns the raw marker -120, which is not a linear gain. It
    // is compared directly because the logarithm of a negative number in toDb is NaN.
    EXPECT_EQ (unit.getLatestTruePeaks()[0], -120.0f);
    EXPECT_EQ (unit.getMaxTruePeaks()[1], -120.0f);

    auto loud = sineAt (-23.0, 1.0);
    feedPlain (unit, loud, 512);
    EXPECT_NEAR (toDb (unit.getLatestTruePeaks()[0]), -23.0, 0.1);
    EXPECT_NEAR (toDb (unit.getMaxTruePeaks()[1]), -23.0, 0.1);

    // Silence (-100 dBTP or less) reads 0; the maximum never decreases.
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    feedPlain (unit, silence, 512);
    // Compared as a linear value, since toDb (0) would be minus infinity.
    EXPECT_EQ (unit.getLatestTruePeaks()[0], 0.0f);
    EXPECT_NEAR (toDb (unit.getMaxTruePeaks()[0]), -23.0, 0.1);

    unit.reset();
    EXPECT_EQ (unit.getLatestTruePeaks()[0], -120.0f);
    EXPECT_EQ (unit.getMaxTruePeaks()[0], -120.0f);
}

TEST (TruePeakUnit, TakesHostBlocksLongerThanATenthOfASecond)
{
    Audio::TruePeakMeasuringUnit unit;
    unit.init (stereoDescription (48000.0f, 8192), {});
    // 8192 samples at 48 kHz last about 171 ms, so a single call covers more than one stretch of
    // 0.1 s.
    auto loud = sineAt (-6.0, 1.0);
    feedPlain (unit, loud, 8192);
    EXPECT_NEAR (toDb (unit.getMaxTruePeaks()[0]), -6.0, 0.1);
}

TEST (TruePeakWithHistoryUnit, MeasuresASineAtMinus23)
{
    Audio::TruePeakMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), {});
    ASSERT_NE (unit.getInstance(), nullptr);
    EXPECT_EQ (unit.getInternalBlockTime(), Time (4800, 48000.0));
    // Unlike the plain unit, which starts at -120, the history unit publishes zeros, one per
    // channel, until a block has been measured.
    EXPECT_EQ (unit.maxTruePeaks.get(), std::vector<float> (2, 0.0f)); // no block measured yet

    auto signal = sineAt (-23.0, 3.0);
    feed (unit, signal, 512);

    const auto maxima = unit.maxTruePeaks.get();
    const auto latest = unit.latestBlockTruePeaks.get();
    ASSERT_EQ (maxima.size(), 2u);
    EXPECT_NEAR (toDb (maxima[0]), -23.0, 0.1);
    EXPECT_NEAR (toDb (maxima[1]), -23.0, 0.1);
    EXPECT_NEAR (toDb (latest[0]), -23.0, 0.1);

    const auto measured = unit.getEnclosingModifiedRange();
    ASSERT_TRUE (measured.has_value());
    // 3 s are 144000 samples, or 30 internal blocks of 4800. The measured range runs from 4800 to
    // 139200.
    EXPECT_EQ (measured->start.samples, 4800);
    // The meter's latency holds the last internal block back until more audio arrives.
    EXPECT_EQ (measured->end.samples, 3 * 48000 - 4800);
}

TEST (TruePeakWithHistoryUnit, OverListFollowsTheThreshold)
{
    Audio::TruePeakMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), {});
    EXPECT_FALSE (unit.readHistory (range48k (0, 48000), -3.4028235e38f).isValid()); // no history at all

    // One second at -20 dB followed by one at -6 dB, so the level changes at sample 48000.
    auto signal = toBuffer (replicate (sineSequence (48000.0, { { -20.0, 1.0 }, { -6.0, 1.0 } }), 2));
    feed (unit, signal, 512);

    {
        // The threshold is the lowest finite float, so no peak is filtered out by level.
        const auto all = unit.readHistory (range48k (0, 2 * 48000 + 1), -3.4028235e38f);
        ASSERT_TRUE (all.isValid());
        EXPECT_EQ (all.size(), 19u); // one entry per complete internal block of 0.1 s
        EXPECT_EQ (all.begin()->time, Time (4800, 48000.0));
        EXPECT_NEAR (all.begin()->truePeakInDBTP, -20.0, 0.2);
    }

    {
        const auto loud = unit.readHistory (range48k (0, 2 * 48000 + 1), -10.0f);
        ASSERT_TRUE (loud.isValid());
        // Entries 4800 samples apart from 52800 to 91200 make nine loud ones. The entry next to
        // the level change may add a tenth, hence the tolerance.
        EXPECT_GE (loud.size(), 9u);
        EXPECT_LE (loud.size(), 10u);
        for (const auto& over : loud)
            EXPECT_GE (over.truePeakInDBTP, -10.0);
    }

    // Entries only before the range: invalid; the range's end is not part of the slice.
    EXPECT_FALSE (unit.readHistory (range48k (3 * 48000, 4 * 48000), -10.0f).isValid());
    // Entries at 4800 and 9600 touch this range, but the one at 9600 sits on the excluded end,
    // which leaves one.
    EXPECT_EQ (unit.readHistory (range48k (4800, 9600), -3.4028235e38f).size(), 1u);

    // Two reads of an unchanged history must begin at the same address. The pointers are just
    // compared, not dereferenced, as the slices they came from are temporaries.
    const auto* first = unit.readHistory (range48k (0, 48000), -3.4028235e38f).begin();
    EXPECT_EQ (unit.readHistory (range48k (0, 48000), -3.4028235e38f).begin(), first);
}

TEST (TruePeakWithHistoryUnit, ResetDiscardsTheOverList)
{
    Audio::TruePeakMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), {});
    auto signal = sineAt (-6.0, 1.0);
    feed (unit, signal, 512);
    ASSERT_TRUE (unit.readHistory (range48k (0, 48000), -10.0f).isValid());

    // Reset empties the history and its measured range at once, but not the published peaks.
    unit.reset();
    EXPECT_FALSE (unit.getEnclosingModifiedRange().has_value());
    EXPECT_FALSE (unit.readHistory (range48k (0, 48000), -10.0f).isValid());

    // The forwarded values keep the last block's values until the next block.
    EXPECT_NEAR (toDb (unit.maxTruePeaks.get()[0]), -6.0, 0.1);

    auto quiet = sineAt (-30.0, 1.0);
    // Feeding starts again at position 0. A maximum of -30 rather than -6 shows that the reset
    // also restarted the running maximum, although the old value stayed visible until now.
    feed (unit, quiet, 512);
    EXPECT_NEAR (toDb (unit.maxTruePeaks.get()[0]), -30.0, 0.1);
    EXPECT_FALSE (unit.readHistory (range48k (0, 48000), -10.0f).isValid());
}

TEST (TruePeakWithHistoryUnit, SaveAndRestoreASession)
{
    Audio::TruePeakMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), {});
    juce::ValueTree nothing ("unit");
    // With nothing measured, save returns 1; after audio it returns 0.
    EXPECT_EQ (unit.save (nothing), 1);

    auto signal = sineAt (-12.0, 2.0);
    feed (unit, signal, 512);
    juce::ValueTree session ("unit");
    ASSERT_EQ (unit.save (session), 0);

    Audio::TruePeakMeasuringWithHistoryUnit copy;
    copy.init (stereoDescription(), {});
    ASSERT_EQ (copy.restore (session, juce::dontSendNotification), 0);
    EXPECT_NEAR (toDb (copy.maxTruePeaks.get()[0]), -12.0, 0.1);
    // Audio fed without gaps has to come back as a single measured range.
    EXPECT_EQ (copy.getModifiedRanges().size(), 1u);
    EXPECT_EQ (copy.readHistory (range48k (0, 3 * 48000), -20.0f).size(), unit.readHistory (range48k (0, 3 * 48000), -20.0f).size());

    Audio::TruePeakMeasuringWithHistoryUnit at44;
    at44.init (stereoDescription (44100.0f), {});
    // The session was recorded at 48 kHz, so a unit prepared for 44.1 kHz refuses it with 2, while
    // a tree without saved data gives 1.
    EXPECT_EQ (at44.restore (session, juce::dontSendNotification), 2);
    EXPECT_EQ (at44.restore (juce::ValueTree ("empty"), juce::dontSendNotification), 1);
}
