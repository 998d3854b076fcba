// Feeding a file into a private offline processor: runs of whole blocks, silence after the end, the last
// samples measured, an early stop, and files the engine cannot measure refused before anything is
// fed.

#include "engine/offline/FileFeeder.h"
#include "support/AudioFileWriting.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{
using Audio::FileFeeder;
using orvala::test::ScratchFolder;

// What feedWav() saw. If the feeder refuses the file, the initial values stay: outcome stopped, no
// blocks and a peak of 0.
struct Fed
{
    FileFeeder::Outcome outcome = FileFeeder::Outcome::stopped;
    // One entry per run, not per block of 2048 samples: the feeder reports once after each run.
    std::vector<FileFeeder::Block> blocks;
    float maxTruePeak = 0.0f;
};

/** Writes a 48 kHz WAV of `numSamples` per channel and feeds it, stopping after `stopAfter` runs. */
Fed feedWav (const juce::File& file, int numChannels, int numSamples, double rate = 48000.0, int stopAfter = -1,
             juce::String* refusal = nullptr)
{
    // Every sample is 0.25, that is 20 * log10 (0.25) = -12.04 dBFS, the level that the peak check
    // on the short file expects.
    juce::WavAudioFormat wav;
    orvala::test::writeAudioFile (wav, file, orvala::test::Channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.25f)),
                                  rate, 16);
    juce::String error;
    auto source = Audio::AudioFileSource::open (file, error);
    EXPECT_NE (source, nullptr) << error;

    Fed fed;
    Audio::PluginProcessor processor (true);
    FileFeeder feeder (processor, *source);
    // An empty string means that the file can be measured; otherwise it is the reason for the
    // refusal, and feed() is not called.
    const auto refused = feeder.prepare();
    if (refusal != nullptr)
        *refusal = refused;
    if (refused.isNotEmpty())
        return fed;

    // The stop condition looks at the runs reported so far, so a stopAfter of 3 ends the feed once
    // three are stored. A negative value never stops it.
    fed.outcome = feeder.feed ([&] { return stopAfter >= 0 && (int) fed.blocks.size() >= stopAfter; },
                               [&] (const FileFeeder::Block& block) { fed.blocks.push_back (block); });
    const auto& published = processor.getEngine().getRealtimeParameters();
    fed.maxTruePeak = published.overallMaxTruePeak.value.load();
    // The engine must have left idle exactly when at least one run was fed; a file without samples
    // leaves it idle.
    const auto state = published.measurementState.value.load();
    EXPECT_EQ (state != Audio::RealtimeParameters::idle, ! fed.blocks.empty());
    return fed;
}

TEST (FileFeeder, FeedsRunsOfWholeBlocksPaddedWithSilence)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    // Samples per channel in one full stereo run, at 2048 samples per block.
    const int stereoRun = FileFeeder::blocksPerRun (2) * 2048;
    EXPECT_EQ (FileFeeder::blocksPerRun (2), FileFeeder::maxBlocksPerRun);
    EXPECT_GE (FileFeeder::blocksPerRun (10), 1);
    EXPECT_LT (FileFeeder::blocksPerRun (10), FileFeeder::blocksPerRun (2)) << "many channels: shorter runs";

    const auto short1000 = feedWav (scratch.get().getChildFile ("short.wav"), 2, 1000);
    EXPECT_EQ (short1000.outcome, FileFeeder::Outcome::finished);
    ASSERT_EQ (short1000.blocks.size(), 1u);
    // `end` counts the padding, so 1000 samples end at 2048, while `fileLength` keeps the real
    // length.
    EXPECT_EQ (short1000.blocks[0].end, 2048);
    EXPECT_EQ (short1000.blocks[0].fileLength, 1000);
    // Shorter than one true-peak block: its level (-12 dBFS) is measured all the same.
    EXPECT_NEAR (short1000.maxTruePeak, -12.0f, 1.5f);

    const auto empty = feedWav (scratch.get().getChildFile ("empty.wav"), 2, 0);
    // Nothing to feed still counts as finished, not as stopped.
    EXPECT_EQ (empty.outcome, FileFeeder::Outcome::finished);
    EXPECT_TRUE (empty.blocks.empty());

    // Four blocks and a sample: one run of five blocks, the last one padded.
    const auto five = feedWav (scratch.get().getChildFile ("five.wav"), 6, 4 * 2048 + 1);
    // Rounds up the number of runs needed for five blocks: runs of five or more blocks give 1,
    // runs of two would give (5 + 1) / 2 = 3.
    ASSERT_EQ (five.blocks.size(), (size_t) ((5 + FileFeeder::blocksPerRun (6) - 1) / FileFeeder::blocksPerRun (6)));
    EXPECT_EQ (five.blocks.back().end, 5 * 2048);

    // Whole runs, then the rest: every run but the last is full.
    const auto runs = feedWav (scratch.get().getChildFile ("runs.wav"), 2, 2 * stereoRun + 3 * 2048);
    ASSERT_EQ (runs.blocks.size(), 3u);
    // Ends are positions from the start of the file, not lengths of runs, so they add up from one
    // run to the next.
    EXPECT_EQ (runs.blocks[0].end, stereoRun);
    EXPECT_EQ (runs.blocks[1].end, 2 * stereoRun);
    EXPECT_EQ (runs.blocks[2].end, 2 * stereoRun + 3 * 2048);

    // The file holds five full runs and the feed is stopped after three, so the last end shows
    // that nothing further was fed.
    const auto stopped = feedWav (scratch.get().getChildFile ("long.wav"), 2, 5 * stereoRun, 48000.0, 3);
    EXPECT_EQ (stopped.outcome, FileFeeder::Outcome::stopped);
    ASSERT_EQ (stopped.blocks.size(), 3u);
    EXPECT_EQ (stopped.blocks.back().end, 3 * stereoRun);
}

TEST (FileFeeder, SurroundFilesOfEveryDecoderAreMeasuredOnEveryChannel)
{
    // FLAC and Ogg Vorbis 6.1 and 7.1 are read in WAV order, whose speakers no named layout has.
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::WavAudioFormat wav;

    // The list type is spelled out because the three pointers have different classes, from which
    // no common element type can be deduced.
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &flac, &ogg, &wav })
    {
        for (const int numChannels : { 7, 8 })
        {
            SCOPED_TRACE (format->getFormatName() + " " + juce::String (numChannels));
            const auto file = scratch.get().getChildFile ("surround" + format->getFileExtensions()[0]);
            orvala::test::writeAudioFile (*format, file, orvala::test::Channels ((size_t) numChannels, std::vector<float> (4800, 0.25f)),
                                          48000.0, 16);
            juce::String error;
            auto source = Audio::AudioFileSource::open (file, error);
            ASSERT_NE (source, nullptr) << error;

            Audio::PluginProcessor processor (true);
            FileFeeder feeder (processor, *source);
            EXPECT_EQ (feeder.prepare(), juce::String());
            // One active bit per file channel: a speaker that the engine did not know would show
            // up here as a missing channel.
            EXPECT_EQ (processor.getEngine().getActiveChannels().countNumberOfSetBits(), numChannels);
            // The engine has to take over the layout of the source itself, not a named layout with
            // the same number of channels.
            EXPECT_EQ (processor.getEngine().getIOManager().getInternalLayout(), source->getChannelLayout());
        }
    }
}

TEST (FileFeeder, FilesTheEngineCannotMeasureAreRefused)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    // One rate below the accepted range, one above it, and one channel count that is too high. The
    // expected texts are only beginnings, as the check uses startsWith().
    const struct
    {
        int numChannels;
        double rate;
        const char* expected;
    } cases[] = {
        { 2, 4000.0, "the sample rate of 4000 Hz lies outside 8 to 768 kHz" },
        { 2, 1536000.0, "the sample rate of 1536000 Hz" },
        { 11, 48000.0, "the meter cannot measure 11 channels" },
    };
    for (const auto& c : cases)
    {
        juce::String refusal;
        // The length is ordinary, so the rate or the channel count is the only ground for refusal.
        const auto fed = feedWav (scratch.get().getChildFile ("refused.wav"), c.numChannels, 4800, c.rate, -1, &refusal);
        EXPECT_TRUE (refusal.startsWith (c.expected)) << refusal;
        EXPECT_TRUE (fed.blocks.empty());
    }
}

} // namespace
