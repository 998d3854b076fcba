/*
 * Saves the state of a speech-gated loudness meter to a binary stream, restores it into a fresh
 * meter and compares the two. One group of tests checks that the measurement survives and can go
 * on; another reads the bytes at fixed offsets, so it pins the stored format; the rest feed short,
 * damaged or unsuitable data and expect a refusal that leaves the meter unprepared or unchanged.
 * Restoring needs an unprepared meter, and the layout and classifier factory come from the caller
 * instead of the snapshot. Afterwards the meter counts as flushed and wants a start time before it
 * takes blocks.
 */
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SpeechGatedMeterTestSupport.h"

using namespace tulmar;
using namespace orvala::test;
using tulmar::Metering::SpeechGatedLoudnessMeterWithHistory;
namespace MK = tulmar::Metering::Keys;

namespace
{

// One classifier block of 0.512 s at 48 kHz: 0.512 x 48000 = 24576 samples.
constexpr int L48 = 24576;

// A copy is not the Stereo object itself, which selects one classifier per channel instead of one
// on the down-mix. Being static, it stays valid for as long as the meters that are given it.
const SurroundChannelLayout& stereoCopy()
{
    static const SurroundChannelLayout copy (SurroundChannelLayout::Stereo);
    return copy;
}

/** A prepared stereo meter that has measured 10 blocks, 4 of them speech. */
std::unique_ptr<SpeechGatedLoudnessMeterWithHistory> measuredMeter (std::vector<bool> mask = { true, true },
                                                                   bool disabled = false)
{
    auto parameters = speechGatedParameters (48000.0f, stereoCopy(), mask, LevelClassifier::create, 1024);
    parameters[MK::disableSpeechClassifier] = any (disabled);
    auto meter = std::make_unique<SpeechGatedLoudnessMeterWithHistory> ("m");
    meter->prepare (parameters, true);
    // The level drops at the start of block 8. Blocks 0 to 3 are not measured, 4 to 7 count as
    // speech and 8 to 13 do not, which gives the 4 of 10.
    const auto tone = levelSteps (48000.0, 15 * L48, { { 0, -20.0 }, { 8 * L48, -30.0 } });
    feed (*meter, Channels { tone, tone }, 1024, 0, 0, 14 * L48 + 600);
    return meter;
}

// Returns the stream at its full announced size, not just up to the write position. A failed save
// is recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::vector<std::uint8_t> save (SpeechGatedLoudnessMeterWithHistory& meter, bool littleEndian = false)
{
    BinaryData::Stream stream (meter.getStateSnapshotSize(), littleEndian);
    EXPECT_TRUE (meter.saveState (stream, nullptr));
    return std::vector<std::uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}

// Opens the bytes as big-endian, so it suits only frames saved with littleEndian false.
bool restore (SpeechGatedLoudnessMeterWithHistory& meter, const std::vector<std::uint8_t>& bytes,
              const SurroundChannelLayout& layout = stereoCopy())
{
    BinaryData::Stream stream (bytes.data(), bytes.size(), false);
    return meter.restoreState (stream, layout, LevelClassifier::create, nullptr);
}

// Reads the eight-byte big-endian length at offsets 11 to 18, the end of a 19-byte header. The
// header itself is not counted in it.
std::uint64_t payloadLength (const std::vector<std::uint8_t>& frame)
{
    std::uint64_t length = 0;
    for (int i = 11; i < 19; ++i)
        length = (length << 8) | frame[(size_t) i];
    return length;
}

/** The progress values a listener hears. */
struct Recorder : Metering::ProgressChangeCallback
{
    std::vector<float> values;
    void progressChanged (float progress) override { values.push_back (progress); }
};

} // namespace

TEST (SpeechGatedLoudnessMeterSnapshot, RoundTripKeepsTheMeasurement)
{
    auto meter = measuredMeter();
    Recorder saving;
    BinaryData::Stream stream (meter->getStateSnapshotSize(), false);
    ASSERT_TRUE (meter->saveState (stream, &saving));
    EXPECT_EQ (stream.getPosition(), stream.getSize());
    EXPECT_EQ (std::memcmp (stream.getData(), "SpGtMWHs", 8), 0);
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE (saving.values.empty());
    EXPECT_TRUE (std::is_sorted (saving.values.begin(), saving.values.end()));
    EXPECT_NEAR (saving.values.back(), 1.0f, 1e-6f);

    SpeechGatedLoudnessMeterWithHistory restored ("r");
    Recorder restoring;
    // Saving left the position at the end, so the stream is rewound before it is read.
    stream.setPosition (0);
    ASSERT_TRUE (restored.restoreState (stream, stereoCopy(), LevelClassifier::create, &restoring));
    // A successful restore leaves the stream at 0 again and not behind the bytes it has read.
    EXPECT_EQ (stream.getPosition(), 0u);
    EXPECT_NEAR (restoring.values.back(), 1.0f, 1e-6f);

    auto integrated = [] (SpeechGatedLoudnessMeterWithHistory& m) {
        return m.getAuxOutputValue (SpeechGatedLoudnessMeterWithHistory::getIntegratedLoudnessOutput());
    };
    auto content = [] (SpeechGatedLoudnessMeterWithHistory& m) {
        return m.getAuxOutputValue (SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput());
    };
    auto range = [] (SpeechGatedLoudnessMeterWithHistory& m) {
        return m.getAuxOutputValue (SpeechGatedLoudnessMeterWithHistory::getLoudnessRangeOutput());
    };
    EXPECT_EQ (integrated (restored), integrated (*meter));
    EXPECT_EQ (content (restored), 40.0f);
    const auto before = range (*meter), after = range (restored);
    EXPECT_TRUE (after == before) << valueText (before) << " / " << valueText (after);
    EXPECT_EQ (restored.getNumMeasuredBlocks(), 10);
    ASSERT_EQ (restored.getSpeechHistory().size(), 10u);
    // The time index survives too: the first entry is still block 4, the first one measured after
    // the start-up blocks.
    EXPECT_EQ (restored.getSpeechHistory().begin()->timeIndex, 4);

    // Flushed: blocks are refused until a start time restarts the meter.
    MultiChannel<Vector<float>> block (stereoCopy(), Specification<Vector<float>> (1024));
    NoInputOrOutput_t none;
    // Both entry points refuse the block: process returns the reason as a result, processOrThrow
    // throws.
    const auto refused = restored.process (block, none);
    EXPECT_EQ (refused.getMessage(), "Instance was just flushed. New start time needs to be provided.");
    EXPECT_THROW (restored.processOrThrow (block, none), AlgorithmExceptions::CannotProcess);

    // Any start time ends the flushed state, even the position the flush left the meter at.
    EXPECT_TRUE (restored.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples,
                                               any (restored.getStartTimeOfNextInput())).isOk());
    EXPECT_TRUE (restored.process (block, none).isOk());

    // Measuring goes on: blocks 14.. after a restart at the saved position.
    const auto tone = levelSteps (48000.0, 8 * L48, { { 0, -30.0 } });
    // The tone at -30 dB adds blocks without speech. The 4 speech blocks stay while the total
    // grows, so the share sinks; 4 of 12, for example, would be 33.3 %.
    feed (restored, Channels { tone, tone }, 1024, 14 * L48 + 600, 0, 6 * L48);
    EXPECT_GT (restored.getNumMeasuredBlocks(), 10);
    EXPECT_LT (content (restored), 40.0f);
}

TEST (SpeechGatedLoudnessMeterSnapshot, MaskEncodingAndAnnouncedLength)
{
    struct Case
    {
        std::vector<bool> mask;
        // Flags are packed from the lowest bit upwards: 1, 0, 1 gives 1 + 4 = 0x05, and eight
        // flags with the first two and the last set give 1 + 2 + 128 = 0x83.
        std::uint8_t firstMaskByte;
        std::uint64_t spareBytes;    // announced but not written
    };
    const Case cases[] = {
        { { true, true }, 0x03, 0 },
        { { true, true, false, false, false, false, false, true }, 0x83, 1 },
        { { true, false, true }, 0x05, 0 },
    };
    for (const auto& c : cases)
    {
        auto parameters = speechGatedParameters (48000.0f, stereoCopy(), c.mask, LevelClassifier::create, 1024);
        SpeechGatedLoudnessMeterWithHistory meter ("m");
        meter.prepare (parameters, true);
        BinaryData::Stream stream (meter.getStateSnapshotSize(), false);
        ASSERT_TRUE (meter.saveState (stream, nullptr));
        const std::vector<std::uint8_t> frame (stream.getData(), stream.getData() + stream.getSize());

        EXPECT_EQ (payloadLength (frame) + 19, frame.size());
        EXPECT_EQ (stream.getPosition(), frame.size() - c.spareBytes);
        // Field 2: the size field with n, then the flag bytes.
        EXPECT_EQ (frame[19 + 4], 0x6E);
        // The payload opens with a four-byte sample rate. The size field follows as a marker byte
        // and eight bytes, most significant first, so a small n sits in its last byte at 4 + 8 =
        // 12 and the flags start at 13.
        EXPECT_EQ (frame[19 + 12], c.mask.size());
        EXPECT_EQ (frame[19 + 13], c.firstMaskByte);

        // An empty history: the size field 0, then the next time index (0), then two counters.
        const size_t end = stream.getPosition();
        // Counted back from the write position, because spare bytes may follow it. The 21 bytes
        // are 9 for the size field, 4 for the time index and 4 for each of the two counters.
        const std::vector<std::uint8_t> tail (frame.begin() + (long) end - 21, frame.begin() + (long) end);
        EXPECT_EQ (tail, (std::vector<std::uint8_t> { 0x6E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

        SpeechGatedLoudnessMeterWithHistory restored ("r");
        ASSERT_TRUE (restore (restored, frame));
        // The mask returns at its full length, even with three or eight flags for a layout of two
        // channels.
        EXPECT_EQ (getParameterValue (restored.getParameters(), SpeechGatedLoudnessMeterWithHistory::getSpeechChannelMaskParameter(), &restored),
                   c.mask);
    }
}

TEST (SpeechGatedLoudnessMeterSnapshot, ChildStatesStayBigEndianInALittleEndianStream)
{
    auto meter = measuredMeter();
    const auto big = save (*meter, false);
    const auto little = save (*meter, true);
    ASSERT_EQ (big.size(), little.size());

    // Field 8 starts after 19 + 4 + 10 + 4 + 4 + 4 + 1 + 1 bytes; its value is in stream order,
    // the state bytes behind it are the same in both streams.
    const size_t field8 = 19 + 4 + 10 + 4 + 4 + 4 + 1 + 1;
    std::uint64_t size = 0;
    // Builds the size from the big-endian copy, skipping the marker byte at field8.
    for (int i = 0; i < 8; ++i)
        size = (size << 8) | big[field8 + 1 + (size_t) i];
    // The same eight bytes in reverse: for i = 0 the first value byte of one stream equals the
    // last one of the other.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (little[field8 + 1 + (size_t) i], big[field8 + 8 - (size_t) i]);
    // A size of 0 would let the comparison below pass on an empty range.
    ASSERT_GT (size, 0u);
    EXPECT_TRUE (std::equal (big.begin() + (long) field8 + 9, big.begin() + (long) (field8 + 9 + size),
                             little.begin() + (long) field8 + 9));

    SpeechGatedLoudnessMeterWithHistory restored ("r");
    // The restore helper reads big-endian only, so this stream is opened by hand with the matching
    // byte order.
    BinaryData::Stream stream (little.data(), little.size(), true);
    ASSERT_TRUE (restored.restoreState (stream, stereoCopy(), LevelClassifier::create, nullptr));
    EXPECT_EQ (restored.getNumMeasuredBlocks(), 10);
}

TEST (SpeechGatedLoudnessMeterSnapshot, SavingFailsCleanly)
{
    auto meter = measuredMeter();
    // One byte less than needed is enough for a refusal, and the position stays at 0.
    BinaryData::Stream tooShort (meter->getStateSnapshotSize() - 1, false);
    EXPECT_FALSE (meter->saveState (tooShort, nullptr));
    EXPECT_EQ (tooShort.getPosition(), 0u);

    SpeechGatedLoudnessMeterWithHistory unprepared ("u");
    BinaryData::Stream stream (1000, false);
    EXPECT_THROW (unprepared.getStateSnapshotSize(), AlgorithmExceptions::MissingRequiredParameter);
    // An unprepared meter throws, whereas a stream that is too short only makes saveState return
    // false.
    EXPECT_THROW (unprepared.saveState (stream, nullptr), AlgorithmExceptions::MissingRequiredParameter);
}

TEST (SpeechGatedLoudnessMeterSnapshot, DisabledClassifierIsRestored)
{
    auto meter = measuredMeter ({ true, true }, true);
    SpeechGatedLoudnessMeterWithHistory restored ("r");
    // The helper supplies a working factory, so the disabled state seen below can only come from
    // the snapshot.
    ASSERT_TRUE (restore (restored, save (*meter)));
    EXPECT_EQ (restored.checkAuxOutput (SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput()).getMessage(),
               "Speech classifier is disabled");
}

TEST (SpeechGatedLoudnessMeterSnapshot, DamagedSnapshotsAreRefused)
{
    auto meter = measuredMeter();
    const auto good = save (*meter);

    // Every truncation.
    for (size_t length = 0; length < good.size(); length += (length < 200 ? 1 : 97))
    {
        // Lengths up to 200 are tried one by one, which covers the header and the leading fields;
        // beyond that every 97th is taken. Each try gets its own meter, so an earlier failure
        // cannot influence it.
        SpeechGatedLoudnessMeterWithHistory restored ("r");
        const std::vector<std::uint8_t> cut (good.begin(), good.begin() + (long) length);
        EXPECT_FALSE (restore (restored, cut)) << length;
        EXPECT_FALSE (restored.isPrepared());
    }

    // Another object's frame, a mask count far beyond the bytes, a history count far beyond the
    // bytes, stored sizes the meter cannot take, and a layout the mask does not cover.
    auto damaged = [&] (size_t at, std::vector<std::uint8_t> bytes) {
        // Overwrites bytes in place. The frame keeps its length and its header still matches, so a
        // refusal is due to the changed value alone.
        auto copy = good;
        std::copy (bytes.begin(), bytes.end(), copy.begin() + (long) at);
        return copy;
    };
    // Offset of the marker byte of the history's size field, counted from the end: 8 bytes of
    // counters, 4 of next time index, ten entries of 5 bytes and the 9-byte field itself. It holds
    // because a two-flag mask leaves no spare bytes at the end.
    const size_t historySize = good.size() - 8 - 4 - 10 * 5 - 9;
    const std::vector<std::vector<std::uint8_t>> cases = {
        damaged (0, { 'L', 'd', 'M', 't', 'r', 'W', 'H', 's' }),
        damaged (19 + 4 + 1, { 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }),
        damaged (historySize + 1, { 0x10, 0, 0, 0, 0, 0, 0, 0 }),
        damaged (19 + 4 + 10, { 0xFF, 0xFF, 0xFF, 0xFF }),          // maxInputBlockSize
        damaged (19, { 0x7F, 0xC0, 0, 0 }),                          // sample rate NaN
        damaged (19, { 0x3D, 0x3B, 0x80, 0 }),                       // 0.05 Hz: buffers beyond reason
        damaged (19 + 4 + 10 + 4, { 0x42, 0, 0, 0 }),                // positive absolute gate
        damaged (19 + 4 + 10 + 4 + 4, { 0, 0, 0, 0 }),              // resolution 0
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SpeechGatedLoudnessMeterWithHistory restored ("r");
        EXPECT_FALSE (restore (restored, cases[i])) << i;
        EXPECT_FALSE (restored.isPrepared()) << i;
    }

    // The snapshot is intact here, but its mask has two flags and LCR has three channels.
    SpeechGatedLoudnessMeterWithHistory threeChannels ("r");
    EXPECT_FALSE (restore (threeChannels, good, SurroundChannelLayout::LCR));

    // A prepared meter keeps its measurement.
    EXPECT_FALSE (restore (*meter, good));
    EXPECT_EQ (meter->getNumMeasuredBlocks(), 10);
}
