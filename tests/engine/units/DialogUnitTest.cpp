/*
 * Drives the dialogue loudness unit from outside: prepare it with properties, feed it a signal
 * block by block, then read the values it publishes. A loudness or speech value of -120 and a
 * range width of -1 mean that no result exists yet, and the tests rely on that to tell an
 * unmeasured unit from a measured one. Tones cover the case without speech, while synthesised
 * speech covers the delay and the plausible range of results. The session test checks the status
 * codes of saving and restoring.
 */
#include "engine/units/DialogLoudnessMeasuringUnit.h"
#include "UnitTestSupport.h"
#include "support/SpeechSamples.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
// The gate is the one property these tests pass; with an empty set, `init` leaves the unit without
// an instance.
juce::NamedValueSet dialogProperties()
{
    juce::NamedValueSet p;
    p.set (Processing::Keys::absoluteGatingThresholdInLUFS, -70);
    return p;
}

// Compares exactly, because these are assigned constants that float represents exactly, not
// computed results. It holds before `init`, straight after it and again after `reset`.
void expectDefaults (Audio::DialogLoudnessMeasuringUnit& unit)
{
    EXPECT_EQ (unit.dialogueLoudness.get(), -120.0f);
    EXPECT_EQ (unit.speechContent.get(), -120.0f);
    EXPECT_EQ (unit.loudnessRange.get(), tulmar::Range<float> (-120.0f, -120.0f));
    EXPECT_EQ (unit.loudnessRangeWidth.get(), -1.0f);
}

/** Position after which `value` first differs from -120 when `signal` is fed in blocks of
    `blockSize` from time 0; -1 when it never does. */
std::int64_t firstResultPosition (Audio::DialogLoudnessMeasuringUnit& unit, juce::AudioBuffer<float>& signal, int blockSize,
                                  double sampleRate, tulmar::CachedForwardingValue<float>& value)
{
    for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 are fed as 512 and then
        // 488.
        const auto n = std::min (blockSize, signal.getNumSamples() - offset);
        unit.setCurrentTime (offset, sampleRate);
        unit.process ({ &signal, offset, n });
        // Checked once per block, so the answer is rounded up to a block end: a result caused by
        // sample 1000 is reported as 1024.
        if (value.get() != -120.0f)
            return offset + n;
    }
    return -1;
}
} // namespace

TEST (DialogUnit, InitNeedsTheAbsoluteGate)
{
    Audio::DialogLoudnessMeasuringUnit unit;
    expectDefaults (unit);
    unit.init (stereoDescription(), {});
    EXPECT_EQ (unit.getInstance(), nullptr);

    unit.init (stereoDescription(), dialogProperties());
    ASSERT_NE (unit.getInstance(), nullptr);
    expectDefaults (unit);
    EXPECT_TRUE (unit.getFirstResultTime (0).has_value());
}

TEST (DialogUnit, ToneIsNoSpeech)
{
    Audio::DialogLoudnessMeasuringUnit unit;
    unit.init (stereoDescription(), dialogProperties());
    auto tone = toBuffer (replicate (sine (48000.0, 8.0, 1000.0, -23.0), 2));
    feed (unit, tone, 512);
    // Zero is a measured result here, unlike the initial -120, so the tone has to last long enough
    // for the classifier to deliver.
    EXPECT_EQ (unit.speechContent.get(), 0.0f);
    EXPECT_EQ (unit.dialogueLoudness.get(), -120.0f); // nothing passed the speech gate

    unit.reset();
    expectDefaults (unit);
}

/** Speech from espeak-ng, RMS -26 dBFS, at most `seconds` long; skips the test without espeak-ng. */
#define SPEECH_OR_SKIP(recording, seconds)                                                                          \
    if (! speechSynthesiserAvailable())                                                                           \
        GTEST_SKIP() << "espeak-ng is not available";                                                             \
    auto recording = speak (newsText(), "en-gb");                                                                 \
    ASSERT_TRUE (recording.has_value());                                                                          \
    normaliseRms (recording->samples, -26.0);                                                                     \
    recording->samples.resize (std::min<std::size_t> (recording->samples.size(),                                  \
                                                      static_cast<std::size_t> (recording->sampleRate * (seconds))))

TEST (DialogUnit, ResultsAppearWithTheClassifierDelay)
{
    // A macro rather than a function, because skipping and a failed ASSERT return from the
    // function they stand in; inside a helper they would not end the test.
    SPEECH_OR_SKIP (recording, 10);
    const auto rate = recording->sampleRate;

    Audio::DialogLoudnessMeasuringUnit unit;
    unit.init ({ static_cast<float> (rate), 512, { 0, 0 } }, dialogProperties());
    ASSERT_TRUE (unit.getFirstResultTime (0).has_value());
    // The delay is reported as a negative sample count; negated, it can be compared with a
    // position in the signal.
    const auto delay = -unit.getInstance()->getResultDelayInSamples (0);
    const auto classifierBlock = std::llround (unit.getInstance()->getClassifierBlockDurationInS() * rate);
    EXPECT_GT (delay, static_cast<long long> (rate)); // more than a second: the classifier's latency

    // Speech from time 0 reaches the dialogue loudness once the classifier's delay has passed,
    // no earlier and within one classifier block.
    auto speech = toBuffer (replicate (recording->samples, 2));
    const auto appeared = firstResultPosition (unit, speech, 512, rate, unit.dialogueLoudness);
    // Rules out the -1 for "never appeared" before the bounds are checked.
    ASSERT_GT (appeared, 0);
    EXPECT_GE (appeared, delay);
    // The extra 512 covers the rounding up to the end of a fed block.
    EXPECT_LE (appeared, delay + classifierBlock + 512);
}

TEST (DialogUnit, MeasuresSpeech)
{
    SPEECH_OR_SKIP (recording, 40);
    const auto rate = recording->sampleRate;

    Audio::DialogLoudnessMeasuringUnit unit;
    unit.init ({ static_cast<float> (rate), 512, { 0, 0 } }, dialogProperties());
    auto speech = toBuffer (replicate (recording->samples, 2));
    // The rate is passed explicitly because it comes from the recording and has to match the one
    // given to `init`.
    feed (unit, speech, 512, 0, rate);

    EXPECT_GT (unit.speechContent.get(), 50.0f);
    EXPECT_LE (unit.speechContent.get(), 100.0f);
    // Wide limits, since the exact figure depends on the synthesised voice; they still exclude the
    // -120 of a unit without a result.
    EXPECT_GT (unit.dialogueLoudness.get(), -40.0f);
    EXPECT_LT (unit.dialogueLoudness.get(), -10.0f);
    EXPECT_GE (unit.loudnessRangeWidth.get(), 0.0f);
}

TEST (DialogUnit, SaveAndRestoreASession)
{
    Audio::DialogLoudnessMeasuringUnit unit;
    unit.init (stereoDescription(), dialogProperties());
    juce::ValueTree nothing ("unit");
    // Prepared but not yet fed, the unit has nothing to save and answers 1; after the tone the
    // same call answers 0.
    EXPECT_EQ (unit.save (nothing), 1);

    auto tone = toBuffer (replicate (sine (48000.0, 6.0, 1000.0, -23.0), 2));
    feed (unit, tone, 512);
    juce::ValueTree session ("unit");
    ASSERT_EQ (unit.save (session), 0);

    Audio::DialogLoudnessMeasuringUnit copy;
    copy.init (stereoDescription(), dialogProperties());
    ASSERT_EQ (copy.restore (session, juce::dontSendNotification), 0);
    EXPECT_EQ (copy.speechContent.get(), unit.speechContent.get());

    Audio::DialogLoudnessMeasuringUnit at44;
    at44.init (stereoDescription (44100.0f), dialogProperties());
    // A session measured at 48 kHz is refused with 2 by a unit prepared for 44.1 kHz, while a tree
    // without session data gives 1.
    EXPECT_EQ (at44.restore (session, juce::dontSendNotification), 2);
    EXPECT_EQ (at44.restore (juce::ValueTree ("empty"), juce::dontSendNotification), 1);
}
