/*
 * Runs LoudnessMeterWithHistory on generated audio and checks block loudness, integrated loudness,
 * range, time handling and snapshots. A meter is prepared, told the time line position of its next
 * input, then fed blocks; results come from its block history, its inner meter or its aux outputs.
 * The first position after a reset fixes the hop grid, and later ones either continue on it or
 * jump. Tests compare meters fed the same audio in different ways, or check sample positions
 * worked out by hand, mostly with 4800-sample hops and 4 hops per block, so n hops in a row
 * complete n - 3 blocks.
 */
#include "LoudnessMeterTestSupport.h"

#include "dsp/metering/ProgressChangeCallback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{

using namespace orvala::test;
using namespace tulmar;
using tulmar::Metering::LoudnessMeterWithHistory;
namespace MK = tulmar::Metering::Keys;

constexpr double rate = 48000.0;
const auto& stereo = SurroundChannelLayout::Stereo;

/** hopSize 4800, 4 hops per block, maxInputBlockSize 512. */
void prepareSmall (LoudnessMeterWithHistory& meter)
{
    meter.prepare (loudnessParameters (rate, stereo, momentarySet, 512), true);
}

// Positions count samples on the host's time line and are passed as long long, the type `feed`
// uses too. The returned result is not looked at, but a position whose hop index does not fit
// still shows up as an exception.
void setTime (LoudnessMeterWithHistory& meter, long long time)
{
    meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (time));
}

/** Processes n samples of `audio` from `from` in blocks of at most 512, without setting the time. */
void process (LoudnessMeterWithHistory& meter, const Channels& audio, std::size_t from, std::size_t n)
{
    // With no time set between blocks the meter has to advance its own position, which the tests
    // read back with getStartTimeOfNextInput(). `audio` must hold from + n samples per channel,
    // since nothing is clamped here as it is in `feed`.
    std::vector<float*> pointers (audio.size());
    NoInputOrOutput_t none;
    for (std::size_t done = 0; done < n;)
    {
        const auto count = std::min<std::size_t> (512, n - done);
        // The block refers to the audio where it lies, so the pointers move on with `done`, and
        // the const has to be cast away for referTo().
        for (std::size_t c = 0; c < audio.size(); ++c)
            pointers[c] = const_cast<float*> (audio[c].data() + from + done);
        MultiChannel<Vector<float>> block;
        block.referTo (stereo, (int) count, pointers.data(), false);
        meter.processOrThrow (block, none);
        done += count;
    }
}

// Built once, on first use, and shared by the tests, so nothing may write to it. Each `process`
// call picks its own piece, and after a time jump a test can reuse samples from 0 because the
// position comes from the meter, not from the audio.
const auto& tone() { static const auto audio = replicate (sine (rate, 10.0, 1000.0, -23.0), 2); return audio; }

// Compares the results with ==, not within a tolerance, so the way input is cut into blocks may
// not change even the last bit. The four levels give the gates and the loudness range something to
// work on.
TEST (LoudnessMeterWithHistory, ResultsDoNotDependOnHostBlockSizes)
{
    for (const auto& set : { momentarySet, shortTermSet })
    {
        const auto audio = replicate (sineSequence (rate, { { -30.0, 4.0 }, { -18.0, 3.3 }, { -40.0, 5.0 }, { -25.0, 2.7 } }), 2);

        // Blocks of several hops are measured where they lie, but for the piece that completes
        // the hop in the ring and the rest that starts the next one.
        LoudnessMeterWithHistory wholeHops ("hops"), random ("random"), single ("single"), longer ("longer");
        // 4800 samples are exactly one hop, so every block of this reference meter starts and ends
        // on a hop boundary.
        wholeHops.prepare (loudnessParameters (rate, stereo, set, 4800), true);
        random.prepare (loudnessParameters (rate, stereo, set, 4096), true);
        single.prepare (loudnessParameters (rate, stereo, set, 1), true);
        // 20000 samples are more than four hops, so one input block can complete several hops in a
        // single call.
        longer.prepare (loudnessParameters (rate, stereo, set, 20000), true);

        feed (wholeHops, audio, fixedBlocks (4800));
        feed (random, audio, randomBlocks (4096, 3));
        feed (longer, audio, randomBlocks (20000, 5));
        feed (single, audio, fixedBlocks (1), 0, 0, 48000 * 3); // 1-sample blocks over the first 3 s
        // Takes up at sample 144000, where the call before stopped, so the time line has no jump.
        // The largest size must be 1 because the meter was prepared for blocks of at most 1
        // sample; the random sizes are therefore all 1 as well.
        feed (single, audio, randomBlocks (1, 4), 0, 48000 * 3);

        EXPECT_EQ (blockLoudnessValues (random), blockLoudnessValues (wholeHops));
        EXPECT_EQ (blockLoudnessValues (single), blockLoudnessValues (wholeHops));
        EXPECT_EQ (blockLoudnessValues (longer), blockLoudnessValues (wholeHops));
        EXPECT_EQ (integratedLoudness (longer), integratedLoudness (wholeHops));
        EXPECT_EQ (integratedLoudness (random), integratedLoudness (wholeHops));
        EXPECT_EQ (loudnessRangeWidth (random), loudnessRangeWidth (wholeHops));
        EXPECT_EQ (loudnessRangeWidth (single), loudnessRangeWidth (wholeHops));
    }
}

TEST (LoudnessMeterWithHistory, MetersSharingKWeightedHopsMeasureWhatTheyMeasureAlone)
{
    // Pairs of meters fed block by block in turn, as the engine feeds its units, through one
    // share, against the same meters fed alone: the same block loudness to the bit. The share is
    // taken only where the second meter's hop, filters and channel weights equal the first one's;
    // a meter that starts later (off the first one's grid), another sample rate with hops of the
    // same length (other filter coefficients), channels weighted otherwise and a reset of one meter
    // midway must all measure afresh. Mono meters share too.
    const auto stereoAudio = replicate (sineSequence (rate, { { -30.0, 2.0 }, { -90.0, 1.0 }, { -18.0, 2.3 }, { -25.0, 1.7 } }), 2);
    const Channels monoAudio { stereoAudio.front() };
    const GatingSet halfHops { 0.05, 0.4, -70.0f, -10.0f }; // 4800 samples at 96 kHz
    // Two channels like stereo, so both meters can be fed the same audio and only the speaker
    // positions differ.
    const SurroundChannelLayout sides ("sides", { { "Left Surround", "Ls" }, { "Right Surround", "Rs" } },
                                       { SurroundChannelLayout::SpeakerPosition (110.0f, 0.0f),
                                         SurroundChannelLayout::SpeakerPosition (-110.0f, 0.0f) });
    // Meter A always runs at 48 kHz with the momentary set; a case varies meter B, the layouts, or
    // whether A is reset. `shared` tells whether B is expected to take at least one hop from the
    // share, so a share that is never used fails just as one used wrongly does.
    const struct
    {
        const char* what;
        double rateB;
        GatingSet setB;
        long long startB;
        bool resetAMidway;
        const SurroundChannelLayout* layoutA;
        const SurroundChannelLayout* layoutB;
        bool shared;
    } cases[] = {
        { "momentary and short-term", rate, shortTermSet, 0, false, &stereo, &stereo, true },
        { "a start off the grid", rate, shortTermSet, 1000, false, &stereo, &stereo, false },
        { "filters for another rate", 96000.0, halfHops, 0, false, &stereo, &stereo, false },
        { "channels weighted otherwise", rate, shortTermSet, 0, false, &stereo, &sides, false },
        { "one meter reset midway", rate, momentarySet, 0, true, &stereo, &stereo, true },
        { "mono", rate, shortTermSet, 0, false, &SurroundChannelLayout::Mono, &SurroundChannelLayout::Mono, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& audio = c.layoutA->getNumChannels() == 1 ? monoAudio : stereoAudio;
        LoudnessMeterWithHistory aloneA ("a"), aloneB ("b"), sharedA ("a"), sharedB ("b");
        for (auto* meter : { &aloneA, &sharedA })
            meter->prepare (loudnessParameters (rate, *c.layoutA, momentarySet, 2048), true);
        for (auto* meter : { &aloneB, &sharedB })
            meter->prepare (loudnessParameters (c.rateB, *c.layoutB, c.setB, 2048), true);
        Metering::KWeightedHopShare share;
        sharedA.setKWeightedHopShare (&share);
        sharedB.setKWeightedHopShare (&share);

        // The audio lasts 7 s, 336000 samples, so `half` is 168000. The loop moves in steps of
        // 2048 and would never hit that value, hence the rounding down to 82 * 2048 = 167936 in
        // the comparison below.
        const std::size_t half = audio.front().size() / 2;
        // A is fed before B within each block, so a hop that A has completed is there for B to
        // take. The pair without a share runs through the same loop, which leaves the share as the
        // only difference.
        for (const auto& [a, b] : { std::pair { &aloneA, &aloneB }, std::pair { &sharedA, &sharedB } })
        {
            for (std::size_t from = 0; from < audio.front().size(); from += 2048)
            {
                // The next `feed` sets the time again, and as the first one after a reset it
                // anchors A's grid at 167936. That is not a multiple of 4800, so from here on A's
                // hops no longer line up with B's.
                if (c.resetAMidway && from == half / 2048 * 2048)
                    a->reset();
                const auto to = std::min (from + 2048, audio.front().size());
                feed (*a, audio, fixedBlocks (2048), 0, from, to);
                // B joins in the first block that reaches beyond its start. With startB 1000 its
                // first piece is samples 1000 to 2048, and later pieces are the same as A's.
                if (to > (std::size_t) c.startB)
                    feed (*b, audio, fixedBlocks (2048), 0, std::max (from, (std::size_t) c.startB), to);
            }
        }

        EXPECT_EQ (blockLoudnessValues (sharedA), blockLoudnessValues (aloneA));
        EXPECT_EQ (blockLoudnessValues (sharedB), blockLoudnessValues (aloneB));
        EXPECT_EQ (integratedLoudness (sharedB), integratedLoudness (aloneB));
        EXPECT_EQ (share.getNumTaken() > 0, c.shared);
        if (c.resetAMidway)
        {
            // In this case B has 70 hops and so at most 67 blocks. Only 34 whole hops lie before
            // the reset, so taking nothing afterwards keeps the count well below 67, while taking
            // every hop would reach 70.
            EXPECT_LT (share.getNumTaken(), blockLoudnessValues (sharedB).size()) << "not taken after the reset";
        }
    }
}

TEST (LoudnessMeterWithHistory, AcceptsBlocksUpToMaxInputBlockSize)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    const auto spec = meter.getInputSpecification();
    EXPECT_EQ (spec.elementSpecification.getNumElementsSpecification().getLowerBound(), 1);
    EXPECT_EQ (spec.elementSpecification.getNumElementsSpecification().getUpperBound(), 512);
    EXPECT_EQ (meter.getMaxInputSpecification().elementSpecification.getFixedValue(), 512);

    // Both channels point to the same 513 zeros, so the length, one sample above the limit, is the
    // only thing the prepared meter can object to.
    std::vector<float> samples (513, 0.0f);
    float* pointers[] = { samples.data(), samples.data() };
    MultiChannel<Vector<float>> tooLong;
    tooLong.referTo (stereo, 513, pointers, false);
    NoInputOrOutput_t none;
    EXPECT_THROW (meter.processOrThrow (tooLong, none), AlgorithmExceptions::CannotProcess);

    LoudnessMeterWithHistory unprepared ("u");
    EXPECT_THROW (unprepared.processOrThrow (tooLong, none), AlgorithmExceptions::CannotProcess);
    // Setting the time before prepare() is reported through the returned result, whereas
    // processing before prepare() throws.
    EXPECT_FALSE (unprepared.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (0LL)).isOk());
}

TEST (LoudnessMeterWithHistory, FirstTimeAfterResetAnchorsTheGrid)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);

    setTime (meter, 1000);
    EXPECT_EQ (meter.getBlockHistory().grid->getOffset(), 1000.0);
    // Four hops of 4800 complete exactly one block, whose time is that of its first hop: index 0,
    // at sample 1000.
    process (meter, tone(), 0, 4800 * 4);
    EXPECT_EQ (meter.getSamplesToSkip(), 0);
    EXPECT_EQ (meter.getStartTimeOfNextInput(), 1000 + 4800 * 4);
    ASSERT_EQ (meter.getBlockHistory().blocks->size(), 1u);
    EXPECT_EQ (meter.getBlockHistory().grid->getTimeInSamples (meter.getBlockHistory().blocks->begin()->timeIndex), 1000.0);

    // A later jump does not move hop 0.
    setTime (meter, 50000);
    EXPECT_EQ (meter.getBlockHistory().grid->getOffset(), 1000.0);

    // A reset drops the anchor together with the position, so the next time set would fix a new
    // hop 0.
    meter.reset();
    EXPECT_TRUE (meter.isFirstInputPending());
    EXPECT_EQ (meter.getStartTimeOfNextInput(), 0);
    EXPECT_EQ (meter.getBlockHistory().grid->getOffset(), 0.0);
}

TEST (LoudnessMeterWithHistory, JumpsDiscardInputUpToTheNextHopBoundary)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    setTime (meter, 1000);
    process (meter, tone(), 0, 4800 * 2 + 100); // hops 0 and 1, 100 samples buffered

    // The position lies 12000 samples after the anchor. Hop 2 has already begun there and cannot
    // be measured whole, so hop 3 is next, at 1000 + 3 * 4800 = 15400, and 15400 - 13000 = 2400
    // samples must go. The 100 samples buffered before the jump are not used either.
    setTime (meter, 1000 + 12000); // 2.5 hops: resume at hop 3, which starts at 15400
    EXPECT_EQ (meter.getSamplesToSkip(), 2400);
    EXPECT_EQ (meter.getInnerMeter().getHopEnergyList().getNextTimeIndex(), 3);

    // Discarded input still moves the time on: 13000 + 1000 = 14000, with 2400 - 1000 = 1400 left
    // to skip.
    process (meter, tone(), 0, 1000);
    EXPECT_EQ (meter.getSamplesToSkip(), 1400);
    EXPECT_EQ (meter.getStartTimeOfNextInput(), 14000);
    // The first 1400 samples use up the rest of the skip and the 4800 after them fill hop 3
    // exactly.
    process (meter, tone(), 1000, 1400 + 4800);
    EXPECT_EQ (meter.getSamplesToSkip(), 0);
    EXPECT_EQ (std::prev (meter.getInnerMeter().getHopEnergyList().end())->timeIndex, 3);

    setTime (meter, 1000 + 2 * 4800); // exactly on hop 2: nothing to discard
    EXPECT_EQ (meter.getSamplesToSkip(), 0);
    EXPECT_EQ (meter.getInnerMeter().getHopEnergyList().getNextTimeIndex(), 2);

    // Positions before hop 0 give negative hop indices; one out of the index range throws.
    setTime (meter, 1000 - 4800);
    EXPECT_EQ (meter.getInnerMeter().getHopEnergyList().getNextTimeIndex(), -1);
    EXPECT_THROW (setTime (meter, std::numeric_limits<long long>::max() / 2), std::invalid_argument);
}

TEST (LoudnessMeterWithHistory, TheExpectedTimeChangesNothing)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    setTime (meter, 0);
    process (meter, tone(), 0, 1000);
    setTime (meter, 1000); // as expected: the buffered samples stay
    // 1000 + 3800 samples make one hop. Had setting the time dropped the buffered 1000, no hop
    // would be complete yet and the list would be empty.
    process (meter, tone(), 1000, 3800);
    EXPECT_EQ (meter.getInnerMeter().getHopEnergyList().size(), 1u);
}

TEST (LoudnessMeterWithHistory, TimeStampRangesAndTheirResets)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    setTime (meter, 0);
    process (meter, tone(), 0, 4800 * 9); // hops 0..8, blocks 0..5

    auto continuous = meter.getAuxOutputValue (LoudnessMeterWithHistory::getContinuousModifiedTimeRangeOutput());
    ASSERT_TRUE (continuous.hasValue());
    // The range runs from the start of the first block to the start of the last, not to its end:
    // block 5 starts at 5 * 0.1 s.
    EXPECT_EQ (*continuous, Range<double> (0.0, 0.5));

    // The two modified ranges are reset by separate keys, and resetting one must leave the other
    // as it was. The second half of the test checks the opposite direction.
    meter.setRuntimeParameter (MK::resetTimeStampRangeOfContinuousModifiedInstantaneousLoudness, any (true));
    EXPECT_FALSE (meter.getAuxOutputValue (LoudnessMeterWithHistory::getContinuousModifiedTimeRangeOutput()).hasValue());
    EXPECT_TRUE (meter.getAuxOutputValue (LoudnessMeterWithHistory::getModifiedTimeRangeOutput()).hasValue());

    // Measuring hop 6 again rewrites blocks 3 to 5.
    setTime (meter, 4800 * 6);
    // Block b covers hops b to b + 3, so hop 6 belongs to blocks 3 to 6. Block 6 would also need
    // hop 9, which was never measured, so the range ends with block 5 at 0.5 s.
    process (meter, tone(), 0, 4800);
    continuous = meter.getAuxOutputValue (LoudnessMeterWithHistory::getContinuousModifiedTimeRangeOutput());
    ASSERT_TRUE (continuous.hasValue());
    EXPECT_DOUBLE_EQ (*continuous->start, 0.3);
    EXPECT_DOUBLE_EQ (*continuous->end, 0.5);

    meter.setRuntimeParameter (MK::resetTimeStampRangeOfModifiedInstantaneousLoudness, any (true));
    EXPECT_FALSE (meter.getAuxOutputValue (LoudnessMeterWithHistory::getModifiedTimeRangeOutput()).hasValue());
    EXPECT_TRUE (meter.getAuxOutputValue (LoudnessMeterWithHistory::getContinuousModifiedTimeRangeOutput()).hasValue());
}

TEST (LoudnessMeterWithHistory, AnswersOnlyItsOwnKeys)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    EXPECT_FALSE (meter.setRuntimeParameter (MK::timeIndexOfNextInput, any (3)).isOk());
    EXPECT_FALSE (meter.checkAuxOutput (MK::timeIndexRangeOfModifiedInstantaneousLoudness, typeid (optional<Range<int>>)).flag);
    EXPECT_FALSE (meter.checkAuxOutput (MK::gatingThesholdInLUFS, typeid (float)).flag);
    // Before any input there is no value to give, and the check says why instead of returning a
    // number.
    EXPECT_EQ (meter.checkAuxOutput (LoudnessMeterWithHistory::getIntegratedLoudnessOutput()).getMessage(),
               "No loudness block above absolute threshold");

    setTime (meter, 0);
    process (meter, tone(), 0, 48000 * 2);
    // The threshold lies 10 LU, the relative gate of the momentary set, below the tone's loudness
    // of about -23: -23 - 10 = -33.
    EXPECT_NEAR (auxFloat (meter, LoudnessMeterWithHistory::getGatingThresholdOutput()), -33.0f, 0.1f);
    const auto histogram = meter.getAuxOutputValue (LoudnessMeterWithHistory::getHistogramOutput());
    // Comparing addresses shows that the output refers to the inner meter's own histogram and is
    // not a copy, so it must not be used after the meter is gone.
    EXPECT_EQ (&histogram.get(), &meter.getInnerMeter().getHistogram());
    // The key exists but holds a float; asking for it as an int throws instead of converting.
    EXPECT_THROW (meter.getAuxOutputValue (Parameter<int> (MK::integratedLoudnessInLUFS)), bad_any_cast);
}

//==================================================================================================
std::vector<std::uint8_t> saveToBytes (LoudnessMeterWithHistory& meter, Metering::ProgressChangeCallback* progress = nullptr)
{
    // The announced size has to be exact: the stream is made just that large, and the write
    // position must end at its very end.
    const auto size = meter.getStateSnapshotSize();
    BinaryData::Stream stream (size, false);
    EXPECT_TRUE (meter.saveState (stream, progress));
    EXPECT_EQ (stream.getPosition(), size);
    return std::vector<std::uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}

bool restoreFromBytes (LoudnessMeterWithHistory& meter, std::vector<std::uint8_t> bytes, Metering::ProgressChangeCallback* progress = nullptr)
{
    // Restoring reads from a const stream and must leave its position at 0, whether it succeeds or
    // not. The channel layout is not read from the bytes but passed in by the caller.
    const BinaryData::Stream stream (bytes.data(), bytes.size(), false);
    const bool restored = meter.restoreState (stream, stereo, progress);
    EXPECT_EQ (stream.getPosition(), 0u);
    return restored;
}

TEST (LoudnessMeterWithHistory, SnapshotLayoutOfAFreshMeter)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    const auto bytes = saveToBytes (meter);
    ASSERT_EQ (bytes.size(), meter.getStateSnapshotSize());

    // These 11 bytes open the frame. The payload starts at byte 19, which is why the offsets below
    // are written as 19 + something; the damage test relies on the same positions.
    const std::vector<std::uint8_t> header { 'L', 'd', 'M', 't', 'r', 'W', 'H', 's', 0x00, 0x01, 0x6E };
    EXPECT_TRUE (std::equal (header.begin(), header.end(), bytes.begin()));

    const std::vector<std::uint8_t> parameters { 0x47, 0x3B, 0x80, 0x00, 0x00, 0x00, 0x12, 0xC0, 0x00, 0x00, 0x00, 0x04,
                                                 0x00, 0x00, 0x02, 0x00, 0xC2, 0x8C, 0x00, 0x00, 0xC1, 0x20, 0x00, 0x00,
                                                 0x00, 0x00, 0x00, 0x01, 0x00, 0x6E };
    EXPECT_TRUE (std::equal (parameters.begin(), parameters.end(), bytes.begin() + 19));

    // Inner state of no hops: 9 + 4 + 1 bytes; then offset, first input pending, start time.
    const std::size_t innerSize = 14;
    // The inner state takes bytes 57 to 70, the grid offset 71 to 78, the pending flag byte 79 and
    // the start time 80 to 87, 88 bytes in all. Byte 56, just before the inner state, holds the
    // low end of its length.
    EXPECT_EQ (bytes.size(), 74 + innerSize);
    EXPECT_EQ (bytes[19 + 37], innerSize);
    EXPECT_EQ (bytes[19 + 46 + innerSize], 1); // first input pending
    EXPECT_TRUE (std::all_of (bytes.end() - 8, bytes.end(), [] (std::uint8_t b) { return b == 0; }));

    LoudnessMeterWithHistory unprepared ("u");
    EXPECT_THROW (unprepared.getStateSnapshotSize(), AlgorithmExceptions::MissingRequiredParameter);
}

TEST (LoudnessMeterWithHistory, SavingIntoTooSmallAStreamChangesNothing)
{
    LoudnessMeterWithHistory meter ("m");
    prepareSmall (meter);
    setTime (meter, 0);
    process (meter, tone(), 0, 48000);

    // From position 10, a stream of size + 9 bytes has size - 1 left, one byte too few. The save
    // must fail before it moves the position.
    BinaryData::Stream stream (meter.getStateSnapshotSize() + 9, false);
    stream.setPosition (10);
    EXPECT_FALSE (meter.saveState (stream, nullptr));
    EXPECT_EQ (stream.getPosition(), 10u);
}

TEST (LoudnessMeterWithHistory, RestoredMeterContinuesWhereTheSavedOneStood)
{
    const auto audio = replicate (sineSequence (rate, { { -20.0, 6.0 }, { -30.0, 6.0 }, { -25.0, 6.0 } }), 2);
    // 384000 samples are 80 whole hops, so no samples are left in a partly filled hop, which a
    // snapshot would not bring back.
    const std::size_t split = 48000 * 8; // on a hop boundary

    for (const auto& set : { momentarySet, shortTermSet })
    {
        LoudnessMeterWithHistory uninterrupted ("u"), first ("a"), second ("b");
        uninterrupted.prepare (loudnessParameters (rate, stereo, set, 2048), true);
        first.prepare (loudnessParameters (rate, stereo, set, 2048), true);
        feed (uninterrupted, audio, randomBlocks (2048, 1));
        feed (first, audio, randomBlocks (2048, 2), 0, 0, split);

        // `second` is never prepared: the restore sets it up from the parameters in the snapshot.
        ASSERT_TRUE (restoreFromBytes (second, saveToBytes (first)));
        EXPECT_EQ (second.getStartTimeOfNextInput(), (long long) split);
        EXPECT_EQ (blockLoudnessValues (second), blockLoudnessValues (first));
        EXPECT_EQ (integratedLoudness (second), integratedLoudness (first));

        // Starts at the position the restored meter expects, so setting the time is no jump and no
        // input is discarded.
        feed (second, audio, randomBlocks (2048, 3), 0, split);

        // The filters start from rest after a restore: the first blocks may differ in the last bits.
        const auto expected = blockLoudnessValues (uninterrupted), actual = blockLoudnessValues (second);
        ASSERT_EQ (actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR (actual[i], expected[i], 0.01) << i;
        EXPECT_EQ (integratedLoudness (second), integratedLoudness (uninterrupted));
        EXPECT_EQ (loudnessRangeWidth (second), loudnessRangeWidth (uninterrupted));
        // The loudest part, at -20, ends after 6 s, before the split at 8 s, so the maximum can
        // only come from the snapshot.
        EXPECT_EQ (auxFloat (second, LoudnessMeterWithHistory::getMaxLoudnessOutput()),
                   auxFloat (uninterrupted, LoudnessMeterWithHistory::getMaxLoudnessOutput()));
    }
}

TEST (LoudnessMeterWithHistory, RestoreOffTheHopGridDiscardsUpToTheNextHop)
{
    LoudnessMeterWithHistory saved ("s"), restored ("r");
    prepareSmall (saved);
    setTime (saved, 0);
    // Two hops are complete after 9600 samples and 400 lie in the buffer. These do not survive the
    // restore, so hop 2 is lost and input is discarded until hop 3 at 14400: 14400 - 10000 = 4400
    // samples.
    process (saved, tone(), 0, 10000);

    ASSERT_TRUE (restoreFromBytes (restored, saveToBytes (saved)));
    EXPECT_EQ (restored.getStartTimeOfNextInput(), 10000);
    EXPECT_EQ (restored.getSamplesToSkip(), 4400);
    EXPECT_EQ (restored.getInnerMeter().getHopEnergyList().getNextTimeIndex(), 3);
    EXPECT_FALSE (restored.isFirstInputPending());
}

// Keeps every reported value in the order of the calls, so a test can check both the order and the
// exact steps.
struct RecordingProgress : Metering::ProgressChangeCallback
{
    std::vector<float> values;
    void progressChanged (float p) override { values.push_back (p); }
};

TEST (LoudnessMeterWithHistory, ProgressOfSaveAndRestoreRisesToOne)
{
    LoudnessMeterWithHistory meter ("m"), restored ("r");
    prepareSmall (meter);
    setTime (meter, 0);
    process (meter, tone(), 0, 48000);

    RecordingProgress saving, restoring;
    const auto bytes = saveToBytes (meter, &saving);
    ASSERT_TRUE (restoreFromBytes (restored, bytes, &restoring));

    for (const auto* progress : { &saving, &restoring })
    {
        ASSERT_FALSE (progress->values.empty());
        EXPECT_TRUE (std::is_sorted (progress->values.begin(), progress->values.end()));
        EXPECT_FLOAT_EQ (progress->values.back(), 1.0f);
    }
    // Saving reports exactly twice, while restoring has finer steps, of which the third stands at
    // 0.75.
    EXPECT_EQ (saving.values, (std::vector<float> { 0.5f, 1.0f }));
    EXPECT_FLOAT_EQ (restoring.values[2], 0.75f);
}

TEST (LoudnessMeterWithHistory, DamagedSnapshotsAreRefusedAndTheMeterKeepsItsState)
{
    LoudnessMeterWithHistory source ("s");
    prepareSmall (source);
    setTime (source, 0);
    process (source, tone(), 0, 48000 * 2);
    const auto good = saveToBytes (source);

    // The target has measured 30000 samples, 6 hops and thus 3 blocks, against 17 blocks in the
    // source. A restore that failed halfway but had already replaced something would show up in
    // the comparison with `before`.
    LoudnessMeterWithHistory target ("t");
    prepareSmall (target);
    setTime (target, 0);
    process (target, tone(), 0, 30000);
    const auto before = blockLoudnessValues (target);

    // Each refusal is followed by a check of the whole visible state, so every later case again
    // starts from an unchanged target.
    auto expectRefused = [&] (const std::vector<std::uint8_t>& bytes, const std::string& what)
    {
        EXPECT_FALSE (restoreFromBytes (target, bytes)) << what;
        EXPECT_EQ (blockLoudnessValues (target), before) << what;
        EXPECT_EQ (target.getStartTimeOfNextInput(), 30000) << what;
        EXPECT_TRUE (target.isPrepared()) << what;
    };

    // Tries every shorter length, from no bytes at all to one byte missing, so the end of the data
    // falls once inside each field.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        expectRefused (std::vector<std::uint8_t> (good.begin(), good.begin() + (long) cut), "cut at " + std::to_string (cut));

    auto foreign = good;
    std::memcpy (foreign.data(), "TpMtrWHs", 8);
    expectRefused (foreign, "another object's frame");

    // The inner block announces more bytes than the payload holds; the frame itself is intact.
    auto longInner = good;
    longInner[19 + 37] += 8;
    expectRefused (longInner, "inner block longer than the payload");

    // Offsets count from the start of the payload, hence the + 19 when patching. Each case spoils
    // one parameter only and leaves the rest of the snapshot as it was saved.
    struct Patch { std::size_t offset; std::vector<std::uint8_t> bytes; const char* what; };
    for (const auto& patch : { Patch { 0, { 0x7F, 0xC0, 0x00, 0x00 }, "sample rate not a number" },
                               Patch { 4, { 0, 0, 0, 0 }, "hop size 0" },
                               Patch { 8, { 0, 0, 0, 0 }, "no hops per block" },
                               Patch { 12, { 0xFF, 0xFF, 0xFF, 0xFF }, "absurd block size" },
                               Patch { 16, { 0x42, 0xC8, 0, 0 }, "positive absolute gate" },
                               Patch { 24, { 0, 0, 0, 40 }, "absurd resolution" },
                               Patch { 24, { 0, 0, 0, 6 }, "histogram too large" } })
    {
        auto damaged = good;
        std::copy (patch.bytes.begin(), patch.bytes.end(), damaged.begin() + 19 + (long) patch.offset);
        expectRefused (damaged, patch.what);
    }

    auto offsetNaN = good;
    // Counted from the end, because the inner state before it varies in length: 8 bytes of start
    // time, 1 flag and 8 bytes of offset make 17.
    const std::size_t offsetPosition = good.size() - 17;
    offsetNaN[offsetPosition] = 0x7F, offsetNaN[offsetPosition + 1] = 0xF8;
    expectRefused (offsetNaN, "grid offset not a number");

    auto farTime = good;
    // 2^62 / 4800 is about 9.6e14 hops, far more than a time index can hold.
    farTime[good.size() - 8] = 0x40; // start time 2^62
    expectRefused (farTime, "start time whose hop index does not fit");

    LoudnessMeterWithHistory other ("o");
    const SurroundChannelLayout noChannels ("none", {}, {});
    const BinaryData::Stream stream (good.data(), good.size(), false);
    // The bytes are the undamaged ones here; the layout without channels alone makes the restore
    // fail.
    EXPECT_FALSE (other.restoreState (stream, noChannels, nullptr));
}

} // namespace
