#include "dsp/metering/TruePeakMeterWithHistory.h"

#include "dsp/framework/Keys.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;

using Meter = TruePeakMeterWithHistory;
using Snapshot = TruePeakMeterWithHistory::StateSnapshot;

const MultiChannelLayout& stereo()
{
    return MultiChannelLayout::getGenericLayout (2);
}

ParameterMap parameters (float threshold)
{
    ParameterMap map;
    Meter::getSampleRateParameter().setValue (map, 48000.0f);
    Meter::getMaxInputBlockSizeParameter().setValue (map, 1024u);
    Meter::getChannelLayoutParameter().setValue (map, ReferenceWrapper<MultiChannelLayout const> (stereo()));
    Meter::getInternalBlockSizeParameter().setValue (map, 4800u);
    Meter::getTruePeakThresholdParameter().setValue (map, threshold);
    return map;
}

/** Feeds the time line from `from` to `to` (announcing every host block's time): silence with a
    burst in the middle of each listed grid block (block i holds [i N, (i + 1) N) once the 12-sample
    delay of the filters is counted). */
void feedRange (Meter& meter, long long from, long long to, const std::vector<int>& loudBlocks)
{
    const auto sampleAt = [&] (long long time) {
        const long long signalTime = time - 12;
        for (int b : loudBlocks)
        {
            const long long i = signalTime - b * 4800LL;
            if (i >= 1000 && i < 3000)
                return 0.5f * (float) std::sin (0.1 * (double) i);
        }
        return 0.0f;
    };
    for (long long start = from; start < to; start += 1024)
    {
        const int n = (int) std::min<long long> (1024, to - start);
        std::vector<float> samples ((std::size_t) n);
        for (int i = 0; i < n; ++i)
            samples[(std::size_t) i] = sampleAt (start + i);
        float* pointers[] = { samples.data(), samples.data() };
        MultiChannel<Vector<float>> block;
        block.referTo (stereo(), n, pointers, false);
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (start));
        NoInputOrOutput_t none;
        meter.processOrThrow (block, none);
    }
}

/** Blocks 0 .. numBlocks - 1 from the start of the grid, primed like the measuring unit does. */
void feed (Meter& meter, int numBlocks, const std::vector<int>& loudBlocks)
{
    feedRange (meter, -12, numBlocks * 4800LL + 12, loudBlocks);
}

std::vector<std::uint8_t> save (Meter& meter)
{
    BinaryData::Stream stream (meter.getStateSnapshotSize(), false);
    EXPECT_TRUE (meter.saveState (stream));
    EXPECT_EQ (stream.getPosition(), stream.getSize());
    return std::vector<std::uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}

std::vector<int> indicesOf (const Meter& meter)
{
    std::vector<int> indices;
    for (const auto& entry : meter.getBlockHistory())
        indices.push_back (entry.timeIndex);
    return indices;
}

/** Restores from bytes into a fresh meter; checks that the reader's position never moves. */
bool restore (const std::vector<std::uint8_t>& bytes, Meter& into, const MultiChannelLayout& layout = stereo())
{
    BinaryData::Stream reader (bytes.data(), bytes.size(), false);
    const bool ok = into.restoreState (reader, layout);
    EXPECT_EQ (reader.getPosition(), 0u);
    return ok;
}

void putUInt32 (std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (std::size_t) i] = (std::uint8_t) (value >> (24 - 8 * i));
}

// Offsets in a framed snapshot (19-byte header, then the payload fields).
constexpr std::size_t payload = 19;
constexpr std::size_t internalBlockSizeAt = payload + 8;
constexpr std::size_t gridOffsetAt = payload + 16;
constexpr std::size_t samplesToSkipAt = payload + 37;
constexpr std::size_t historyAt = payload + 49;

} // namespace

TEST (TruePeakSnapshot, SizesOfAFreshAndOfAMeasuringMeter)
{
    Meter meter ("tph");
    EXPECT_THROW (meter.getStateSnapshotSize(), AlgorithmExceptions::MissingRequiredParameter);
    BinaryData::Stream unused (200, false);
    EXPECT_THROW (meter.saveState (unused), AlgorithmExceptions::MissingRequiredParameter);

    meter.prepare (parameters (100.0f), true);
    EXPECT_EQ (meter.getStateSnapshotSize(), 19u + 65u);
    const auto fresh = save (meter);
    EXPECT_EQ (fresh[payload + 24], 1);         // firstInputPending
    EXPECT_EQ (fresh[payload + 44], 12);        // warm-up samples left
    EXPECT_EQ (fresh[payload + 48], 12);        // delay samples left
    EXPECT_EQ (std::memcmp (fresh.data(), "TpMtrWHs", 8), 0);

    // Latest block and maxima with two records each, overs engaged and empty, no history entries.
    feed (meter, 1, {});
    EXPECT_EQ (meter.getStateSnapshotSize(), 159u);
    EXPECT_EQ (save (meter).size(), 159u);

    // A stream one byte too short refuses the snapshot and keeps its position.
    BinaryData::Stream tooShort (158, false);
    EXPECT_FALSE (meter.saveState (tooShort));
    EXPECT_EQ (tooShort.getPosition(), 0u);
}

TEST (TruePeakSnapshot, RoundTripRestoresValuesAndHistory)
{
    Meter meter ("tph");
    meter.prepare (parameters (-20.0f), true);
    feed (meter, 6, { 1, 2, 4 });
    meter.setRuntimeParameter (Meter::getResetModifiedRangeParameter().getKey(), any (true));
    feed (meter, 6, { 1, 3 }); // measured again: entries rewritten and erased, ranges set
    ASSERT_EQ (indicesOf (meter), (std::vector<int> { 1, 3 }));
    const auto bytes = save (meter);

    Meter restored ("copy");
    ASSERT_TRUE (restore (bytes, restored));
    for (const auto* output : { &Meter::getLatestBlockOutput(), &Meter::getLatestOversOutput(), &Meter::getMaxTruePeakOutput() })
        EXPECT_EQ (restored.getAuxOutputValue (*output), meter.getAuxOutputValue (*output));
    EXPECT_EQ (indicesOf (restored), indicesOf (meter));
    auto entry = restored.getBlockHistory().begin();
    for (const auto& original : meter.getBlockHistory())
        EXPECT_EQ ((entry++)->value, original.value);
    EXPECT_FALSE (restored.getAuxOutputValue (Meter::getModifiedTimeRangeOutput()).hasValue());
    EXPECT_EQ (restored.getBlockHistory().getTimeGrid().getOffset(), meter.getBlockHistory().getTimeGrid().getOffset());
    EXPECT_EQ (restored.getParameters().size(), 5u);

    // The restored meter saves the same bytes, and goes on measuring where the original stood.
    EXPECT_EQ (save (restored), bytes);
    feedRange (restored, 6 * 4800 + 12, 8 * 4800 + 12, { 7 });
    feedRange (meter, 6 * 4800 + 12, 8 * 4800 + 12, { 7 });
    EXPECT_EQ (indicesOf (restored), (std::vector<int> { 1, 3, 7 }));
    EXPECT_EQ (restored.getAuxOutputValue (Meter::getMaxTruePeakOutput()), meter.getAuxOutputValue (Meter::getMaxTruePeakOutput()));

    // Restoring into a prepared meter is a caller's error.
    EXPECT_THROW (restore (bytes, restored), AlgorithmExceptions::CannotPrepare);
}

TEST (TruePeakSnapshot, HistoryEntriesStoredOutOfOrderAreSorted)
{
    Meter meter ("tph");
    meter.prepare (parameters (-20.0f), true);
    feed (meter, 8, { 3, 5, 7 });
    ASSERT_EQ (indicesOf (meter), (std::vector<int> { 3, 5, 7 }));
    auto bytes = save (meter);

    // Each entry is index (4) + size (9) + two records (24): store them as 7, 3, 5.
    const std::size_t first = historyAt + 9;
    putUInt32 (bytes, first, 7);
    putUInt32 (bytes, first + 37, 3);
    putUInt32 (bytes, first + 74, 5);

    Meter restored ("copy");
    ASSERT_TRUE (restore (bytes, restored));
    EXPECT_EQ (indicesOf (restored), (std::vector<int> { 3, 5, 7 }));
}

TEST (TruePeakSnapshot, DamagedOrForeignSnapshotsAreRefused)
{
    Meter meter ("tph");
    meter.prepare (parameters (-20.0f), true);
    feed (meter, 4, { 1, 2 });
    const auto good = save (meter);

    // Every truncation: refused, meter untouched.
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        std::vector<std::uint8_t> bytes (good.begin(), good.begin() + (long) length);
        Meter target ("t");
        EXPECT_FALSE (restore (bytes, target)) << length;
        EXPECT_FALSE (target.isPrepared());
    }

    struct Damage
    {
        const char* what;
        std::function<void (std::vector<std::uint8_t>&)> apply;
    };
    const Damage damages[] = {
        { "another object's id", [] (auto& b) { std::memcpy (b.data(), "LdMtrWHs", 8); } },
        { "entry count beyond the payload", [] (auto& b) { putUInt32 (b, historyAt + 1, 0x7fffffffu); } },
        { "record count beyond the payload", [] (auto& b) { putUInt32 (b, historyAt + 9 + 4 + 5, 0x10000000u); } },
        { "wrong size tag", [] (auto& b) { b[historyAt] = 0x00; } },
        { "internal block size 0", [] (auto& b) { putUInt32 (b, internalBlockSizeAt, 0); } },
        { "internal block size beyond any host", [] (auto& b) { putUInt32 (b, internalBlockSizeAt, 0xfffffff0u); } },
        { "negative samples to skip", [] (auto& b) { putUInt32 (b, samplesToSkipAt, 0xffffffffu); } },
        { "grid offset not a number", [] (auto& b) { std::memset (b.data() + gridOffsetAt, 0xff, 8); } },
        { "record of a channel the layout lacks", [] (auto& b) { putUInt32 (b, historyAt + 9 + 4 + 9, 5); } },
    };
    for (const auto& damage : damages)
    {
        auto bytes = good;
        damage.apply (bytes);
        Meter target ("t");
        EXPECT_FALSE (restore (bytes, target)) << damage.what;
        EXPECT_FALSE (target.isPrepared()) << damage.what;
    }

    // Maxima of two channels do not fit a meter of three.
    Meter three ("t");
    EXPECT_FALSE (restore (good, three, MultiChannelLayout::getGenericLayout (3)));

    // The intact bytes still restore.
    Meter target ("t");
    EXPECT_TRUE (restore (good, target));
}
