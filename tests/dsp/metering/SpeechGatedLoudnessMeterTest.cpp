#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SpeechGatedMeterTestSupport.h"

using namespace tulmar;
using namespace orvala::test;
using tulmar::Metering::SpeechClassifierBase;
using tulmar::Metering::SpeechGatedLoudnessMeterWithHistory;
namespace MK = tulmar::Metering::Keys;

namespace
{

constexpr int L48 = 24576;    // one classifier block at 48 kHz

/** Never decides: every block is gated away. */
struct UndecidedClassifier : LevelClassifier
{
    Class classify (const float*, std::int32_t) override { return noDecisionYet; }
    static SpeechClassifierBase* create() { return new UndecidedClassifier(); }
};

float integratedLoudness (SpeechGatedLoudnessMeterWithHistory& meter)
{
    return meter.getAuxOutputValue (SpeechGatedLoudnessMeterWithHistory::getIntegratedLoudnessOutput());
}

float speechContent (SpeechGatedLoudnessMeterWithHistory& meter)
{
    return meter.getAuxOutputValue (SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput());
}

std::vector<std::pair<int, bool>> historyOf (const SpeechGatedLoudnessMeterWithHistory& meter)
{
    std::vector<std::pair<int, bool>> entries;
    for (const auto& entry : meter.getSpeechHistory())
        entries.emplace_back (entry.timeIndex, entry.value);
    return entries;
}

/** A copy of the Stereo layout: takes the general path (one classifier per channel). */
const SurroundChannelLayout& stereoCopy()
{
    static const SurroundChannelLayout copy (SurroundChannelLayout::Stereo);
    return copy;
}

} // namespace

TEST (SpeechGatedLoudnessMeter, TimeLineAt48kHz)
{
    SpeechGatedLoudnessMeterWithHistory meter ("m");
    meter.prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create, 512), true);

    // b = 3 warm-up blocks and a resampler history of P = 13 samples: the first measured block
    // is grid block 4, which ends at 5 x 24576.
    EXPECT_EQ (meter.getGrid().getBlockLength(), 24576.0);
    EXPECT_EQ (meter.getClassifierBlockDurationInS(), 0.512);
    EXPECT_EQ (meter.getFirstResultTimeInSamples (0), 5ll * L48);
    EXPECT_EQ (meter.getResultDelayInSamples (0), -(3ll * L48 + 13));
    EXPECT_EQ (meter.getSpeechHistory().getNextTimeIndex(), 0);

    const Channels signal { levelSteps (48000.0, 16 * L48, { { 0, -20.0 } }) };
    feed (meter, signal, 512, 0, 0, 5 * L48 - 512);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), 0);
    EXPECT_EQ (speechContent (meter), 0.0f);

    feed (meter, signal, 512, 5 * L48 - 512, 5 * L48 - 512, 5 * L48 + 512);
    EXPECT_EQ (historyOf (meter), (std::vector<std::pair<int, bool>> { { 4, true } }));

    feed (meter, signal, 512, 5 * L48 + 512, 5 * L48 + 512, 15 * L48 + 512);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), 11);
    EXPECT_EQ (meter.getSpeechHistory().begin()->timeIndex, 4);
    EXPECT_EQ (speechContent (meter), 100.0f);
    // A -20 dBFS 1 kHz tone: about -23 LUFS.
    EXPECT_NEAR (integratedLoudness (meter), -23.0f, 0.2f);
}

TEST (SpeechGatedLoudnessMeter, TimeLineAt44100Hz)
{
    SpeechGatedLoudnessMeterWithHistory meter ("m");
    meter.prepare (speechGatedParameters (44100.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create, 441), true);
    EXPECT_NEAR (meter.getGrid().getBlockLength(), 22579.2, 1e-9);
    // Warm-up 3 x 22579.2 + 12 samples of resampler history: grid block 4 is the first measured.
    EXPECT_EQ (meter.getFirstResultTimeInSamples (0), 112896);

    const Channels signal { levelSteps (44100.0, 12 * 22580, { { 0, -20.0 } }) };
    feed (meter, signal, 441);
    EXPECT_EQ (meter.getSpeechHistory().begin()->timeIndex, 4);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), 8);    // blocks 4..11: block 11 ends at 270950.4
    EXPECT_NEAR (integratedLoudness (meter), -23.0f, 0.2f);
}

TEST (SpeechGatedLoudnessMeter, SpeechContentAndRemeasuring)
{
    // Blocks 4..7 speech, 8..13 no speech: 10 measured blocks, 4 of them speech.
    SpeechGatedLoudnessMeterWithHistory meter ("m");
    meter.prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create, 1024), true);
    const Channels signal { levelSteps (48000.0, 15 * L48, { { 0, -20.0 }, { 8 * L48, -30.0 } }) };
    feed (meter, signal, 1024, 0, 0, 14 * L48 + 600);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), 10);
    EXPECT_EQ (meter.getNumSpeechBlocks(), 4);
    EXPECT_EQ (speechContent (meter), 40.0f);

    // A restart at 3 x 24576 - 13 measures blocks 6.. again: the flags are replaced, the counts
    // stay those of distinct blocks.
    const Channels quiet { levelSteps (48000.0, 8 * L48, { { 0, -30.0 } }) };
    feed (meter, quiet, 1024, 3 * L48 - 13, 0, 7 * L48 + 613);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), 10);
    EXPECT_EQ (meter.getNumSpeechBlocks(), 2);
    EXPECT_EQ (speechContent (meter), 20.0f);
    const auto history = historyOf (meter);
    ASSERT_EQ (history.size(), 10u);
    EXPECT_EQ (history[1], std::make_pair (5, true));
    EXPECT_EQ (history[2], std::make_pair (6, false));
}

TEST (SpeechGatedLoudnessMeter, WarmUpBlocksChangeNothing)
{
    SpeechGatedLoudnessMeterWithHistory meter ("m");
    meter.prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create, 1024), true);
    const Channels signal { levelSteps (48000.0, 12 * L48, { { 0, -20.0 } }) };
    feed (meter, signal, 1024, 0, 0, 8 * L48);
    const int measured = meter.getNumMeasuredBlocks();
    const float loudness = integratedLoudness (meter);

    // A jump restarts the meter: the next three blocks are warm-up again.
    feed (meter, signal, 1024, 100 * L48, 0, 4 * L48 + 600);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), measured);
    EXPECT_EQ (integratedLoudness (meter), loudness);
    EXPECT_EQ (meter.getSpeechHistory().getNextTimeIndex(), 104);
}

TEST (SpeechGatedLoudnessMeter, GatingSilencesChannelsWithoutSpeech)
{
    // Channel 0 is speech (-20 dBFS), channel 1 is not (-30 dBFS).
    const Channels signal { levelSteps (48000.0, 14 * L48, { { 0, -20.0 } }),
                            levelSteps (48000.0, 14 * L48, { { 0, -30.0 } }) };
    auto measure = [&] (const SurroundChannelLayout& layout, std::vector<bool> mask, bool disabled,
                        SpeechClassifierBase::Factory factory = LevelClassifier::create) {
        auto parameters = speechGatedParameters (48000.0f, layout, mask, factory, 2048);
        parameters[MK::disableSpeechClassifier] = any (disabled);
        auto meter = std::make_unique<SpeechGatedLoudnessMeterWithHistory> ("m");
        meter->prepare (parameters, true);
        feed (*meter, signal, 2048);
        return meter;
    };

    const auto gated = measure (stereoCopy(), { true, true }, false);
    const auto onlyFirst = measure (stereoCopy(), { true, false }, false);
    const auto ungated = measure (stereoCopy(), { true, true }, true);
    EXPECT_NEAR (integratedLoudness (*gated), integratedLoudness (*onlyFirst), 0.01f);
    EXPECT_NEAR (integratedLoudness (*ungated) - integratedLoudness (*gated), 10.0f * std::log10 (1.1f), 0.02f);
    EXPECT_EQ (speechContent (*gated), 100.0f);

    // Disabled classifier: every block is speech, and the share is refused.
    const auto check = ungated->checkAuxOutput (SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput());
    EXPECT_EQ (check.getMessage(), "Speech classifier is disabled");
    EXPECT_TRUE (ungated->checkAuxOutput (SpeechGatedLoudnessMeterWithHistory::getLoudnessRangeOutput()).isOk());

    // "No decision yet" silences like "no speech".
    const auto undecided = measure (stereoCopy(), { true, true }, false, UndecidedClassifier::create);
    EXPECT_FALSE (undecided->checkAuxOutput (SpeechGatedLoudnessMeterWithHistory::getIntegratedLoudnessOutput()).isOk());
    EXPECT_EQ (speechContent (*undecided), 0.0f);

    // The Stereo layout object: one classifier on the down-mix (here -26 dBFS: no speech) gates
    // both channels together; a copy of the layout classifies each channel.
    const Channels leftOnly { signal[0], std::vector<float> (signal[0].size(), 0.0f) };
    auto stereo = std::make_unique<SpeechGatedLoudnessMeterWithHistory> ("m");
    stereo->prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Stereo, {}, LevelClassifier::create, 2048), true);
    feed (*stereo, leftOnly, 2048);
    EXPECT_EQ (speechContent (*stereo), 0.0f);
    auto copy = std::make_unique<SpeechGatedLoudnessMeterWithHistory> ("m");
    copy->prepare (speechGatedParameters (48000.0f, stereoCopy(), { true, true }, LevelClassifier::create, 2048), true);
    feed (*copy, leftOnly, 2048);
    EXPECT_EQ (speechContent (*copy), 100.0f);
}

TEST (SpeechGatedLoudnessMeter, MaskSelectsSpeechChannels)
{
    // Mask 1, 0, 1 over L C R: only L and R are measured.
    SpeechGatedLoudnessMeterWithHistory meter ("m");
    meter.prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::LCR, { true, false, true }, LevelClassifier::create, 2048), true);
    const auto tone = levelSteps (48000.0, 10 * L48, { { 0, -20.0 } });
    const std::vector<float> zeros (tone.size(), 0.0f);
    feed (meter, Channels { zeros, tone, zeros }, 2048);
    EXPECT_EQ (meter.getNumMeasuredBlocks(), 5);
    EXPECT_EQ (speechContent (meter), 0.0f);
}

TEST (SpeechGatedLoudnessMeter, StartTimeOfFirstBlockMovesTheGrid)
{
    SpeechGatedLoudnessMeterWithHistory meter ("m");
    meter.prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create, 1024), true);
    EXPECT_TRUE (meter.setRuntimeParameter (MK::startTimeOfFirstBlockInSamples, any (1000ll)).isOk());
    EXPECT_EQ (meter.getFirstResultTimeInSamples (0), 1000 + 4ll * L48);

    const Channels signal { levelSteps (48000.0, 8 * L48, { { 0, -20.0 } }) };
    feed (meter, signal, 1024);
    EXPECT_EQ (meter.getSpeechHistory().begin()->timeIndex, 3);
    EXPECT_FALSE (meter.setRuntimeParameter (MK::startTimeOfFirstBlockInSamples, any (0ll)).isOk());
    EXPECT_FALSE (meter.setRuntimeParameter ("unknownKey", any (0ll)).isOk());
    EXPECT_THROW (meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (5)), bad_any_cast);
}

TEST (SpeechGatedLoudnessMeter, PreparationAndProcessingErrors)
{
    SpeechGatedLoudnessMeterWithHistory meter ("m");

    // A mask shorter than the layout and a missing factory are refused by the dry run.
    EXPECT_FALSE (meter.canPrepare (speechGatedParameters (48000.0f, SurroundChannelLayout::LCR, { true, true },
                                                           LevelClassifier::create)).isOk());
    auto noFactory = speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create);
    noFactory.erase (MK::classifierFactory);
    EXPECT_NE (meter.canPrepare (noFactory).getMessage().find ("Missing required parameter"), std::string::npos);
    EXPECT_FALSE (meter.canPrepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { false },
                                                           LevelClassifier::create)).isOk());

    // A positive gate passes the dry run and is refused by the loudness meter; afterwards the
    // meter can still be prepared.
    EXPECT_THROW (meter.prepare (speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true },
                                                        LevelClassifier::create, 512, 1.0f), true),
                  AlgorithmExceptions::CannotPrepare);
    EXPECT_FALSE (meter.isPrepared());
    const auto parameters = speechGatedParameters (48000.0f, SurroundChannelLayout::Mono, { true }, LevelClassifier::create, 512);
    meter.prepare (parameters, true);
    EXPECT_TRUE (meter.isPrepared());
    EXPECT_THROW (meter.prepare (parameters, true), AlgorithmExceptions::CannotPrepare);

    // Blocks longer than maxInputBlockSize or of another layout are refused.
    MultiChannel<Vector<float>> tooLong (SurroundChannelLayout::Mono, Specification<Vector<float>> (513));
    MultiChannel<Vector<float>> stereo (SurroundChannelLayout::Stereo, Specification<Vector<float>> (512));
    NoInputOrOutput_t none;
    EXPECT_THROW (meter.processOrThrow (tooLong, none), AlgorithmExceptions::CannotProcess);
    EXPECT_THROW (meter.processOrThrow (stereo, none), AlgorithmExceptions::CannotProcess);

    // Unprepared and prepared again with another layout.
    meter.unprepare();
    meter.prepare (speechGatedParameters (44100.0f, SurroundChannelLayout::Stereo, {}, LevelClassifier::create, 512), true);
    EXPECT_TRUE (meter.process (stereo, none).isOk());
}

