// Runs the file-measuring benchmark program on short generated files and checks its JSON, its
// warnings and its refusals.

#include "support/AudioFileWriting.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/SpeechSamples.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test writes short audio files into a scratch folder, starts the benchmark program as a
// child process and judges it by its exit code, the JSON on its standard output and the text on
// its standard error. Every run goes through runProgram; measure adds the demand that the run
// succeeds and parses the JSON, and perChannelPeaks takes one array out of that. The two streams
// are collected apart because a refusal must leave standard output empty. The tests share no
// state, and their signal levels are simple enough to work out the expected loudness and peaks by
// hand.
extern char** environ;

using namespace orvala::test;

namespace
{
/** Writes `channels` as a 24-bit WAV file. */
void writeWav (const juce::File& file, const Channels& channels, double sampleRate = 48000.0)
{
    // 24 bits make 3 bytes a sample, so a mono second at 48 kHz takes 144000 bytes; the test that
    // cuts a file short counts on this.
    juce::WavAudioFormat wav;
    writeAudioFile (wav, file, channels, sampleRate, 24);
}

struct ProgramRun
{
    // Stays -1 when the pipes or the process could not be made, or when the program was ended by a
    // signal; a real exit code is 0 to 255.
    int exitCode = -1;
    juce::String output; ///< standard output
    juce::String errors; ///< standard error
    // Wall-clock time from just before the start until the program has been waited for.
    double seconds = 0.0;
};

/** Runs the program with `arguments`, collecting its standard output and error apart. */
ProgramRun runProgram (const juce::StringArray& arguments)
{
    std::vector<std::string> words { ORVALA_MEASURE_FILE_PROGRAM };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    // These pointers lead into the strings of `words`, so that vector must be complete by now and
    // stay unchanged until the spawn: a further push_back could move the strings and leave the
    // pointers dangling.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    // The null pointer is how posix_spawn finds the end of the arguments.
    argv.push_back (nullptr);

    // In each pair, index 0 is the end to read from and index 1 the end to write to.
    int out[2], err[2];
    ProgramRun run;
    if (::pipe (out) != 0 || ::pipe (err) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child gets the write ends as its descriptors 1 and 2, and drops the read ends, which
    // belong to this side.
    posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, err[1], 2);
    posix_spawn_file_actions_addclose (&actions, out[0]);
    posix_spawn_file_actions_addclose (&actions, err[0]);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    // Once the child runs, this side closes its own copies of the write ends. If one stayed open
    // here, read would not report the end of that stream after the child has gone, and the loop
    // below would sit until its timeout.
    posix_spawn_file_actions_destroy (&actions);
    ::close (out[1]);
    ::close (err[1]);

    // Index 0 is standard output and index 1 standard error, here and in `fds`.
    std::string texts[2];
    pollfd fds[2] { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    // Both pipes are watched at once: reading one to its end first could leave the child blocked
    // on the other, once that pipe is full. `open` counts the streams that have not ended; it
    // starts at 0 if nothing was started.
    for (int open = started ? 2 : 0; open > 0;)
    {
        // The 60 s count anew with each call, so they limit how long both streams may be silent,
        // not how long the program may run.
        if (::poll (fds, 2, 60000) <= 0)
            break;
        for (int i = 0; i < 2; ++i)
        {
            // Testing for any event, not just POLLIN, lets a bare hang-up through to read, which
            // then returns 0 and ends the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const auto n = ::read (fds[i].fd, buffer, sizeof (buffer));
            if (n > 0)
                texts[i].append (buffer, (size_t) n);
            else
            {
                // poll ignores entries with a negative descriptor. The descriptor itself is still
                // held in `out` or `err` and is closed after the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ::close (out[0]);
    ::close (err[0]);

    int status = 0;
    // Only a normal exit has a code to report; the wait also collects the ended child.
    if (started && ::waitpid (pid, &status, 0) == pid && WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    // JUCE decodes a std::string as UTF-8, which the test with non-ASCII file names needs.
    run.output = texts[0];
    run.errors = texts[1];
    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return run;
}

/** The program's JSON for `file`, which it must measure. */
juce::var measure (const juce::File& file, ProgramRun* run = nullptr, const juce::StringArray& more = {})
{
    juce::StringArray arguments { file.getFullPathName() };
    arguments.addArray (more);
    auto result = runProgram (arguments);
    // An ASSERT cannot be used in a function that returns a value, so after a failed run the test
    // goes on, usually with a void result whose fields are void too.
    EXPECT_EQ (result.exitCode, 0) << result.errors;
    if (run != nullptr)
        *run = result;
    return juce::JSON::parse (result.output);
}

/** The per-channel true peaks of a measurement (void for a channel without one). */
std::vector<juce::var> perChannelPeaks (const juce::var& json)
{
    std::vector<juce::var> peaks;
    // getArray gives null for a missing or differently typed field; the result is then empty,
    // which the caller's check of the count catches.
    if (const auto* array = json["truePeakPerChannelDBTP"].getArray())
        for (const auto& v : *array)
            peaks.push_back (v);
    return peaks;
}

} // namespace

// The expected loudness follows from the levels: a sine's mean square lies 3 dB below its peak, so
// the channels count as about -26 and -32 LUFS, and their powers add up to 0.00251 + 0.00063 =
// 0.00314, which is -25.0.
TEST (MeasureFileProgram, PrintsTheMeasurementAsOneLineOfJson)
{
    orvala::test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("tone.wav");
    // 20 s of 1 kHz: -23 dBFS left, -29 dBFS right: -25.0 LUFS, true peaks -23 and -29 dBTP.
    writeWav (file, { sine (48000.0, 20.0, 1000.0, -23.0), sine (48000.0, 20.0, 1000.0, -29.0) });

    const auto run = runProgram ({ file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errors;
    // trim removes the closing newline, so a line break within the object would make the count 2.
    ASSERT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;

    const auto json = juce::JSON::parse (run.output);
    ASSERT_TRUE (json.isObject()) << run.output;

    const char* const keys[] = { "file", "sampleRate", "channels", "seconds", "integratedLUFS", "loudnessRangeLU",
                                 "maxMomentaryLUFS", "maxShortTermLUFS", "maxTruePeakDBTP", "truePeakPerChannelDBTP",
                                 "dialogIntegratedLUFS", "dialogLoudnessRangeLU", "speechPercent", "compliant",
                                 "timeLimitReached", "nonFiniteSamples", "samplesBeyondRange", "warnings", "wallSeconds",
                                 "realtimeFactor" };

    for (const auto* key : keys)
        EXPECT_TRUE (json.hasProperty (key)) << key;

    // Together with the loop above this makes the list exact: a field that is added, dropped or
    // renamed in the program has to be changed here as well.
    EXPECT_EQ (json.getDynamicObject()->getProperties().size(), (int) std::size (keys));
    EXPECT_EQ (json["file"].toString(), file.getFullPathName());
    EXPECT_EQ ((double) json["sampleRate"], 48000.0);
    EXPECT_EQ ((int) json["channels"], 2);
    EXPECT_NEAR ((double) json["seconds"], 20.0, 1e-9);
    EXPECT_NEAR ((double) json["integratedLUFS"], -25.0, 0.1);
    EXPECT_NEAR ((double) json["loudnessRangeLU"], 0.0, 0.1);
    EXPECT_NEAR ((double) json["maxMomentaryLUFS"], -25.0, 0.1);
    EXPECT_NEAR ((double) json["maxShortTermLUFS"], -25.0, 0.1);
    EXPECT_NEAR ((double) json["maxTruePeakDBTP"], -23.0, 0.1);

    const auto* perChannel = json["truePeakPerChannelDBTP"].getArray();
    ASSERT_NE (perChannel, nullptr);
    ASSERT_EQ (perChannel->size(), 2);
    EXPECT_NEAR ((double) (*perChannel)[0], -23.0, 0.1);
    EXPECT_NEAR ((double) (*perChannel)[1], -29.0, 0.1);

    // A tone holds no speech: no dialogue-gated values.
    EXPECT_TRUE (json["dialogIntegratedLUFS"].isVoid()) << run.output;
    EXPECT_TRUE (json["dialogLoudnessRangeLU"].isVoid()) << run.output;
    // Either no figure or a small one will do, so a few stretches wrongly taken for speech do not
    // fail the test.
    EXPECT_TRUE (json["speechPercent"].isVoid() || (double) json["speechPercent"] < 5.0) << run.output;

    EXPECT_FALSE ((bool) json["timeLimitReached"]);
    EXPECT_EQ ((int) json["nonFiniteSamples"], 0);
    EXPECT_EQ ((int) json["samplesBeyondRange"], 0);
    ASSERT_TRUE (json["warnings"].isArray());
    EXPECT_EQ (json["warnings"].size(), 0);
    EXPECT_TRUE (run.errors.isEmpty() || ! run.errors.contains ("warning")) << run.errors;
    EXPECT_TRUE (json["compliant"].isBool());
    // No profile is named in this run, so the default applies, whose band is -24 to -22 LUFS.
    EXPECT_FALSE ((bool) json["compliant"]) << "-25 LUFS is outside -23 +/- 1";
    EXPECT_GT ((double) json["wallSeconds"], 0.0);
    EXPECT_GT ((double) json["realtimeFactor"], 1.0);

    // Against a profile whose band holds -25 LUFS (-24 +/- 2) and whose limit holds the peak.
    const auto atsc = juce::JSON::parse (runProgram ({ file.getFullPathName(), "--profile", "ATSC A-85 ('13)" }).output);
    EXPECT_TRUE ((bool) atsc["compliant"]);
}

// Exit code 2 stands for a command line that makes no sense, 1 for a file that cannot be measured.
// In both cases standard error gives the reason and standard output stays empty.
TEST (MeasureFileProgram, RefusesWhatItCannotMeasure)
{
    orvala::test::ScratchFolder scratch;
    // The name ends in .wav although the content is text, so the refusal has to come from the
    // content.
    const auto notAudio = scratch.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not audio");
    const auto tone = scratch.folder.getChildFile ("tone.wav");
    writeWav (tone, { sine (48000.0, 1.0, 1000.0, -23.0) });
    const auto twelve = scratch.folder.getChildFile ("twelve.wav");
    writeWav (twelve, Channels (12, sine (48000.0, 0.5, 1000.0, -23.0)));
    const auto pipe = scratch.folder.getChildFile ("pipe.wav");
    // An ordinary open for reading waits on a named pipe until somebody opens it for writing,
    // which nobody does here.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        // Only a part of the text on standard error, matched with its case.
        const char* message;
    };

    for (const auto& c : { Case { {}, 2, "usage" },
                           Case { { scratch.folder.getChildFile ("missing.wav").getFullPathName() }, 1, "no such file" },
                           Case { { scratch.folder.getFullPathName() }, 1, "is a folder" },
                           Case { { pipe.getFullPathName() }, 1, "is a named pipe" },
                           Case { { notAudio.getFullPathName() }, 1, "not an audio file" },
                           Case { { twelve.getFullPathName() }, 1, "cannot measure 12 channels" },
                           Case { { tone.getFullPathName(), "--profile", "No Such Profile" }, 2, "unknown profile" },
                           Case { { tone.getFullPathName(), "--profile", "" }, 2, "profile name is empty" } })
    {
        const auto run = runProgram (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.isEmpty()) << run.output;
        EXPECT_TRUE (run.errors.contains (c.message)) << run.errors;
        EXPECT_LT (run.seconds, 30.0) << "nothing waits on a pipe without a writer";
    }
}

TEST (MeasureFileProgram, MeasuresWhatTheFileHoldsAndSaysWhenTheHeaderAnnouncedMore)
{
    orvala::test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("cut.wav");
    // 20 s of a steady tone announced, the file cut after 10 s: the missing half is not
    // measured as silence (which gave a loudness range of several LU).
    writeWav (file, { sine (48000.0, 20.0, 1000.0, -23.0) });
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Takes 48000 samples of 3 bytes for 10 s, 1440000 bytes, off the end. The header is left
    // alone and still announces 20 s.
    bytes.setSize (bytes.getSize() - 48000 * 3 * 10);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    ProgramRun run;
    const auto json = measure (file, &run);
    EXPECT_NEAR ((double) json["seconds"], 10.0, 0.01);
    EXPECT_NEAR ((double) json["loudnessRangeLU"], 0.0, 0.1);
    // One channel alone: 3 dB below the peak of -23 dBFS. Silence counted for the missing half
    // would not show here, as gating drops it, but it would in the length and the range.
    EXPECT_NEAR ((double) json["integratedLUFS"], -26.0, 0.1);
    // The same warning is expected in the JSON and, with the program's and the file's names before
    // it, on standard error.
    ASSERT_EQ (json["warnings"].size(), 1) << run.output;
    EXPECT_TRUE (json["warnings"][0].toString().contains ("holds only 10.0 s"));
    EXPECT_TRUE (run.errors.contains ("orvala_measure_file: warning: " + file.getFullPathName())) << run.errors;
}

TEST (MeasureFileProgram, MeasuresEveryChannelOfFilesWithoutSpeakerNames)
{
    if (! speechSynthesiserAvailable())
        GTEST_SKIP() << "espeak-ng is not installed";
    auto speech = speak ("Every channel counts, and the centre carries the dialogue of this programme.");
    ASSERT_TRUE (speech.has_value());
    normaliseRms (speech->samples, -24.0);
    const auto length = speech->samples.size();

    orvala::test::ScratchFolder scratch;
    for (const int numChannels : { 9, 10 })
    {
        SCOPED_TRACE (numChannels);
        // Speech on the centre, a tone on the last channel, silence elsewhere.
        Channels channels ((size_t) numChannels, std::vector<float> (length, 0.0f));
        // Index 2 is the centre in the order left, right, centre.
        channels[2] = speech->samples;
        channels.back() = sine (speech->sampleRate, (double) length / speech->sampleRate, 1000.0, -12.0);
        const auto file = scratch.folder.getChildFile (juce::String (numChannels) + ".wav");
        writeWav (file, channels, speech->sampleRate);

        ProgramRun run;
        const auto json = measure (file, &run);
        const auto peaks = perChannelPeaks (json);
        ASSERT_EQ ((int) peaks.size(), numChannels);
        // Silent channels have no peak. With 9 channels just 2 and 8 may have one, so a channel
        // that is left out or shifted shows up.
        for (int c = 0; c < numChannels; ++c)
            EXPECT_EQ (! peaks[(size_t) c].isVoid(), c == 2 || c == numChannels - 1) << c;
        EXPECT_NEAR ((double) peaks.back(), -12.0, 0.2);
        EXPECT_FALSE (json["integratedLUFS"].isVoid());
        EXPECT_FALSE (json["dialogIntegratedLUFS"].isVoid()) << run.output;
        EXPECT_FALSE (run.errors.contains ("Invalid parameter")) << run.errors;
    }
}

TEST (MeasureFileProgram, NothingMeasuredIsNeverCompliant)
{
    orvala::test::ScratchFolder scratch;
    const auto empty = scratch.folder.getChildFile ("empty.wav");
    // One channel that holds no samples at all.
    writeWav (empty, { {} });
    const auto silent = scratch.folder.getChildFile ("silent.wav");
    // Five seconds are long enough for loudness blocks, but digital silence lies below the
    // absolute gate of -70 LUFS, so none is left to average.
    writeWav (silent, { std::vector<float> (48000 * 5, 0.0f) });

    for (const auto& file : { empty, silent })
    {
        const auto json = measure (file, nullptr, { "--profile", "ATSC A-85 ('13)" });
        EXPECT_TRUE (json["integratedLUFS"].isVoid()) << file.getFileName();
        EXPECT_FALSE ((bool) json["compliant"]) << file.getFileName();
    }
}

TEST (MeasureFileProgram, MeasuresTheLastSamplesOfEveryFile)
{
    // A click in the last sample of a file counts, however short the file.
    orvala::test::ScratchFolder scratch;
    // 960 samples, less than one 400 ms loudness block, and 144000 samples.
    for (const double seconds : { 0.02, 3.0 })
    {
        std::vector<float> samples ((size_t) std::llround (seconds * 48000.0), 0.0f);
        // 0.5 is -6.02 dB. The interpolation behind a true peak lags its input, so a click this
        // late shows in full only if the measurement is run out past the last sample.
        samples.back() = 0.5f;
        const auto file = scratch.folder.getChildFile ("click.wav");
        writeWav (file, { samples });

        const auto json = measure (file);
        EXPECT_NEAR ((double) json["maxTruePeakDBTP"], -6.0, 0.5) << seconds;
    }
}

TEST (MeasureFileProgram, CountsSamplesThatAreNoNumbers)
{
    orvala::test::ScratchFolder scratch;
    auto samples = sine (48000.0, 2.0, 1000.0, -20.0);
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    // Index 50000 lies within the 96000 samples of the 2 s.
    samples[50000] = -std::numeric_limits<float>::infinity();
    const auto file = scratch.folder.getChildFile ("float.wav");
    juce::WavAudioFormat wav;
    // At 32 bits JUCE writes floating-point samples, which can hold these values; the 24-bit
    // integers of writeWav cannot.
    writeAudioFile (wav, file, { samples }, 48000.0, 32);

    ProgramRun run;
    const auto json = measure (file, &run);
    EXPECT_EQ ((int) json["nonFiniteSamples"], 2);
    // The two bad samples must not spoil the peak of the others.
    EXPECT_FALSE (json["maxTruePeakDBTP"].isVoid());
    // Both kinds of bad sample are counted together in a single warning.
    ASSERT_EQ (json["warnings"].size(), 1);
    EXPECT_TRUE (run.errors.contains ("2 samples were not a number or infinite")) << run.errors;
}

TEST (MeasureFileProgram, TakesFileNamesAsTheSystemGivesThem)
{
    // UTF-8, as the system passes every name: the file is found and named as it is.
    orvala::test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (juce::String::fromUTF8 (u8"ünïcødé ☃.wav"));
    writeWav (file, { sine (48000.0, 3.0, 1000.0, -23.0) });

    ProgramRun run;
    const auto json = measure (file, &run);
    EXPECT_EQ (json["file"].toString(), file.getFullPathName()) << run.output;
    EXPECT_NEAR ((double) json["seconds"], 3.0, 1e-9);
    EXPECT_NEAR ((double) json["maxTruePeakDBTP"], -23.0, 0.1);

    // So is a refusal's name.
    const auto missing = scratch.folder.getChildFile (juce::String::fromUTF8 (u8"fehlt – ☃.wav"));
    // runProgram is called directly because measure expects success.
    const auto refused = runProgram ({ missing.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.errors.contains ("no such file: " + missing.getFullPathName())) << refused.errors;
}
