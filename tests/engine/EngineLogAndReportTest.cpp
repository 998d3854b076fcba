// The constant log and the report of a whole engine: the plug-in writes its log and a report of
// what it measured; the private processor of a dropped file never writes a log.

#include "engine/PluginProcessor.h"
#include "engine/base/EngineKeys.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
using Audio::ConstantLogger;
using orvala::test::TestPlayHead;

/** Points the default constant log into a scratch folder for the test's processors. */
class LogFolder
{
public:
    LogFolder()
    {
        if (const auto* old = std::getenv (variable))
            previous = old;

        folder.deleteRecursively();
        setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~LogFolder()
    {
        if (previous.has_value())
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);

        folder.deleteRecursively();
    }

    juce::File getLog() const { return folder.getChildFile ("ConstLog.log"); }

    const juce::File folder = orvala::test::uniqueTempPath ("orvala-engine-log");

private:
    const char* const variable = Audio::ConstantLogger::defaultFolderVariable;
    std::optional<std::string> previous;
};

/** Prepares `processor` for 512-sample blocks at 48 kHz, with `head` playing, and switches the
    measurement on. */
void startRolling (Audio::PluginProcessor& processor, TestPlayHead& head, bool nonRealtime)
{
    head.playing = true;
    processor.setPlayHead (&head);
    processor.setNonRealtime (nonRealtime);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);
}

/** Measures `seconds` of a -23 dBFS sine on every channel (-23 LUFS in stereo) and runs the log's
    due check after every second up to `checkUntilSeconds`. */
void measureTone (Audio::PluginProcessor& processor, TestPlayHead& head, double seconds, double checkUntilSeconds = 1.0e9)
{
    startRolling (processor, head, true);

    const auto tone = orvala::test::sine (48000.0, seconds, 1000.0, -23.0);
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;

    for (std::size_t done = 0; done + 512 <= tone.size(); done += 512)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, tone.data() + done, 512);

        processor.processBlock (buffer, midi);
        head.timeInSamples += 512;

        if (head.timeInSamples % 48000 < 512 && head.timeInSamples <= checkUntilSeconds * 48000.0)
        {
            processor.getEngine().getConstantLogger().checkDue();
            ASSERT_TRUE (processor.getEngine().getConstantLogger().waitUntilWritten (5000));
        }
    }
}
/** Rolls `seconds` of a -23 dBFS sine through `processor` in real time, as a host's audio thread
    does: nothing waits for the worker, except that every 40 blocks the test waits until the engine
    has published their position, so that the worker's ring never overflows. The last
    `unwaitedBlocks` blocks are handed over without that wait. */
void rollInRealTime (Audio::PluginProcessor& processor, TestPlayHead& head, double seconds, int unwaitedBlocks)
{
    startRolling (processor, head, false);

    const auto tone = orvala::test::sine (48000.0, seconds, 1000.0, -23.0);
    const int numBlocks = (int) (tone.size() / 512);
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, tone.data() + (size_t) block * 512, 512);

        processor.processBlock (buffer, midi);
        const auto handedOver = head.timeInSamples;
        head.timeInSamples += 512;

        if (block % 40 == 39 && block < numBlocks - unwaitedBlocks)
        {
            const auto& published = processor.getEngine().getRealtimeParameters().hostTime;
            ASSERT_TRUE (orvala::test::pumpUntil ([&] { return published.value.load().samples >= handedOver; }));
        }
    }
}
} // namespace

TEST (EngineLogAndReport, PluginLogsAndReportsWhatItMeasured)
{
    orvala::test::ensureJuceStarted();
    LogFolder logs;
    TestPlayHead head;
    Audio::PluginProcessor processor (false);
    auto& engine = processor.getEngine();
    engine.getConstantLogger().setClock ([] { return juce::Time (2025, 2, 7, 15, 4, 5, 0, true); });

    // The profile handlers run on the message thread: the log's profile line and the checker.
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return engine.getReportGenerator().getChecker() != nullptr; }));
    measureTone (processor, head, 5.0);
    processor.releaseResources();

    const auto log = juce::StringArray::fromLines (logs.getLog().loadFileAsString());
    ASSERT_GE (log.size(), 5) << logs.getLog().getFullPathName();
    EXPECT_EQ (log[0], "date: 7 Mar 2025 3:04:05pm");
    EXPECT_EQ (log[1], "profile: ITU-R BS.1770-4");
    EXPECT_EQ (log[2], "Time [HH::MM::SS::MS];Time [Samples];Dia LRA;Dia IL;Dia %;IL;LRA;max. M;max. S;max. TP [0];max. TP [1];max. TP");
    EXPECT_TRUE (log[4].startsWith ("00:00:01:")) << log[4];
    EXPECT_TRUE (log.joinIntoString ("\n").contains (";-23.0;")) << "the integrated loudness column";
    EXPECT_TRUE (logs.getLog().loadFileAsString().contains ("\r\n"));

    const auto reportFile = logs.folder.getChildFile ("report.txt");
    ASSERT_TRUE (engine.getReportGenerator().createReport (reportFile)) << engine.getReportGenerator().getLastError();
    const auto report = reportFile.loadFileAsString();
    EXPECT_TRUE (report.startsWith ("****** ORVALA Report ******\r\n"));
    EXPECT_TRUE (report.contains ("\r\nSample rate              : 48000 [Hz]\r\nNumber of channels       : 2\r\nChannel layout           : Stereo\r\n"));
    EXPECT_TRUE (report.contains ("\r\nUsed profile/standard    : ITU-R BS.1770-4\r\n"));
    EXPECT_TRUE (report.contains ("\r\nIntegrated Loudness*     :  -23.0 LKFS not compliant\r\n")) << report; // target -24 +/- 1
}

TEST (EngineLogAndReport, DroppedFileProcessorNeverWritesTheLog)
{
    orvala::test::ensureJuceStarted();
    LogFolder logs;
    TestPlayHead head;
    Audio::PluginProcessor processor (true);
    measureTone (processor, head, 3.0);
    processor.releaseResources();

    EXPECT_FALSE (logs.folder.exists());
    EXPECT_FALSE (processor.getEngine().getConstantLogger().getProviderIdentifiers().empty()) << "the report still has its columns";
}

TEST (EngineLogAndReport, TwoPluginInstancesWriteALogEach)
{
    orvala::test::ensureJuceStarted();
    LogFolder logs;
    TestPlayHead headOfFirst, headOfSecond, headOfFileMeter;
    Audio::PluginProcessor first (false);
    Audio::PluginProcessor fileMeter (true);
    Audio::PluginProcessor second (false);

    measureTone (first, headOfFirst, 3.0);
    measureTone (fileMeter, headOfFileMeter, 3.0);
    measureTone (second, headOfSecond, 3.0);
    first.releaseResources();
    fileMeter.releaseResources();
    second.releaseResources();

    const auto secondLog = logs.folder.getChildFile ("ConstLog 2.log");
    EXPECT_EQ (first.getEngine().getConstantLogger().getFile().getFullPathName(), logs.getLog().getFullPathName());
    EXPECT_EQ (second.getEngine().getConstantLogger().getFile().getFullPathName(), secondLog.getFullPathName())
        << "the dropped-file processor holds no name";

    for (const auto& file : { logs.getLog(), secondLog })
    {
        // One instance's segment: one date line and its rows.
        const auto lines = juce::StringArray::fromLines (file.loadFileAsString());
        const auto count = [&] (const char* start)
        { return std::count_if (lines.begin(), lines.end(), [&] (const juce::String& line) { return line.startsWith (start); }); };
        EXPECT_EQ (count ("date: "), 1) << file.getFullPathName();
        EXPECT_GE (count ("00:00:0"), 1) << file.getFullPathName();
    }
    EXPECT_EQ (logs.folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (EngineLogAndReport, AnExportThatJumpsBackLeavesEveryRowOfItInTheLog)
{
    orvala::test::ensureJuceStarted();

    // An export of 20 s that the log's timer looked at only up to `checkedUntil` seconds, or not
    // at all; then the host moves the play head back to the start.
    for (const double checkedUntil : { 0.0, 8.5 })
    {
        LogFolder logs;
        TestPlayHead head;
        Audio::PluginProcessor processor (false);
        auto& logger = processor.getEngine().getConstantLogger();
        measureTone (processor, head, 20.0, checkedUntil);

        head.playing = false;
        head.timeInSamples = 0;
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        processor.processBlock (silence, midi);
        logger.checkDue();
        ASSERT_TRUE (logger.waitUntilWritten (5000));
        processor.releaseResources();

        const auto lines = juce::StringArray::fromLines (logs.getLog().loadFileAsString());
        const auto header = lines.indexOf ("Time [HH::MM::SS::MS];Time [Samples];Dia LRA;Dia IL;Dia %;IL;LRA;max. M;max. S;max. TP [0];max. TP [1];max. TP");
        ASSERT_GE (header, 0) << checkedUntil << ":\n" << lines.joinIntoString ("\n");
        for (int second = 0; second < 20; ++second)
        {
            const auto& row = lines[header + 1 + second];
            EXPECT_TRUE (row.startsWith (ConstantLogger::formatTime (second * 48000, 48000.0) + ";" + juce::String (second * 48000) + ";"))
                << checkedUntil << ": " << row;
            EXPECT_TRUE (row.contains (";-23.0;")) << checkedUntil << ": " << row;
        }
        EXPECT_FALSE (lines[header + 21].startsWith ("00:")) << "rows of whole seconds only";
    }
}

TEST (EngineLogAndReport, ColumnsOfChannelsThatAreGoneLeaveTheLog)
{
    orvala::test::ensureJuceStarted();
    LogFolder logs;
    TestPlayHead head;
    Audio::PluginProcessor processor (false);
    const auto setLayout = [&] (const juce::AudioChannelSet& layout)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (processor.setBusesLayout (buses));
    };

    setLayout (juce::AudioChannelSet::create5point1());
    measureTone (processor, head, 3.0);
    setLayout (juce::AudioChannelSet::stereo());
    measureTone (processor, head, 3.0); // the transport goes on from 3 s
    processor.releaseResources();

    const auto& identifiers = processor.getEngine().getConstantLogger().getProviderIdentifiers();
    EXPECT_EQ (std::count_if (identifiers.begin(), identifiers.end(), [] (const auto& id) { return id.getShortName().startsWith ("max. TP ["); }), 2);

    // Segments: a date line, the profile line, the header and rows of the header's length.
    const auto lines = juce::StringArray::fromLines (logs.getLog().loadFileAsString());
    juce::StringArray headers;
    int rows = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].startsWith ("date: "))
        {
            headers.add (lines[i + 2]);
            i += 2;
        }
        else if (lines[i].isNotEmpty())
        {
            ++rows;
            EXPECT_EQ (juce::StringArray::fromTokens (lines[i], ";", {}).size(), juce::StringArray::fromTokens (headers[headers.size() - 1], ";", {}).size())
                << lines[i] << "\nunder " << headers[headers.size() - 1];
        }
    }
    ASSERT_GE (headers.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_GE (rows, 2) << lines.joinIntoString ("\n");
    EXPECT_TRUE (headers[0].contains (";max. TP [5];"));
    EXPECT_TRUE (headers[headers.size() - 1].endsWith (";max. TP [0];max. TP [1];max. TP")) << headers[headers.size() - 1];
}

TEST (EngineLogAndReport, AnInstanceThatGoesOrIsReleasedWhileRollingLeavesEveryDueRow)
{
    orvala::test::ensureJuceStarted();

    // 10.2 s of transport, the last 0.6 s of it still in the worker's ring as the instance goes;
    // the rows of 0 s to 9 s are due. Nothing but the logger's own thread runs its due check.
    for (const bool destroyed : { true, false })
    {
        LogFolder logs;
        TestPlayHead head;
        auto processor = std::make_unique<Audio::PluginProcessor> (false);
        rollInRealTime (*processor, head, 10.2, 56);

        if (destroyed)
            processor.reset();
        else
        {
            processor->releaseResources();
            ASSERT_TRUE (processor->getEngine().getConstantLogger().waitUntilWritten (5000));
        }

        juce::StringArray rows;
        for (const auto& line : juce::StringArray::fromLines (logs.getLog().loadFileAsString()))
            if (line.startsWith ("00:"))
                rows.add (line.upToFirstOccurrenceOf (";", false, false));

        juce::StringArray due;
        for (int second = 0; second < 10; ++second)
            due.add (ConstantLogger::formatTime (second * 48000, 48000.0));
        EXPECT_EQ (rows.joinIntoString (" "), due.joinIntoString (" ")) << (destroyed ? "destroyed" : "released");
    }
}
