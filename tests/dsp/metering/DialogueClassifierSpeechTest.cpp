// The real classifier on synthesised speech and on signals without speech, and the
// dialogue-gated loudness of speech.

#include "dsp/framework/CResampleBase.h"
#include "dsp/metering/DialogueClassifier.h"
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "LoudnessMeterTestSupport.h"
#include "SpeechGatedMeterTestSupport.h"
#include "support/Signals.h"
#include "support/SpeechSamples.h"

using tulmar::CResampleBase;
using tulmar::Metering::DialogueClassifier;
using tulmar::Metering::SpeechClassifierBase;

namespace
{

constexpr double classifierRate = 16000.0;
// 64 s at 16 kHz is 1,024,000 samples. The speech test requires at least 60 s, so the cap on the
// speech leaves 4 s of margin above that check.
constexpr size_t seconds = 64;

// Converts a mono signal in one pass. A single converter handles all the blocks in order, so its
// state carries across block borders; a new converter per block would break the continuity there.
std::vector<float> resample (const std::vector<float>& x, double inRate, double outRate)
{
    CResampleBase* converter = nullptr;
    const int block = 4096;
    EXPECT_EQ (CResampleBase::create (&converter, 16, block, 1, 0, true), 0);
    converter->setGain (1.0f);
    std::vector<float> out;
    // Room for one converted block plus 64 spare samples, because the count returned by each call
    // need not equal the exact ratio. From 16 to 48 kHz this is 4096 * 3 + 64 = 12352 samples.
    std::vector<float> buffer ((size_t) (block * outRate / inRate) + 64);
    for (size_t at = 0; at < x.size(); at += block)
    {
        // The last block may be shorter: 10000 input samples go in as 4096, 4096 and 1808.
        const int n = (int) std::min<size_t> (block, x.size() - at);
        const int made = converter->process (x.data() + at, buffer.data(), 1, n, (float) inRate, (float) outRate);
        // Only the first `made` samples belong to this block; the rest of the buffer is stale or
        // still zero.
        out.insert (out.end(), buffer.begin(), buffer.begin() + made);
    }
    CResampleBase::destroy (&converter);
    return out;
}

/** More than a minute of speech at 16 kHz, RMS -26 dBFS, over pink noise at -66 dBFS RMS. */
std::vector<float> speechWithNoiseFloor()
{
    std::vector<float> speech;
    // Voices are appended one after another until 64 s are reached. A voice that gives no
    // recording is skipped, so the result can be short or even empty, and the caller has to check
    // its length.
    for (const char* voice : { "en-gb", "en-us", "en-gb-x-rp" })
    {
        if (speech.size() >= seconds * (size_t) classifierRate)
            break;
        const auto recording = orvala::test::speak (orvala::test::newsText(), voice);
        if (! recording)
            continue;
        const auto converted = resample (recording->samples, recording->sampleRate, classifierRate);
        speech.insert (speech.end(), converted.begin(), converted.end());
    }
    // The min makes this a trim only. A plain resize to 64 s would pad short speech with zeros,
    // which would hide the shortage from the length check and count as silence.
    speech.resize (std::min (speech.size(), seconds * (size_t) classifierRate));
    // Levelled after the trim and before the noise is added, so that -26 dB describes the speech
    // that is kept, with the floor 40 dB below it.
    orvala::test::normaliseRms (speech, -26.0);
    const auto floor = orvala::test::pinkNoise (speech.size(), -66.0, 7);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] += floor[i];
    return speech;
}

/** Percentage of the decisions (after the warm-up) that are speech. */
double speechPercentage (const std::vector<float>& signal, double sampleRate = classifierRate)
{
    // A new classifier for each call keeps one signal's state from affecting the decisions on the
    // next.
    std::unique_ptr<SpeechClassifierBase> classifier (DialogueClassifier::create());
    EXPECT_TRUE (classifier->prepare ((float) sampleRate));
    const int block = (int) classifier->getMaxInputBlockSize();
    int decisions = 0, speech = 0;
    // Only whole blocks are classified; a shorter remainder at the end is dropped.
    for (size_t at = 0; at + (size_t) block <= signal.size(); at += (size_t) block)
    {
        const auto decision = classifier->classify (signal.data() + at, block);
        // Blocks without a decision stay out of both counts, otherwise the warm-up would pull the
        // percentage down.
        if (decision == SpeechClassifierBase::noDecisionYet)
            continue;
        ++decisions;
        speech += decision == SpeechClassifierBase::speech ? 1 : 0;
    }
    // Without this check, a classifier that never decides would return 0 % and pass the test for
    // signals without speech.
    EXPECT_GT (decisions, 100);
    return decisions > 0 ? 100.0 * speech / decisions : 0.0;
}

} // namespace

TEST (DialogueClassifierOnSignals, SpeechIsMostlySpeech)
{
    if (! orvala::test::speechSynthesiserAvailable())
        GTEST_SKIP() << "espeak-ng is not installed: the speech test needs it to synthesise speech";

    const auto speech = speechWithNoiseFloor();
    ASSERT_GE (speech.size(), 60 * (size_t) classifierRate) << "espeak-ng gave too little speech";
    for (const double rate : { 16000.0, 44100.0, 48000.0 })
    {
        // At 44.1 and 48 kHz the engine's own rate converter brings the speech back to 16 kHz.
        const auto signal = rate == classifierRate ? speech : resample (speech, classifierRate, rate);
        const double percentage = speechPercentage (signal, rate);
        std::cout << "speech over a noise floor at " << rate << " Hz: " << percentage << " % of the decisions are speech\n";
        RecordProperty ("speechPercentAt" + std::to_string ((int) rate), std::to_string (percentage));
        EXPECT_GT (percentage, 80.0) << rate;
    }
}

TEST (DialogueClassifierOnSignals, NoiseToneAndSilenceAreMostlyNoSpeech)
{
    const size_t n = seconds * (size_t) classifierRate;
    const auto pink = orvala::test::pinkNoise (n, -26.0, 3);
    const auto tone = orvala::test::sine (classifierRate, (double) seconds, 1000.0, -20.0);
    const std::vector<float> silence (n, 0.0f);
    const std::pair<const char*, const std::vector<float>*> signals[] = {
        { "pink noise", &pink }, { "steady tone", &tone }, { "silence", &silence } };
    for (const auto& [name, signal] : signals)
    {
        const double percentage = speechPercentage (*signal);
        std::cout << name << ": " << percentage << " % of the decisions are speech\n";
        RecordProperty (std::string (name) + " speechPercent", std::to_string (percentage));
        EXPECT_LT (percentage, 20.0) << name;
    }
}

TEST (DialogueClassifierOnSignals, DialogueGatedLoudnessOfSpeechMatchesItsIntegratedLoudness)
{
    if (! orvala::test::speechSynthesiserAvailable())
        GTEST_SKIP() << "espeak-ng is not installed: the speech test needs it to synthesise speech";

    // The speech at 48 kHz, brought to -23 LUFS by its plain integrated loudness (BS.1770 gating).
    const double rate = 48000.0;
    auto speech = resample (speechWithNoiseFloor(), classifierRate, rate);
    // Each call builds its own meter, so the second measurement holds no history from the first.
    auto plainLoudness = [&] (const std::vector<float>& x) {
        tulmar::Metering::LoudnessMeterWithHistory meter ("plain");
        meter.prepare (orvala::test::loudnessParameters (rate, tulmar::SurroundChannelLayout::Mono, orvala::test::momentarySet), true);
        orvala::test::feed (meter, orvala::test::Channels { x }, orvala::test::fixedBlocks (1024));
        return orvala::test::integratedLoudness (meter);
    };
    // The difference in dB becomes a linear factor: speech measured at -29 LUFS needs +6 dB, a
    // gain of about 1.995.
    const float gain = std::pow (10.0f, (-23.0f - plainLoudness (speech)) / 20.0f);
    for (float& s : speech)
        s *= gain;
    // Measured again instead of assumed to be -23, since the absolute gate of BS.1770 does not
    // move with the gain and may now pass different blocks.
    const float plain = plainLoudness (speech);

    tulmar::Metering::SpeechGatedLoudnessMeterWithHistory meter ("dialogue");
    meter.prepare (orvala::test::speechGatedParameters ((float) rate, tulmar::SurroundChannelLayout::Mono, { true },
                                                       DialogueClassifier::create, 1024),
                   true);
    orvala::test::feed (meter, orvala::test::Channels { speech }, 1024);
    const float dialogue = meter.getAuxOutputValue (tulmar::Metering::SpeechGatedLoudnessMeterWithHistory::getIntegratedLoudnessOutput());
    const float content = meter.getAuxOutputValue (tulmar::Metering::SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput());
    std::cout << "speech at " << plain << " LUFS: dialogue-gated " << dialogue << " LUFS, speech content " << content << " %\n";
    RecordProperty ("dialogueGatedMinusIntegrated", std::to_string (dialogue - plain));
    EXPECT_NEAR (dialogue, plain, 0.5f);
    // Matching loudness alone could come from a small part of the signal, so most of it must also
    // have been counted as speech.
    EXPECT_GT (content, 80.0f);
}
