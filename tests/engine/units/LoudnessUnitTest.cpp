/*
 * These tests drive a loudness unit with generated tones at 48 kHz, apart from one session at 44.1
 * kHz, and compare what it publishes with figures known from the tone. The usual path is init with
 * a stream description and properties, then feed, which hands the signal over in small blocks,
 * then reads of the published values, the history slices and the measured span. Init has to come
 * first, because without a meter the unit passes audio through and keeps its defaults. Times are
 * sample positions at a stated rate, so 48000 at 48 kHz is one second. The later tests cover
 * reset, values that stay current across jumps, and saving and restoring a session.
 */
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "engine/units/UnitSupport.h"
#include "dsp/metering/MeteringKeys.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Audio::Time;
using Audio::TimeRange;

namespace
{
// A 1 kHz tone in two identical channels. The tests rely on such a stereo tone reading the same
// number in loudness as its level, so -23.0 here is expected back as -23.
juce::AudioBuffer<float> sineAt (double dbfs, double seconds)
{
    return toBuffer (replicate (sine (48000.0, seconds, 1000.0, dbfs), 2));
}

// Both ends are sample positions at 48 kHz: range48k (0, 48000) is the first second.
TimeRange range48k (std::int64_t a, std::int64_t b) { return { { a, 48000.0 }, { b, 48000.0 } }; }

// The values a unit shows while nothing is measured. -120 stands for no loudness and -1 for no
// width, since a real width cannot be negative. The comparison is exact because these are set
// constants and not measured results.
void expectDefaults (Audio::LoudnessMeasuringWithHistoryUnit& unit)
{
    EXPECT_EQ (unit.latestLoudness.get(), -120.0f);
    EXPECT_EQ (unit.maxLoudness.get(), -120.0f);
    EXPECT_EQ (unit.integratedLoudness.get(), -120.0f);
    EXPECT_FALSE (unit.latestBlockIsGated.get());
    EXPECT_EQ (unit.loudnessRange.get(), tulmar::Range<float> (-120.0f, -120.0f));
    EXPECT_EQ (unit.loudnessRangeWidth.get(), -1.0f);
}
} // namespace

// Processing without a meter must neither change the audio nor publish anything. One sample is
// read before and after to show that the buffer passes through untouched.
TEST (LoudnessUnit, BeforeInitNothingIsMeasured)
{
    Audio::LoudnessMeasuringWithHistoryUnit unit;
    auto signal = sineAt (-23.0, 0.1);
    const auto before = signal.getSample (0, 100);
    feed (unit, signal, 512);
    EXPECT_EQ (signal.getSample (0, 100), before);
    expectDefaults (unit);
    EXPECT_FALSE (unit.readHistory (range48k (0, 48000)).isValid());
}

// Init must refuse properties it cannot build a meter from, one set lacking a gate threshold and
// one with a hop of zero, and must leave the instance null instead of half set up.
TEST (LoudnessUnit, InitWithUnusablePropertiesLeavesNoMeter)
{
    auto missingGate = momentaryProperties();
    missingGate.remove (Processing::Keys::relativeGatingThresholdInLU);
    auto noHop = momentaryProperties();
    noHop.set (Processing::Keys::hopSizeInSec, 0.0); // no whole number of hops per block

    for (const auto& properties : { missingGate, noHop })
    {
        Audio::LoudnessMeasuringWithHistoryUnit unit;
        unit.init (stereoDescription(), properties);
        EXPECT_EQ (unit.getInstance(), nullptr);
        expectDefaults (unit);
    }
}

TEST (LoudnessUnit, MeasuresASineAtMinus23)
{
    Audio::LoudnessMeasuringWithHistoryUnit momentary, shortTerm;
    momentary.init (stereoDescription(), momentaryProperties());
    shortTerm.init (stereoDescription(), shortTermProperties());
    ASSERT_NE (momentary.getInstance(), nullptr);
    expectDefaults (momentary);
    // At 48 kHz a hop of 4800 samples is 0.1 s and a block of 19200 samples is 0.4 s, so
    // consecutive blocks overlap by three quarters.
    EXPECT_EQ (momentary.getHopTime(), Time (4800, 48000.0));
    EXPECT_EQ (momentary.getBlockTime(), Time (19200, 48000.0));

    // Ten seconds give both units many full blocks of a steady tone. Latest, maximum and
    // integrated loudness must then agree, and the loudness range must shrink to a width near
    // zero.
    auto signal = sineAt (-23.0, 10.0);
    feed (momentary, signal, 512);
    feed (shortTerm, signal, 512);

    EXPECT_NEAR (momentary.integratedLoudness.get(), -23.0f, 0.1f);
    EXPECT_NEAR (momentary.latestLoudness.get(), -23.0f, 0.1f);
    EXPECT_NEAR (momentary.maxLoudness.get(), -23.0f, 0.1f);
    EXPECT_FALSE (momentary.latestBlockIsGated.get());
    EXPECT_NEAR (shortTerm.latestLoudness.get(), -23.0f, 0.1f);
    EXPECT_NEAR (shortTerm.integratedLoudness.get(), -23.0f, 0.1f);
    EXPECT_NEAR (shortTerm.loudnessRangeWidth.get(), 0.0f, 0.1f);

    // The measured span runs from the end of the first block to the end of the last one.
    const auto measured = momentary.getEnclosingModifiedRange();
    ASSERT_TRUE (measured.has_value());
    // Fed from position 0, the first block is complete at 19200 and the last at 10 s, which is
    // 480000 samples.
    EXPECT_EQ (measured->start, Time (19200, 48000.0));
    EXPECT_EQ (measured->end, Time (480000, 48000.0));
}

// Checks the number of entries, their time stamps and the treatment of the range ends, with the
// signal starting at one second so that a mix-up of signal offset and time line position would
// show.
TEST (LoudnessUnit, HistoryHoldsOneEntryPerBlockStampedWithItsEnd)
{
    Audio::LoudnessMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), momentaryProperties());
    auto signal = sineAt (-23.0, 2.0);
    feed (unit, signal, 512, 48000); // the time line starts at one second

    {
        const auto slice = unit.readHistory (range48k (0, 10 * 48000));
        ASSERT_TRUE (slice.isValid());
        // Blocks of 0.4 s every 0.1 s over 2 s: 17 blocks, the first ending at 1.4 s.
        ASSERT_EQ (slice.size(), 17u);
        // The start at 48000 plus one block of 19200 gives 67200, the end of the first block, and
        // the last block ends with the signal at 144000.
        EXPECT_EQ (slice.begin()->time, Time (48000 + 19200, 48000.0));
        EXPECT_EQ ((slice.end() - 1)->time, Time (3 * 48000, 48000.0));
        for (const auto& e : slice)
            EXPECT_NEAR (e.value, -23.0f, 0.1f);
    }

    {
        // Both ends belong to the slice.
        const auto slice = unit.readHistory (range48k (48000 + 19200, 48000 + 19200 + 4800));
        // The range runs from 67200 to 72000, exactly the ends of the first two blocks. Leaving
        // out either end would give one entry.
        EXPECT_EQ (slice.size(), 2u);
    }

    // The audio ended at three seconds, so a range from four to five seconds holds no block, and
    // the slice is invalid rather than valid and empty.
    EXPECT_FALSE (unit.readHistory (range48k (4 * 48000, 5 * 48000)).isValid());

    const auto whole = range48k (0, 10 * 48000);
    // Only the addresses are compared. The slices are temporaries that are gone after each
    // statement, so the pointer must not be read through here.
    const auto* first = unit.readHistory (whole).begin();
    EXPECT_EQ (unit.readHistory (whole).begin(), first); // the same slice without new audio
}

TEST (LoudnessUnit, PublishedValuesAreCurrentAfterEveryBlock)
{
    // Blocks of mixed lengths, most shorter than a hop, complete a hop now and then; a jump
    // forward, a jump back and an engine reset (reset, then init) come between them. Once the
    // meter has written a block, each published value must after every block be what its meter
    // gives at that moment.
    const auto levels = sineSequence (48000.0, { { -30.0, 1.0 }, { -18.0, 0.7 }, { -40.0, 1.3 }, { -25.0, 1.0 } });
    // The tone sequence lasts 4 s, or 192000 samples, and is played round and round below. Its
    // level steps keep the loudness changing, so a published value that was not updated would
    // differ from the meter's.
    auto signal = toBuffer (replicate (levels, 2));
    // Four blocks make 1009 samples, so a hop of 4800 samples is completed about once in 19 blocks
    // and rarely at a block's edge.
    const int blockSizes[] = { 64, 333, 512, 100 };
    const std::string modifiedKey (tulmar::Metering::Keys::timeStampRangeOfContinuousModifiedInstantaneousLoudnessInS);

    for (const auto& properties : { momentaryProperties(), shortTermProperties() })
    {
        Audio::LoudnessMeasuringWithHistoryUnit unit;
        unit.init (stereoDescription(), properties);
        std::int64_t position = 0;
        int offset = 0;
        int checked = 0;

        for (int block = 0; block < 3000; ++block)
        {
            // Only the time line position jumps; the signal offset carries on. The jump forward
            // leaves a gap of 1000 samples, and the jump back of 60000 samples, 1.25 s, lands on
            // stretches measured before.
            if (block == 700)
                position += 1000;
            else if (block == 1400)
                position -= 60000;
            else if (block == 2100)
            {
                unit.reset();
                unit.init (stereoDescription(), properties);
            }

            // The length is cut at the signal's end, so that no block reads past the buffer. The
            // offset then returns to zero while the position keeps growing.
            const int n = std::min (blockSizes[block % 4], signal.getNumSamples() - offset);
            unit.setCurrentTime (position, 48000.0);
            unit.process ({ &signal, offset, n });
            position += n;
            offset = offset + n == signal.getNumSamples() ? 0 : offset + n;

            // While this output holds no range, the meter has no written block to compare with, so
            // the round is skipped and not counted.
            if (! Audio::UnitSupport::auxOutputOr<tulmar::optional<tulmar::Range<double>>> (*unit.getInstance(), modifiedKey, {}).hasValue())
                continue;

            // The published values are copied first, because the refresh below overwrites them
            // with what their sources give now.
            const auto latest = unit.latestLoudness.get();
            const auto maximum = unit.maxLoudness.get();
            const auto integrated = unit.integratedLoudness.get();
            const auto gated = unit.latestBlockIsGated.get();
            const auto range = unit.loudnessRange.get();
            const auto width = unit.loudnessRangeWidth.get();
            // The range is refreshed before its width, because the width is worked out from the
            // published range and would otherwise be taken from the older one.
            for (auto* value : std::initializer_list<tulmar::ForwardedValue*> { &unit.latestLoudness, &unit.maxLoudness,
                                                                                &unit.integratedLoudness, &unit.latestBlockIsGated,
                                                                                &unit.loudnessRange, &unit.loudnessRangeWidth })
                value->refresh();

            // Exact equality is right here, since both sides come from the same meter with no
            // audio in between. An assert ends the test at the first block that differs instead of
            // repeating the failure for thousands.
            ASSERT_EQ (unit.latestLoudness.get(), latest) << "block " << block;
            ASSERT_EQ (unit.maxLoudness.get(), maximum) << "block " << block;
            ASSERT_EQ (unit.integratedLoudness.get(), integrated) << "block " << block;
            ASSERT_EQ (unit.latestBlockIsGated.get(), gated) << "block " << block;
            ASSERT_EQ (unit.loudnessRange.get(), range) << "block " << block;
            ASSERT_EQ (unit.loudnessRangeWidth.get(), width) << "block " << block;
            ++checked;
        }

        // Guards against a test that passes because the skip above left nothing to compare.
        EXPECT_GT (checked, 1000);
    }
}

TEST (LoudnessUnit, ResetDiscardsValuesHistoryAndMeasuredSpan)
{
    Audio::LoudnessMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), momentaryProperties());
    auto signal = sineAt (-23.0, 3.0);
    feed (unit, signal, 512);
    ASSERT_TRUE (unit.readHistory (range48k (0, 10 * 48000)).isValid());
    // The address is kept to show that reset empties the meter in use and does not replace it.
    const auto* meter = unit.getInstance();

    unit.reset();
    EXPECT_EQ (unit.getInstance(), meter);
    expectDefaults (unit);
    EXPECT_FALSE (unit.getEnclosingModifiedRange().has_value());
    EXPECT_TRUE (unit.getModifiedRanges().empty());
    // No curve of the discarded measurement survives, not even the blocks near the time line's
    // position.
    EXPECT_FALSE (unit.readHistory (range48k (0, 10 * 48000)).isValid());

    // A new measurement after the reset starts from nothing.
    auto quiet = sineAt (-33.0, 1.0);
    // The quieter tone is fed from position 0 again and covers one second of the three measured
    // before. Any entry left over from the first measurement, under it or after it, would show in
    // the slice as -23 instead of -33.
    feed (unit, quiet, 512);
    EXPECT_NEAR (unit.integratedLoudness.get(), -33.0f, 0.1f);
    const auto slice = unit.readHistory (range48k (0, 10 * 48000));
    ASSERT_TRUE (slice.isValid());
    for (const auto& e : slice)
        EXPECT_NEAR (e.value, -33.0f, 0.1f);
}

// The second call has a rate of 0.5, which is below one, so the time set by the first call must
// stand.
TEST (LoudnessUnit, TimesBelowRateOneAreIgnored)
{
    Audio::LoudnessMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), momentaryProperties());
    unit.setCurrentTime (1000, 48000.0);
    unit.setCurrentTime (5, 0.5);
    EXPECT_EQ (*unit.getCurrentTime(), Time (1000, 48000.0));
}

TEST (LoudnessUnit, AMissingRangeEndHasNoWidth)
{
    Audio::LoudnessMeasuringWithHistoryUnit unit;
    // The test's own source replaces the unit's, so no meter is needed. The width follows the
    // published range, which is why the range is refreshed first each time.
    unit.loudnessRange.setSource ([] { return tulmar::Range<float> (tulmar::optional<float>(), tulmar::optional<float> (-20.0f)); });
    unit.loudnessRange.refresh();
    unit.loudnessRangeWidth.refresh();
    EXPECT_EQ (unit.loudnessRangeWidth.get(), -1.0f); // never 3.4028235e38

    unit.loudnessRange.setSource ([] { return tulmar::Range<float> (-30.0f, -20.0f); });
    unit.loudnessRange.refresh();
    unit.loudnessRangeWidth.refresh();
    // From -30 to -20 is a width of 10.
    EXPECT_EQ (unit.loudnessRangeWidth.get(), 10.0f);
}

// A session must carry over the loudness values, the measured span and the history entries to a
// second unit set up with the same properties.
TEST (LoudnessUnit, SaveAndRestoreASession)
{
    Audio::LoudnessMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), momentaryProperties());

    juce::ValueTree nothing ("unit");
    // Saving with nothing measured returns 1 and leaves the tree without data; a successful save
    // returns 0.
    EXPECT_EQ (unit.save (nothing), 1); // nothing measured yet
    EXPECT_FALSE (nothing.hasProperty ("DATA"));

    auto signal = toBuffer (replicate (sineSequence (48000.0, { { -20.0, 2.0 }, { -30.0, 2.0 } }), 2));
    // The feed returns the position where the signal ended, used below as the end of the range to
    // read.
    const auto end = feed (unit, signal, 512);

    juce::ValueTree session ("unit");
    ASSERT_EQ (unit.save (session), 0);
    // The child's name is part of the stored format, so its spelling has to stay as it is for
    // existing sessions to be found.
    EXPECT_TRUE (session.getChildWithName ("RestorableContiniousAudioSampleCache").isValid());

    Audio::LoudnessMeasuringWithHistoryUnit restoredUnit;
    restoredUnit.init (stereoDescription(), momentaryProperties());
    ASSERT_EQ (restoredUnit.restore (session, juce::dontSendNotification), 0);

    EXPECT_NEAR (restoredUnit.integratedLoudness.get(), unit.integratedLoudness.get(), 0.05f);
    EXPECT_NEAR (restoredUnit.maxLoudness.get(), unit.maxLoudness.get(), 0.05f);
    ASSERT_EQ (restoredUnit.getModifiedRanges().size(), 1u);
    EXPECT_EQ (restoredUnit.getEnclosingModifiedRange()->end, unit.getEnclosingModifiedRange()->end);

    const auto original = unit.readHistory (range48k (0, end));
    const auto copy = restoredUnit.readHistory (range48k (0, end));
    // The sizes must match before the loop, which indexes both slices by the same counter. Times
    // are compared exactly, values within 0.05.
    ASSERT_EQ (copy.size(), original.size());
    for (std::size_t i = 0; i < copy.size(); ++i)
    {
        EXPECT_EQ (copy.begin()[i].time, original.begin()[i].time);
        EXPECT_NEAR (copy.begin()[i].value, original.begin()[i].value, 0.05f);
    }
}

// Restore tells its refusals apart by return code: 2 for a session measured at another sample
// rate, 1 for data that is absent or damaged.
TEST (LoudnessUnit, RestoreRefusesOtherRatesAndDamagedData)
{
    Audio::LoudnessMeasuringWithHistoryUnit at44;
    at44.init (stereoDescription (44100.0f), momentaryProperties());
    auto signal = toBuffer (replicate (sine (44100.0, 1.0, 1000.0, -23.0), 2));
    feed (at44, signal, 512, 0, 44100.0);
    juce::ValueTree session ("unit");
    ASSERT_EQ (at44.save (session), 0);

    Audio::LoudnessMeasuringWithHistoryUnit at48;
    at48.init (stereoDescription(), momentaryProperties());
    EXPECT_EQ (at48.restore (session, juce::dontSendNotification), 2);
    EXPECT_EQ (at48.restore (juce::ValueTree ("empty"), juce::dontSendNotification), 1);

    // Damaged bytes are refused and the running measurement stays.
    Audio::LoudnessMeasuringWithHistoryUnit running;
    running.init (stereoDescription(), momentaryProperties());
    auto tone = sineAt (-23.0, 2.0);
    feed (running, tone, 512);
    juce::MemoryBlock garbage;
    garbage.fromBase64Encoding (session.getProperty ("DATA").toString());
    // The first 24 bytes stay as they are, and from there every seventh byte is changed. The
    // exclusive or with a constant other than zero alters each byte it touches.
    for (std::size_t i = 24; i < garbage.getSize(); i += 7)
        static_cast<char*> (garbage.getData())[i] ^= 0x5a;
    juce::ValueTree damaged ("unit");
    damaged.setProperty ("DATA", garbage.toBase64Encoding(), nullptr);

    // The refusal must come before anything is replaced: the two seconds measured earlier still
    // give -23, and their history can still be read.
    EXPECT_EQ (running.restore (damaged, juce::dontSendNotification), 1);
    EXPECT_NEAR (running.integratedLoudness.get(), -23.0f, 0.1f);
    EXPECT_TRUE (running.readHistory (range48k (0, 3 * 48000)).isValid());
}
