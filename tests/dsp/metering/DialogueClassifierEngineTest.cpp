/*
 * Exercises a speech classifier that lives in one block of memory supplied by the caller. The
 * block is sized, initialised for a sample rate and fed samples; the engine brings them to 16 kHz
 * in hops of 1024 and returns a decision code from each call. Between calls the tests read, and in
 * places preset, the engine's record at the start of that block, which exposes the hop counter,
 * score ring, converter and current hop. The last test looks at the converter filters on their
 * own.
 */
#include "dsp/metering/DialogueClassifierEngine.h"
#include "dsp/metering/DialogueClassifierRateFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/Signals.h"

using namespace tulmar::Metering;
namespace Features = tulmar::Metering::DialogueClassifierFeatures;

namespace
{

/** One engine in its own (8-byte aligned) memory block. */
class Engine
{
public:
    // Rounds the byte count up to whole 8-byte words: 313196 bytes become 39150 words, or 313200
    // bytes. The rounded size is what init is told.
    Engine (std::int32_t sampleRate, std::uint32_t maxBlock)
        : memory ((dialogueClassifierGetMemorySize (sampleRate, maxBlock) + 7) / 8),
          maxBlockSize (maxBlock)
    {
        EXPECT_EQ (dialogueClassifierInit (memory.data(), memory.size() * 8, sampleRate, maxBlock), 0);
    }

    std::int32_t process (const float* x, std::uint32_t n) { return dialogueClassifierProcess (memory.data(), x, n); }

    /** Feeds a whole signal in maximum blocks; returns the decision after each call. */
    std::vector<std::int32_t> feed (const std::vector<float>& x)
    {
        std::vector<std::int32_t> decisions;
        for (std::size_t i = 0; i < x.size(); i += maxBlockSize)
            decisions.push_back (process (x.data() + i, (std::uint32_t) std::min<std::size_t> (maxBlockSize, x.size() - i)));
        return decisions;
    }

    // Views the start of the block as the engine's record, so a write through it changes the live
    // engine.
    DialogueClassifierEngine& record() { return *reinterpret_cast<DialogueClassifierEngine*> (memory.data()); }
    std::vector<std::uint64_t>& bytes() { return memory; }

private:
    std::vector<std::uint64_t> memory;
    std::uint32_t maxBlockSize;
};

std::uint32_t fifoAvailable (const DialogueInputFifo& f)
{
    // When the write index has wrapped round behind the read index the difference is negative:
    // capacity 100, write 10 and read 90 give -80 + 100 = 20. Equal indices count as empty.
    const std::int32_t a = f.write - f.read;
    return (std::uint32_t) (a < 0 ? a + (std::int32_t) f.capacity : a);
}

/** Feeds one sample at a time and returns how many samples each of the first `hops` hops took. */
std::vector<int> samplesPerHop (std::int32_t sampleRate, int hops)
{
    Engine engine (sampleRate, 4096);
    const auto x = orvala::test::sine (sampleRate, 1.0, 440.0, -20.0);
    std::vector<int> taken;
    int since = 0;
    std::size_t i = 0;
    while ((int) taken.size() < hops)
    {
        const std::int32_t before = engine.record().hopCounter;
        engine.process (&x[i++], 1);
        ++since;
        // Tests for a change, not an increase, because the counter falls back to 0 when a decision
        // is made.
        if (engine.record().hopCounter != before)
        {
            taken.push_back (since);
            since = 0;
        }
    }
    return taken;
}

} // namespace

TEST (DialogueClassifierEngine, MemorySizeFollowsTheRateTable)
{
    // The block sizes are 8192 samples at 16 kHz carried over to each rate, for example 8192 *
    // 44100 / 16000 = 22579.2, cut to 22579.
    EXPECT_EQ (dialogueClassifierGetMemorySize (16000, 8192), 132336u);
    EXPECT_EQ (dialogueClassifierGetMemorySize (32000, 16384), 235756u);
    EXPECT_EQ (dialogueClassifierGetMemorySize (44100, 22579), 313196u);
    EXPECT_EQ (dialogueClassifierGetMemorySize (48000, 24576), 338156u);
    // A rate without converter: the fixed parts and three block-sized buffers.
    EXPECT_EQ (dialogueClassifierGetMemorySize (22050, 1000), 29868u + 12000u);
}

TEST (DialogueClassifierEngine, InitRefusesUnsupportedRatesWithoutTouchingMemory)
{
    for (const std::int32_t rate : { 0, 8000, 22050, 96000, -16000 })
    {
        std::vector<unsigned char> memory (dialogueClassifierGetMemorySize (rate, 512), 0xAB);
        EXPECT_EQ (dialogueClassifierInit (memory.data(), memory.size(), rate, 512), dialogueClassifierUnsupportedRate)
            << rate;
        for (unsigned char b : memory)
            ASSERT_EQ (b, 0xAB);
    }
}

TEST (DialogueClassifierEngine, FirstDecisionAfter32HopsThenOneEvery8)
{
    Engine engine (16000, 8192);
    // Eight calls of 8192 samples are 8 hops each. Three calls make 24 hops, still short of 32;
    // the fourth reaches 32, and from there each call ends exactly on a decision, which leaves the
    // counter at 0.
    const auto x = orvala::test::pinkNoise (8192 * 8, -30.0);
    const auto decisions = engine.feed (x);
    ASSERT_EQ (decisions.size(), 8u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (decisions[(size_t) i], dialogueClassifierNoDecisionYet) << i;
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_NE (decisions[(size_t) i], dialogueClassifierNoDecisionYet) << i;
        EXPECT_EQ (engine.record().hopCounter, 0);
    }

    // Blocks of 1000: the first decision comes in the call that brings sample 32768.
    Engine small (16000, 1000);
    const auto smallDecisions = small.feed (x);
    for (std::size_t call = 0; call < 32; ++call)
        EXPECT_EQ (smallDecisions[call], dialogueClassifierNoDecisionYet) << call;
    EXPECT_NE (smallDecisions[32], dialogueClassifierNoDecisionYet);
}

TEST (DialogueClassifierEngine, EmptyCallChangesNothing)
{
    Engine engine (48000, 4800);
    // One second is 15 hops of 3072 samples and 1920 more, so the engine stands in the middle of a
    // hop with samples waiting when the empty call comes.
    engine.feed (orvala::test::whiteNoise (48000, -20.0));
    const auto before = engine.bytes();
    const std::int32_t latest = engine.record().latestDecision;
    EXPECT_EQ (engine.process (nullptr, 0), latest);
    EXPECT_EQ (engine.bytes(), before);
}

TEST (DialogueClassifierEngine, SilenceGivesZeroFeaturesAndNoSpeech)
{
    for (const float level : { 0.0f, 0.9f / 32768.0f })
    {
        Engine engine (16000, 8192);
        const std::vector<float> quiet (8192 * 6, level);
        const auto decisions = engine.feed (quiet);
        for (std::size_t i = 3; i < decisions.size(); ++i)
            EXPECT_EQ (decisions[i], dialogueClassifierNoSpeech);
        for (int f = 0; f < Features::numFeatures; ++f)
            EXPECT_EQ (engine.record().features[f], 0.0f) << f;
        EXPECT_NEAR (engine.record().decisions->scores[0], -0.8785f, 1e-4f);
    }
}

TEST (DialogueClassifierEngine, DecisionFollowsTheSumOfTheLastFourScores)
{
    // Silence scores about -0.8785. After three strongly positive scores it does not flip the
    // decision; a sum of exactly 0 counts as speech.
    Engine silentScore (16000, 8192);
    silentScore.feed (std::vector<float> (32768, 0.0f));
    const float score = silentScore.record().decisions->scores[0];

    Engine engine (16000, 8192);
    // The ring is preset before the first hop. The single decision in 32768 samples writes slot 0
    // and leaves the other three alone, so the sum is 3 - 0.8785 = 2.1215.
    auto& ring = *engine.record().decisions;
    ring.scores[1] = ring.scores[2] = ring.scores[3] = 1.0f;
    EXPECT_EQ (engine.feed (std::vector<float> (32768, 0.0f)).back(), dialogueClassifierSpeech);

    Engine balanced (16000, 8192);
    // The preset cancels the coming score exactly, with slots 2 and 3 still at zero, to hit the
    // boundary itself. The next engine lands 0.001 below it.
    balanced.record().decisions->scores[1] = -score;
    EXPECT_EQ (balanced.feed (std::vector<float> (32768, 0.0f)).back(), dialogueClassifierSpeech);

    Engine justNegative (16000, 8192);
    justNegative.record().decisions->scores[1] = -score - 1e-3f;
    EXPECT_EQ (justNegative.feed (std::vector<float> (32768, 0.0f)).back(), dialogueClassifierNoSpeech);
}

TEST (DialogueClassifierEngine, HopsTakeTheirInputSampleCounts)
{
    // A hop needs 1024 * 44100 / 16000 = 2822.4 input samples, so the counts vary between 2822 and
    // 2823. The other rates are whole multiples of 16 kHz and take the same number each time.
    EXPECT_EQ (samplesPerHop (44100, 5), (std::vector<int> { 2823, 2823, 2822, 2823, 2822 }));
    EXPECT_EQ (samplesPerHop (48000, 4), (std::vector<int> { 3072, 3072, 3072, 3072 }));
    EXPECT_EQ (samplesPerHop (32000, 3), (std::vector<int> { 2048, 2048, 2048 }));
    EXPECT_EQ (samplesPerHop (16000, 3), (std::vector<int> { 1024, 1024, 1024 }));

    // After the five 44100 Hz hops one sample waits as the pending sample.
    Engine engine (44100, 22579);
    const auto x = orvala::test::sine (44100, 1.0, 440.0, -20.0);
    engine.process (x.data(), 14113);
    EXPECT_EQ (engine.record().hopCounter, -24 + 5);
    EXPECT_EQ (engine.record().converter->pending, 1);
    // Index 14112 is the last sample fed. It waits already scaled to 16-bit steps.
    EXPECT_EQ (engine.record().converter->pendingSample, x[14112] * 32768.0f);
    EXPECT_EQ (fifoAvailable (*engine.record().fifo), 0u);
}

TEST (DialogueClassifierEngine, RateConverterPassesSpeechBandAndRejectsAliases)
{
    // A 1 kHz tone comes out at 16 kHz with the passband gain 0.99; a 9 kHz tone, which would
    // alias to 7 kHz, is attenuated by more than 85 dB.
    struct Case
    {
        std::int32_t rate;
        double frequency;
        double expectedGain;
        double tolerance;
    };
    const Case cases[] = {
        { 32000, 1000.0, 0.99, 0.001 }, { 44100, 1000.0, 0.99, 0.001 }, { 48000, 1000.0, 0.99, 0.001 },
        { 32000, 9000.0, 0.0, 6e-5 },   { 44100, 9000.0, 0.0, 6e-5 },   { 48000, 9000.0, 0.0, 6e-5 },
    };
    for (const auto& c : cases)
    {
        Engine engine (c.rate, 4096);
        const auto x = orvala::test::sine (c.rate, 1.0, c.frequency, 0.0);
        engine.feed (x);
        // Holds the latest hop after a whole second of tone, well past the start of the signal, in
        // 16-bit steps; hence the division by 32768 below.
        const float* hop = engine.record().hop16k;
        float peak = 0.0f;
        for (int i = 0; i < 1024; ++i)
            peak = std::max (peak, std::fabs (hop[i]));
        EXPECT_NEAR (peak / 32768.0, c.expectedGain, c.tolerance) << c.rate << " Hz, tone " << c.frequency;
    }
}

TEST (DialogueClassifierEngine, RateFiltersHaveTheirDesignedShape)
{
    // Symmetric, passband gain 0.99 per phase, and the centre and first coefficients of the
    // design (cut-offs 7.17, 7.40 and 7.45 kHz, Kaiser window).
    namespace Filters = tulmar::Metering::DialogueClassifierRateFilters;
    struct Case
    {
        const float* taps;
        std::size_t count;
        double gain, centre, first;
    };
    // The gain of 158.4 is 160 * 0.99: the 44100 Hz filter serves 160 phases, since 16000 / 44100
    // = 160 / 441, and its taps are summed over all of them.
    const Case cases[] = {
        { Filters::rate32000.data(), Filters::rate32000.size(), 0.99, 0.44375825, 5.456502e-06 },
        { Filters::rate44100.data(), Filters::rate44100.size(), 158.4, 0.33220336, -4.544679e-06 },
        { Filters::rate48000.data(), Filters::rate48000.size(), 0.99, 0.30722588, -2.6634957e-06 },
    };
    for (const auto& c : cases)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < c.count; ++i)
        {
            sum += c.taps[i];
            ASSERT_EQ (c.taps[i], c.taps[c.count - 1 - i]) << i;
        }
        EXPECT_NEAR (sum, c.gain, c.gain * 2e-4);
        EXPECT_NEAR (c.taps[c.count / 2], c.centre, 1e-7);
        // The outermost taps are only millionths in size, so the tolerance is relative; the fixed
        // 1e-7 used for the centre would be far too loose.
        EXPECT_NEAR (c.taps[0], c.first, std::fabs (c.first) * 1e-4);
    }
}
