// The dropped-file window's measuring thread: progress, the summary, sessions taken on, files and
// sessions refused with a sentence, a prompt stop, and no constant log.

#include "engine/offline/FileFeeder.h"
#include "engine/offline/SessionFile.h"
#include "panels/FileMeasuringThread.h"
#include "support/AudioFileWriting.h"
#include "support/FlacFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{
using orvala::test::ScratchFolder;

const char* const ebuProfile = "EBU R128 ('20)";

// Records what the thread reports, and can hold the thread or run a step in the middle of a
// measurement. The atomics may be read while the thread runs; shownRange and widened are plain
// members and are read after it has ended.
struct Listener : FileMeasuringThread::Listener
{
    void repaintRequested() override { ++repaints; }
    void wholeFileShouldBeShown (const Audio::TimeRange& range) override
    {
        shownRange = range;
        // std::exchange empties the function before calling it, so a later call of this method
        // cannot run the step a second time.
        if (whenWholeFileShown)
            std::exchange (whenWholeFileShown, nullptr)();
        if (pauseWhenShowingWholeFileMs > 0)
        {
            // Set before the sleep, so that a test which sees it knows the thread is being held
            // here.
            paused = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseWhenShowingWholeFileMs));
        }
    }
    void loudnessScaleWidened (const tulmar::ScaleDescription& scale) override { widened = scale; }

    std::atomic<int> repaints { 0 };
    Audio::TimeRange shownRange;
    std::optional<tulmar::ScaleDescription> widened;
    int pauseWhenShowingWholeFileMs = 0;
    std::function<void()> whenWholeFileShown; ///< once, on the thread, after the first run of blocks
    std::atomic<bool> paused { false };
};

/** Measures `file` with a fresh private processor under `profile` and returns what the window
    would show. */
FileInfo measure (const juce::File& file, const char* profile = ebuProfile, Listener* listenerToUse = nullptr)
{
    Listener ownListener;
    auto& listener = listenerToUse != nullptr ? *listenerToUse : ownListener;
    // Declared before the thread and so destroyed after it, as is the listener: the thread uses
    // both.
    Audio::PluginProcessor processor (true);
    // Has to be set before the thread starts, because the summary names the active profile and
    // judges by it.
    processor.getEngine().getProfileManager().activeProfileId = profile;
    FileMeasuringThread thread (processor, file, listener);
    thread.startThread();
    // Messages are pumped during the wait because the thread needs the message manager's lock to
    // prepare the processor; waiting without pumping would leave it stuck. After 60 s the
    // expectation fails, and whatever was gathered by then is still returned.
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return ! thread.isThreadRunning(); }, 60000));
    return thread.getInfo();
}

juce::File writeWav (const juce::File& file, const orvala::test::Channels& channels, double rate = 48000.0)
{
    juce::WavAudioFormat wav;
    // 24 bits make 3 bytes per sample, a size the test that truncates a file relies on.
    orvala::test::writeAudioFile (wav, file, channels, rate, 24);
    return file;
}

TEST (FileMeasuringThread, AShortFileEndsAt2048PerMilleWithTheWholeSummary)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    Listener listener;
    const auto info = measure (writeWav (scratch.get().getChildFile ("short.wav"),
                                         orvala::test::replicate (orvala::test::sine (48000.0, 1000.0 / 48000.0, 1000.0, -20.0), 2)),
                               ebuProfile, &listener);

    // Progress is the number of samples fed, in whole blocks, over the file's length: one block of
    // 2048 for 1000 samples gives 2.048. The range is not rounded up in this way and ends at
    // sample 1000.
    EXPECT_FLOAT_EQ (info.progress, 2.048f);
    EXPECT_EQ (info.range, (Audio::TimeRange { { 0, 48000.0 }, { 1000, 48000.0 } }));
    EXPECT_EQ (info.layout, juce::AudioChannelSet::stereo());
    EXPECT_TRUE (info.error.isEmpty());
    const auto summary = juce::StringArray::fromLines (info.summary);
    // The profile's line and six lines of values. An assertion, since the lines are indexed below.
    ASSERT_EQ (summary.size(), 7) << info.summary;
    EXPECT_EQ (summary[0], juce::String ("Profile: ") + ebuProfile);
    // Too short for a loudness block: nothing measured, so the values stand without a verdict.
    EXPECT_EQ (summary[1], "IL : -120.0 LUFS");
    EXPECT_TRUE (summary[6].startsWith ("max. TP : ") && summary[6].endsWith (" dBFS")) << summary[6];
    EXPECT_FALSE (info.summary.contains ("COMPLIANT")) << info.summary;
    EXPECT_FALSE (info.describe().joinIntoString ("\n").contains ("Progress")); // 204.8 %
    EXPECT_GE (listener.repaints.load(), 1);
    EXPECT_EQ (listener.shownRange, info.range);
    EXPECT_FALSE (listener.widened.has_value());
}

// A 1 kHz sine in both channels reads the same number in LUFS as its peak level in dBFS: each
// channel's power lies 3 dB under its peak, and adding the two channels brings those 3 dB back. So
// -23 dBFS has to give -23.0 for both the loudness and the true peak, which is exactly the EBU
// target.
TEST (FileMeasuringThread, MinusTwentyThreeLufsToneIsCompliantUnderEbu)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto tone = orvala::test::sine (48000.0, 20.0, 1000.0, -23.0);
    const auto info = measure (writeWav (scratch.get().getChildFile ("tone.wav"), orvala::test::replicate (tone, 2)));

    const auto lines = juce::StringArray::fromLines (info.summary);
    ASSERT_EQ (lines.size(), 7) << info.summary;
    EXPECT_EQ (lines[1], "IL : -23.0 LUFS [COMPLIANT]");
    EXPECT_TRUE (lines[3].startsWith ("LRA : ")) << lines[3];
    EXPECT_TRUE (lines[6].startsWith ("max. TP : -23.0 ")) << lines[6];
}

// The scale is reported to the listener when a file is too loud for the default one. The tones
// read about -2 and -20 LUFS. With 6 added and rounded, the first needs a top of 4, above the
// default's -5; the second would need -14, which the default already covers, so no call is
// expected.
TEST (FileMeasuringThread, ALoudFileWidensTheScaleAQuietOneKeepsIt)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto scale = FileMeasuringThread::createDefaultLoudnessScale();
    ASSERT_EQ (scale.getPoints().size(), 2u);
    // Compared exactly, as floats: the default ends lie a rounding step away from -59 and -5, and
    // a change in how they are computed shows up here.
    EXPECT_EQ (scale.getPoints().front().value, -59.000004f);
    EXPECT_EQ (scale.getPoints().back().value, -5.0000038f);

    Listener loud, quiet;
    measure (writeWav (scratch.get().getChildFile ("loud.wav"), orvala::test::replicate (orvala::test::sine (48000.0, 4.0, 1000.0, -2.0), 2)),
             ebuProfile, &loud);
    measure (writeWav (scratch.get().getChildFile ("quiet.wav"), orvala::test::replicate (orvala::test::sine (48000.0, 4.0, 1000.0, -20.0), 2)),
             ebuProfile, &quiet);

    ASSERT_TRUE (loud.widened.has_value());
    // Just the upper end moves; the lower one has to stay at the default's value to the last bit.
    EXPECT_EQ (loud.widened->getPoints().front().value, -59.000004f);
    EXPECT_EQ (loud.widened->getPoints().back().value, 4.0f); // round (-2 + 6)
    EXPECT_EQ (loud.widened->getPoints().size(), 12u);
    EXPECT_EQ (loud.widened->getText(), "LUFS");
    EXPECT_FALSE (quiet.widened.has_value());
}

TEST (FileMeasuringThread, AReopenedSessionShowsItsConfigurationAndNoProgress)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("surround.orvala");
    {
        // Prepared but never fed, so the session holds a layout, a rate and a block size with no
        // audio measured. The scope ends this processor before the file is opened again.
        Audio::PluginProcessor measured (true);
        ASSERT_EQ (measured.prepareForOffline (juce::AudioChannelSet::create5point1(), 44100.0, 2048), juce::String());
        ASSERT_TRUE (Audio::SessionFile::save (measured, file).wasOk());
    }

    const auto info = measure (file);
    // A session has nothing left to feed, so it counts as complete at once, and describe leaves
    // out the progress line.
    EXPECT_EQ (info.progress, 1.0f);
    EXPECT_EQ (info.layout, juce::AudioChannelSet::create5point1());
    const auto lines = info.describe();
    EXPECT_EQ (lines[0], "File: surround.orvala");
    // No samples were measured, so the length is zero, which is written without a seconds field.
    EXPECT_EQ (lines[1], "Length: :000");
    EXPECT_EQ (lines[2], "SR: 44100Hz");
    EXPECT_EQ (lines[3], "ChannelLayout: " + juce::AudioChannelSet::create5point1().getDescription());
    EXPECT_EQ (lines[4], juce::String ("Profile: ") + ebuProfile);
    // Four lines on the file, then the seven of the summary; the last index used below is
    // therefore 10.
    EXPECT_EQ (lines.size(), 11) << lines.joinIntoString ("\n");
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("Progress"));
    // Nothing measured: every value without a verdict.
    EXPECT_EQ (lines[10], "max. TP : -120.0 dBFS");
    EXPECT_FALSE (info.summary.contains ("COMPLIANT")) << info.summary;
}

TEST (FileMeasuringThread, RefusedFilesAndSessionsLeaveASentenceAndNoSummary)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto folder = scratch.get();

    const auto garbage = folder.getChildFile ("garbage.orvala");
    // The ten bytes of a session's header followed by two that make no session: the file is
    // recognised as a session by its start and refused for what follows.
    ASSERT_TRUE (garbage.replaceWithData ("fileHeader\x01\x02", 12));
    const auto allChannels = folder.getChildFile ("eighteen.orvala");
    {
        // Built by hand with the keys of a real session. A channel mask of -1 has every bit set,
        // which comes out as 18 channels, more than the meter accepts.
        juce::ValueTree tree ("sessionState");
        tree.setProperty ("processorStateIdentifier", juce::MemoryBlock(), nullptr);
        tree.setProperty ("processorSampleRateIdentifier", 48000.0, nullptr);
        tree.setProperty ("processorBlockSizeIdentifier", 2048, nullptr);
        tree.setProperty ("processorChannelMaskIdentifier", -1, nullptr);
        // The stream is flushed and closed at the end of this scope, before the file is measured.
        juce::FileOutputStream out (allChannels);
        out.write ("fileHeader", 10);
        tree.writeToStream (out);
    }
    // 4000 Hz is a valid rate for a WAV file but lies under the 8 kHz limit, so the file is
    // refused although it can be read.
    const auto lowRate = writeWav (folder.getChildFile ("low.wav"), { std::vector<float> (400, 0.1f) }, 4000.0);
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("no audio here"));

    // Each sentence is compared by its start, so that a case may leave out details that follow. As
    // no expected start is empty, an empty error fails there and cannot slip through the contains
    // check below.
    const struct
    {
        juce::File file;
        const char* expected;
    } cases[] = {
        { garbage, "The session file is damaged (it holds no session)." },
        { allChannels, "The session cannot be opened: the meter cannot measure 18 channels" },
        { lowRate, "The file cannot be measured: the sample rate of 4000 Hz lies outside 8 to 768 kHz." },
        { text, "The file cannot be read, or it is neither an audio file nor a session." },
        { folder.getChildFile ("gone.wav"), "The file cannot be read" },
    };
    for (const auto& c : cases)
    {
        const auto info = measure (c.file);
        EXPECT_TRUE (info.error.startsWith (c.expected)) << info.error;
        EXPECT_TRUE (info.summary.isEmpty()) << info.summary;
        const auto shown = info.describe().joinIntoString ("\n");
        EXPECT_TRUE (shown.contains (info.error));
        EXPECT_FALSE (shown.contains ("Progress")) << shown;
    }
}

TEST (FileMeasuringThread, FilesNotAsTheirHeadersSayAreMeasuredAsFarAsTheyGoWithANoteOrRefused)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto folder = scratch.get();

    // Cut while it is measured, after the first run of blocks (the reader is at most four runs
    // ahead): measured to where its data now end, never padded to its header's length.
    const int run = Audio::FileFeeder::blocksPerRun (1) * Audio::FileFeeder::blockSize;
    const auto shrinking = writeWav (folder.getChildFile ("shrinking.wav"), { orvala::test::sine (48000.0, 8.0 * run / 48000.0, 1000.0, -20.0) });
    // The cut has to lie beyond what may have been read when it happens: one run measured and up
    // to four read ahead make five, and six are kept. The extra 1000 samples end the file inside a
    // block, so padding to a full block would show in the length.
    const juce::int64 held = 6 * run + 1000;
    Listener cutter;
    // The size and the frame count are captured now, while the file is whole. The cut removes 2 *
    // 262144 - 1000 = 523288 samples of 3 bytes each from the end and leaves the header as it was,
    // still announcing eight runs.
    cutter.whenWholeFileShown = [&shrinking, held, size = shrinking.getSize(), frames = 8 * (juce::int64) run]
    { ASSERT_EQ (::truncate (shrinking.getFullPathName().toRawUTF8(), size - (frames - held) * 3), 0); };
    const auto cut = measure (shrinking, ebuProfile, &cutter);
    // Exactly the samples kept, (6 * 262144 + 1000) / 48000 = 32.8 s.
    EXPECT_EQ (cut.range.getLengthInSamples(), held);
    ASSERT_EQ (cut.notes.size(), 1);
    EXPECT_TRUE (cut.notes[0].startsWith ("its header announces 43.7 s of audio, but the file holds only 32.8 s")) << cut.notes[0];
    EXPECT_TRUE (cut.describe().contains ("Note: " + cut.notes[0]));
    EXPECT_EQ (juce::StringArray::fromLines (cut.summary).size(), 7) << cut.summary;

    // A FLAC stream that announces 1000 samples and holds 10 s: all of it measured.
    const auto flac = folder.getChildFile ("short header.flac");
    // The last argument is the announced length, the third the real one: 480000 samples at 48 kHz
    // are 10 s.
    const auto stream = orvala::test::constantFlacStream (48000, 2, 480000, 4096, [] (std::uint64_t) { return (std::int16_t) 3000; }, 1000);
    ASSERT_TRUE (flac.replaceWithData (stream.data(), stream.size()));
    const auto longer = measure (flac);
    EXPECT_EQ (longer.range.getLengthInSamples(), 480000);
    ASSERT_EQ (longer.notes.size(), 1);
    EXPECT_TRUE (longer.notes[0].contains ("the header's length is wrong")) << longer.notes[0];
    EXPECT_TRUE (longer.describe().contains ("Length: 10:000")) << longer.describe().joinIntoString ("\n");
    EXPECT_EQ (juce::StringArray::fromLines (longer.summary).size(), 7) << longer.summary;

    // A WAV whose header gives 7 bits per sample and a block of 1 byte for two channels.
    const auto sevenBits = folder.getChildFile ("seven.wav");
    // Two channels of 7 bits cannot fit into a block of 1 byte, so the file is refused for its
    // header, however much data follows.
    const auto bytes = orvala::test::wavFile ({ 1, 2, 48000, 1, 7 }, std::vector<std::uint8_t> (480000 * 4, 0x40));
    ASSERT_TRUE (sevenBits.replaceWithData (bytes.data(), bytes.size()));
    const auto refused = measure (sevenBits);
    EXPECT_TRUE (refused.error.startsWith ("The file cannot be measured: " + sevenBits.getFullPathName() + " is a damaged WAV file: its header gives 2 channels of 7-bit samples")) << refused.error;
    EXPECT_TRUE (refused.describe().contains (refused.error));
    EXPECT_TRUE (refused.summary.isEmpty()) << refused.summary;
}

TEST (FileMeasuringThread, StopsWithinTheBlockBeingFedAndWritesNoConstantLog)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto logFolder = scratch.get().getChildFile ("log");
    // Sends the log's default folder into the scratch folder, where a log written against the rule
    // would show up as an existing folder.
    setenv (Audio::ConstantLogger::defaultFolderVariable, logFolder.getFullPathName().toRawUTF8(), 1);

    const auto file = writeWav (scratch.get().getChildFile ("long.wav"),
                                orvala::test::replicate (orvala::test::sine (48000.0, 30.0, 1000.0, -20.0), 2));
    {
        Listener listener;
        listener.pauseWhenShowingWholeFileMs = 300; // holds the thread inside the first block
        Audio::PluginProcessor processor (true);
        processor.getEngine().getProfileManager().activeProfileId = ebuProfile;
        // Logging is switched on with a very short interval, so that an untouched folder means
        // that measuring keeps away from the log, not that the log was off or not yet due.
        processor.getEngine().getConstantLogger().setLoggingEnabled (true);
        processor.getEngine().getConstantLogger().setIntervalInSeconds (0.01f);
        FileMeasuringThread thread (processor, file, listener);
        thread.startThread();
        // Waits until the thread sits in the listener's pause, so that stop meets it at work and
        // not before its start or after its end.
        ASSERT_TRUE (orvala::test::pumpUntil ([&] { return listener.paused.load(); }));

        const auto start = std::chrono::steady_clock::now();
        thread.stop();
        // The limit includes what is left of the 300 ms pause, which stop has to wait out.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
        const auto info = thread.getInfo();
        // Within the first run of blocks handed over.
        const float firstRun = (float) (Audio::FileFeeder::blocksPerRun (2) * Audio::FileFeeder::blockSize) / (30.0f * 48000.0f);
        EXPECT_LE (info.progress, firstRun * 1.001f);
        // A measurement that was stopped leaves the profile's line without any values.
        EXPECT_EQ (info.summary, juce::String ("Profile: ") + ebuProfile);

        // A whole file measured: the log stays untouched.
        FileMeasuringThread whole (processor, file, listener);
        // The listener is shared with the stopped thread, so the pause is taken out before the
        // second run.
        listener.pauseWhenShowingWholeFileMs = 0;
        whole.startThread();
        ASSERT_TRUE (orvala::test::pumpUntil ([&] { return ! whole.isThreadRunning(); }, 60000));
        // Gives messages still queued a chance to run, and with them any late write to the log.
        // The processor then goes with the scope, so the check below also covers what its
        // destruction might write.
        orvala::test::pumpMessages (100);
    }
    // The variable belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    unsetenv (Audio::ConstantLogger::defaultFolderVariable);
    EXPECT_FALSE (logFolder.exists());
}

TEST (FileMeasuringThread, DurationsAndTheProgressLine)
{
    // Leading fields are left out when they are zero, even the seconds: 3723.5 s is 1 h, 2 min and
    // 3.5 s, while 0.25 s keeps just its milliseconds. Hours may grow past two digits, a negative
    // length gets one sign in front, and a length that is not a number becomes a dash.
    const struct
    {
        double seconds;
        const char* text;
    } durations[] = { { 3723.5, "01:02:03:500" }, { 63.25, "01:03:250" }, { 5.5, "05:500" }, { 0.25, ":250" },
                      { 0.0, ":000" },          { -63.25, "-01:03:250" }, { 360000.0, "100:00:00:000" },
                      { std::nan (""), "-" } };
    for (const auto& d : durations)
        EXPECT_EQ (FileInfo::formatDuration (d.seconds), d.text) << d.seconds;

    FileInfo info;
    // An info that was never filled: the length, the rate and the summary are left out instead of
    // being shown as zero.
    EXPECT_EQ (info.describe().joinIntoString ("|"), "File: |ChannelLayout: " + juce::AudioChannelSet().getDescription() + "|Progress: 0%");
    // The line disappears between 0.994 and 0.995, where rounding would start to print 100%.
    // Values above 1, which short files reach, count as finished too.
    const struct
    {
        float progress;
        const char* line; // nullptr: left out
    } progress[] = { { 0.5f, "Progress: 50%" }, { 0.994f, "Progress: 99%" }, { 0.995f, nullptr }, { 1.0f, nullptr }, { 2.048f, nullptr } };
    for (const auto& p : progress)
    {
        info.progress = p.progress;
        // This info has no summary, so the progress line is the last one whenever it is there.
        const auto last = info.describe().strings.getLast();
        EXPECT_EQ (last.startsWith ("Progress"), p.line != nullptr) << p.progress;
        if (p.line != nullptr)
        {
            EXPECT_EQ (last, p.line);
        }
    }
}

} // namespace
