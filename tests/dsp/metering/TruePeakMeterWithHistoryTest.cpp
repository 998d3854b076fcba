#include "dsp/metering/TruePeakMeterWithHistory.h"

#include "dsp/framework/Keys.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;

using Meter = TruePeakMeterWithHistory;

constexpr int blockLength = 4800; // 0.1 s at 48 kHz
constexpr int latency = 12;

struct Settings
{
    float sampleRate = 48000.0f;
    unsigned int maxInputBlockSize = 1024;
    unsigned int internalBlockSize = blockLength;
    float threshold = -20.0f;
    int numChannels = 2;
};

ParameterMap parametersFor (const Settings& s)
{
    ParameterMap map;
    Meter::getSampleRateParameter().setValue (map, s.sampleRate);
    Meter::getMaxInputBlockSizeParameter().setValue (map, s.maxInputBlockSize);
    const auto& layout = s.numChannels > 0 ? MultiChannelLayout::getGenericLayout ((unsigned int) s.numChannels) : MultiChannelLayout::Default;
    Meter::getChannelLayoutParameter().setValue (map, ReferenceWrapper<MultiChannelLayout const> (layout));
    Meter::getInternalBlockSizeParameter().setValue (map, s.internalBlockSize);
    Meter::getTruePeakThresholdParameter().setValue (map, s.threshold);
    return map;
}

/** A meter with its signal: feeds the signal in host blocks, announcing each block's time. */
struct Fixture
{
    explicit Fixture (const Settings& s = {}) : settings (s) { meter.prepare (parametersFor (s), true); }

    /** Feeds the samples of time line positions [time, time + count) as host blocks, announcing
        each block's time. Sample i of `signal` lies at position i; positions outside it are silent. */
    void feed (const std::vector<std::vector<float>>& signal, long long time, int count, long long audioShift = 0)
    {
        for (int done = 0; done < count;)
        {
            const int n = std::min ((int) settings.maxInputBlockSize, count - done);
            std::vector<std::vector<float>> block (signal.size(), std::vector<float> ((std::size_t) n, 0.0f));
            std::vector<float*> pointers;
            for (std::size_t c = 0; c < signal.size(); ++c)
            {
                for (int i = 0; i < n; ++i)
                {
                    const long long position = time + done + i + audioShift;
                    if (position >= 0 && position < (long long) signal[c].size())
                        block[c][(std::size_t) i] = signal[c][(std::size_t) position];
                }
                pointers.push_back (block[c].data());
            }
            MultiChannel<Vector<float>> buffer;
            buffer.referTo (MultiChannelLayout::getGenericLayout ((unsigned int) signal.size()), n, pointers.data(), false);
            EXPECT_TRUE (meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (time + done)).isOk());
            NoInputOrOutput_t none;
            meter.processOrThrow (buffer, none);
            done += n;
        }
    }

    /** Feeds blocks [first, first + count) of the grid anchored at 0, starting at -L like the
        measuring unit, so that block i holds the signal of [i N, (i + 1) N). */
    void feedBlocks (const std::vector<std::vector<float>>& signal, int first, int count)
    {
        feed (signal, (long long) first * blockLength - latency, count * blockLength + 2 * latency);
    }

    std::vector<int> historyIndices() const
    {
        std::vector<int> indices;
        for (const auto& entry : meter.getBlockHistory())
            indices.push_back (entry.timeIndex);
        return indices;
    }

    optional<Range<double>> range (const Parameter<optional<Range<double>>>& output)
    {
        return meter.getAuxOutputValue (output);
    }

    Settings settings;
    Meter meter { "tph" };
};

/** Silence with -6 dBFS bursts of 1 kHz in the middle of the given blocks (well away from the
    block edges, so that no block sees another's burst). */
std::vector<std::vector<float>> burstsInBlocks (const std::vector<int>& blocks, int numBlocks, int numChannels = 2)
{
    std::vector<float> signal ((std::size_t) (numBlocks * blockLength), 0.0f);
    const auto tone = orvala::test::sine (48000.0, 2000.0 / 48000.0, 1000.0, -6.0);
    for (int b : blocks)
        for (int i = 0; i < 2000; ++i)
            signal[(std::size_t) (b * blockLength + 1400 + i)] = tone[(std::size_t) i];
    return orvala::test::replicate (signal, (std::size_t) numChannels);
}

Range<double> seconds (double start, double end)
{
    return Range<double> (start, end);
}

} // namespace

TEST (TruePeakMeterWithHistory, FirstBlockAfterTheWarmUp)
{
    // First start time 0: the grid stays at 0, 2 L samples prime the filters, and the first
    // internal block is complete after N + 2 L samples.
    Fixture f;
    const auto signal = burstsInBlocks ({ 0 }, 2);

    f.feed (signal, 0, blockLength + 2 * latency - 1);
    for (const auto* output : { &Meter::getLatestBlockOutput(), &Meter::getLatestOversOutput(), &Meter::getMaxTruePeakOutput() })
        EXPECT_EQ (f.meter.checkAuxOutput (*output).getMessage(), "Not enough input data");
    EXPECT_FALSE (f.range (Meter::getModifiedTimeRangeOutput()).hasValue());
    EXPECT_FALSE (f.range (Meter::getContinuousModifiedTimeRangeOutput()).hasValue());
    EXPECT_EQ (f.meter.getBlockHistory().getTimeGrid().getOffset(), 0.0);

    f.feed (signal, blockLength + 2 * latency - 1, 1);
    const auto latest = f.meter.getAuxOutputValue (Meter::getLatestBlockOutput());
    ASSERT_EQ (latest.size(), 2u);
    EXPECT_EQ (latest[1].channel, 1u);
    EXPECT_NEAR (latest[0].valueInDBTP, -6.0f, 0.1f);
    EXPECT_EQ (f.historyIndices(), std::vector<int> { 0 });
    EXPECT_EQ (f.range (Meter::getModifiedTimeRangeOutput()).value(), seconds (0.0, 0.0));
}

TEST (TruePeakMeterWithHistory, FirstStartTimeAnchorsTheGrid)
{
    Fixture f;
    const auto signal = burstsInBlocks ({ 0 }, 2);
    f.feed (signal, 1000, blockLength + 2 * latency);
    EXPECT_EQ (f.meter.getBlockHistory().getTimeGrid().getOffset(), 1000.0 + latency);
    EXPECT_EQ (f.meter.getBlockHistory().getTimeInSamples (0), 1012.0);
    EXPECT_EQ (f.meter.getBlockHistory().size(), 1u);
    // The next input starts 12 samples into block 1.
    EXPECT_EQ (f.meter.getCurrentLatency (1000 + blockLength + 2 * latency), latency + latency);
}

TEST (TruePeakMeterWithHistory, JumpOffTheGridDropsInputUpToTheNextBoundary)
{
    Fixture f;
    const auto signal = burstsInBlocks ({ 0, 1, 2, 3, 4, 5 }, 6);
    f.feedBlocks (signal, 0, 2);
    ASSERT_EQ (f.historyIndices(), (std::vector<int> { 0, 1 }));
    const auto maxBefore = f.meter.getAuxOutputValue (Meter::getMaxTruePeakOutput());

    // To 2.5 blocks: the input up to the boundary of block 3 (found for time + L) is dropped, 2 L
    // samples prime the filters, then block 3 is measured.
    const long long jump = 2 * blockLength + blockLength / 2;
    const int dropped = blockLength / 2 - latency;
    f.feed (signal, jump, dropped + 2 * latency + blockLength - 1);
    EXPECT_FALSE (f.meter.checkAuxOutput (Meter::getLatestBlockOutput()).isOk()); // cleared by the jump
    EXPECT_EQ (f.historyIndices(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (f.meter.getAuxOutputValue (Meter::getMaxTruePeakOutput()), maxBefore);

    f.feed (signal, jump + dropped + 2 * latency + blockLength - 1, 1);
    EXPECT_EQ (f.historyIndices(), (std::vector<int> { 0, 1, 3 }));
    EXPECT_EQ (f.meter.getCurrentLatency (4 * blockLength + latency), latency + latency);
}

TEST (TruePeakMeterWithHistory, OversAreStrictlyAboveTheThreshold)
{
    const auto signal = burstsInBlocks ({ 0 }, 1);
    float measured = 0.0f;
    {
        Settings loose;
        loose.threshold = 100.0f;
        Fixture f (loose);
        f.feedBlocks (signal, 0, 1);
        measured = f.meter.getAuxOutputValue (Meter::getLatestBlockOutput())[0].valueInDBTP;
        EXPECT_TRUE (f.meter.getAuxOutputValue (Meter::getLatestOversOutput()).empty());
        EXPECT_TRUE (f.historyIndices().empty());
    }

    for (const float threshold : { measured, std::nextafter (measured, -1000.0f) })
    {
        Settings s;
        s.threshold = threshold;
        Fixture f (s);
        f.feedBlocks (signal, 0, 1);
        const auto overs = f.meter.getAuxOutputValue (Meter::getLatestOversOutput());
        if (threshold == measured)
        {
            EXPECT_TRUE (overs.empty());
            EXPECT_TRUE (f.historyIndices().empty());
        }
        else
        {
            ASSERT_EQ (overs.size(), 2u);
            EXPECT_EQ (overs[0].valueInDBTP, measured);
            EXPECT_EQ (f.historyIndices(), std::vector<int> { 0 });
        }
    }
}

TEST (TruePeakMeterWithHistory, ModifiedRangesOfWritesAndErasures)
{
    Fixture f;
    const auto signal = burstsInBlocks ({ 5, 6, 7, 9 }, 11);
    f.feedBlocks (signal, 0, 8);
    EXPECT_EQ (f.range (Meter::getContinuousModifiedTimeRangeOutput()).value(), seconds (0.5, 0.7));
    f.feed (signal, 8 * blockLength + latency, 2 * blockLength); // blocks 8 and 9, no re-alignment
    EXPECT_EQ (f.historyIndices(), (std::vector<int> { 5, 6, 7, 9 }));
    EXPECT_EQ (f.range (Meter::getContinuousModifiedTimeRangeOutput()).value(), seconds (0.9, 0.9));
    EXPECT_EQ (f.range (Meter::getModifiedTimeRangeOutput()).value(), seconds (0.5, 0.9));

    EXPECT_TRUE (f.meter.setRuntimeParameter (Meter::getResetModifiedRangeParameter().getKey(), any (true)).isOk());
    EXPECT_FALSE (f.range (Meter::getModifiedTimeRangeOutput()).hasValue());
    EXPECT_EQ (f.range (Meter::getContinuousModifiedTimeRangeOutput()).value(), seconds (0.9, 0.9));

    // Block 6 measured again, now silent: its entry goes and both ranges take it in.
    f.feedBlocks (burstsInBlocks ({}, 11), 6, 1);
    EXPECT_EQ (f.historyIndices(), (std::vector<int> { 5, 7, 9 }));
    EXPECT_EQ (f.range (Meter::getModifiedTimeRangeOutput()).value(), seconds (0.6, 0.6));
    EXPECT_EQ (f.range (Meter::getContinuousModifiedTimeRangeOutput()).value(), seconds (0.6, 0.6));

    // A single modified block 10 at 48 kHz: [1.0, 1.0] s.
    f.feedBlocks (burstsInBlocks ({ 10 }, 11), 10, 1);
    EXPECT_EQ (f.range (Meter::getContinuousModifiedTimeRangeOutput()).value(), seconds (1.0, 1.0));
}

TEST (TruePeakMeterWithHistory, ResetStartsAFreshMeasurement)
{
    Fixture f;
    f.feedBlocks (burstsInBlocks ({ 0, 1, 2 }, 3), 0, 3);
    ASSERT_EQ (f.historyIndices(), (std::vector<int> { 0, 1, 2 }));

    f.meter.reset();
    EXPECT_EQ (f.meter.checkAuxOutput (Meter::getMaxTruePeakOutput()).getMessage(), "Not enough input data");
    EXPECT_TRUE (f.historyIndices().empty());
    EXPECT_EQ (f.meter.getCurrentLatency (12345), latency);

    // Started again at time 0 (no announcement differs from the expected 0): the first block is
    // block 0 again, not the fourth block of the measurement before.
    f.feed (burstsInBlocks ({ 0 }, 2), 0, blockLength + 2 * latency);
    EXPECT_EQ (f.historyIndices(), std::vector<int> { 0 });
}

TEST (TruePeakMeterWithHistory, InternalBlocksShorterThanTheWarmUp)
{
    Settings s;
    s.internalBlockSize = 10;
    s.maxInputBlockSize = 7;
    Fixture f (s);
    const auto signal = orvala::test::replicate (orvala::test::whiteNoise (200, -1.0, 8), 2);
    f.feed (signal, 0, 200);
    EXPECT_EQ (f.meter.getBlockHistory().size(), (200u - 2 * latency) / 10u);
}

TEST (TruePeakMeterWithHistory, ParametersAndRuntimeKeys)
{
    Meter meter ("tph");
    EXPECT_EQ (meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (0LL)).getMessage(), "is not prepared");

    Settings s;
    s.numChannels = 0;
    const auto refused = meter.canPrepare (parametersFor (s));
    EXPECT_NE (refused.getMessage().find (" is no empty channel layout"), std::string::npos);

    s.numChannels = 2;
    s.maxInputBlockSize = 0x7fffffffu;
    EXPECT_FALSE (meter.canPrepare (parametersFor (s)).isOk());

    Fixture f;
    EXPECT_THROW (f.meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (5)), bad_any_cast);
    EXPECT_FALSE (f.meter.checkAuxOutput ("noSuchOutput", typeid (float)).flag);
    // After the first block, a time whose block index is beyond the int range is refused and the
    // meter stays as it was.
    f.feed (burstsInBlocks ({}, 1), 0, 10);
    EXPECT_THROW (f.meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (1LL << 50)), std::invalid_argument);
    EXPECT_EQ (f.meter.getCurrentLatency (10), latency + 10);
}

TEST (TruePeakMeterWithHistory, FlushMeasuresTheLastSamples)
{
    // A click in the very last sample of the input is measured only once the stream is flushed,
    // wherever the input ends in its internal block: inside, exactly at its end, or within the
    // latency of its end (the click then reaches the block after it).
    for (const int end : { blockLength + 3000, 2 * blockLength, 2 * blockLength - latency / 2, latency / 2 })
    {
        SCOPED_TRACE (end);
        Fixture f;
        auto signal = orvala::test::replicate (std::vector<float> ((std::size_t) end, 0.0f), 2);
        signal[1].back() = 0.5f;
        f.feed (signal, -latency, end + latency);

        const auto peakOfChannel1 = [&f]
        {
            return f.meter.checkAuxOutput (Meter::getMaxTruePeakOutput()).isOk()
                     ? f.meter.getAuxOutputValue (Meter::getMaxTruePeakOutput())[1].valueInDBTP
                     : -std::numeric_limits<float>::infinity();
        };
        EXPECT_LT (peakOfChannel1(), -60.0f);

        f.meter.flush();
        EXPECT_NEAR (peakOfChannel1(), -6.02f, 0.3f);
        EXPECT_EQ (f.historyIndices().back(), (end - 1) / blockLength);

        // Nothing waits any more.
        const auto history = f.historyIndices();
        f.meter.flush();
        EXPECT_EQ (f.historyIndices(), history);
    }

    // A meter that has only primed its filters has nothing to flush.
    Fixture primed;
    primed.feed (orvala::test::replicate (std::vector<float> (10, 0.5f), 2), -latency, latency);
    primed.meter.flush();
    EXPECT_FALSE (primed.meter.checkAuxOutput (Meter::getMaxTruePeakOutput()).isOk());
}

TEST (TruePeakMeterWithHistory, APauseJoinsNoAudioAndLosesNothingAroundIt)
{
    // Audio that goes on while the time line stands still for `paused` samples at `at`: a
    // 240 Hz tone at 0.2, whose two ends would meet with a step, and perhaps a click. Whatever the
    // time line measures is measured as the audio sounded, as a meter that heard all of it does.
    struct Case
    {
        const char* name;
        int at;
        int paused;
        int click; // audio position of a 0.9 click; -1 for none
        bool clickMeasured;
    };
    const int mid = blockLength + 2345;
    const Case cases[] = {
        { "mid-block", mid, 101, -1, false },
        { "at a block boundary", 2 * blockLength + latency, 103, -1, false },
        { "within the look-ahead of a boundary", 2 * blockLength + latency - 5, 99, -1, false },
        { "a click in the last sample before the pause", mid, 101, mid - 1, true },
        { "a click in the first sample after it", mid, 101, mid + 101, true },
        { "a click while paused", mid, 101, mid + 50, false },
    };

    const auto maximumOf = [] (Fixture& f) { return f.meter.getAuxOutputValue (Meter::getMaxTruePeakOutput()); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tone = orvala::test::sine (48000.0, 0.5, 240.0, 20.0 * std::log10 (0.2));
        Fixture heardAll;
        heardAll.feed (orvala::test::replicate (tone, 2), -latency, 4 * blockLength + latency);
        const float toneMaximum = maximumOf (heardAll)[0].valueInDBTP;
        ASSERT_NEAR (toneMaximum, -13.98f, 0.05f);

        if (c.click >= 0)
            tone[(std::size_t) c.click] = 0.9f;
        const auto audio = orvala::test::replicate (tone, 2);
        Fixture clickHeard;
        clickHeard.feed (audio, -latency, 4 * blockLength + latency);
        const float expected = c.clickMeasured ? maximumOf (clickHeard)[0].valueInDBTP : toneMaximum;

        std::vector<float*> pointers;
        const auto view = [&audio, &pointers] (long long from, int count)
        {
            pointers = { const_cast<float*> (audio[0].data() + from), const_cast<float*> (audio[1].data() + from) };
            MultiChannel<Vector<float>> buffer;
            buffer.referTo (MultiChannelLayout::getGenericLayout (2), count, pointers.data(), false);
            return buffer;
        };

        Fixture f;
        f.feed (audio, -latency, c.at + latency);
        f.meter.pauseInput (view (c.at, latency));
        f.meter.resumeInput (view (c.at + c.paused - latency, latency));
        f.feed (audio, c.at, 4 * blockLength - c.at, c.paused);

        for (const auto& peak : maximumOf (f))
            EXPECT_NEAR (peak.valueInDBTP, expected, 0.01f) << "channel " << peak.channel;

        // The grid goes on as if the time line had not stopped: four whole blocks.
        EXPECT_EQ (f.meter.getCurrentLatency (4 * blockLength), heardAll.meter.getCurrentLatency (4 * blockLength));
        EXPECT_EQ (f.meter.getBlockHistory().size(), heardAll.meter.getBlockHistory().size());
    }
}

TEST (TruePeakMeterWithHistory, AJumpAfterAPauseKeepsWhatThePauseMeasured)
{
    Fixture f;
    auto tone = std::vector<float> ((std::size_t) (4 * blockLength), 0.0f);
    tone[(std::size_t) (blockLength + 100)] = 0.9f; // just before the pause, in block 1
    const auto audio = orvala::test::replicate (tone, 2);
    f.feed (audio, -latency, blockLength + 101 + latency);
    MultiChannel<Vector<float>> silence (MultiChannelLayout::getGenericLayout (2), Specification<Vector<float>> (latency));
    f.meter.pauseInput (silence);
    EXPECT_TRUE (f.meter.isInputPaused());
    EXPECT_NEAR (f.meter.getAuxOutputValue (Meter::getMaxTruePeakOutput())[0].valueInDBTP, -0.9f, 0.3f) << "counted at once";

    // The time line goes on elsewhere: the block is kept as it was measured.
    f.feed (audio, 3 * blockLength + 7, blockLength);
    EXPECT_FALSE (f.meter.isInputPaused());
    EXPECT_EQ (f.historyIndices().front(), 1);
    EXPECT_NEAR (f.meter.getAuxOutputValue (Meter::getMaxTruePeakOutput())[0].valueInDBTP, -0.9f, 0.3f);
}
