/*
 * Drives a logger that turns positions on a time line into rows of a semicolon-separated text
 * file, and compares the file byte for byte. Most tests repeat one round: move a ManualTimeLine,
 * call checkDue so that due rows are handed over, and wait for the write before reading the file.
 * Rows stand under a segment head of date, note and column names, and a new segment begins when
 * the note, the columns or the sample rate change or the time line moves back. Fixed columns and a
 * fixed clock keep the text predictable. Other tests cover failing targets, default names shared
 * out among loggers and processes, and files changed by someone else.
 */
#include "engine/units/ConstantLogger.h"
#include "LogTestSupport.h"
#include "panels/DesktopToolStandIns.h"
#include "profiles/identifiers/ParameterIdentifiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace orvala::test;
using Audio::ConstantLogger;
using Audio::Time;
using Audio::TimeRange;
namespace Ids = ParameterIdentifiers;

namespace
{
// juce::Time counts months from 0, so 2 is March and 0 is January. The last argument asks for
// local time, which keeps the printed date the same in each time zone.
const juce::Time afternoon (2025, 2, 7, 15, 4, 5, 0, true);  // 7 March 2025, 3:04:05 pm local
const juce::Time midnight (2026, 0, 8, 0, 7, 9, 0, true);    // 8 January 2026, 0:07:09 local

/** A logger over a hand-moved time line with two columns ("IL" and "max. M") and a disabled
    third one ("LRA"), a fixed clock and the profile line of "EBU R128 ('20)". */
struct LoggerFixture
{
    explicit LoggerFixture (bool writesLogFile = true)
        : logger (timeLine.source(), writesLogFile)
    {
        // The clock reads `now` through the fixture, so a test can change the date of the next
        // segment by assigning to it. The captured pointer also means that a fixture must stay
        // where it was built.
        logger.setClock ([this] { return now; });
        // The keys are sample positions and not seconds: 44100 and -44100 serve the part of the
        // test that runs at 44.1 kHz, the others 48 kHz. The value -22.96 is there to be rounded
        // to -23.0.
        logger.registerProvider (Ids::integratedLoudness(),
                                 std::make_unique<FixedColumn> ("IL", std::map<std::int64_t, double> {
                                                                          { 0, -23.4 }, { 48000, -23.0 }, { 144000, -22.96 },
                                                                          { 44100, -24.0 }, { -44100, -30.0 } }));
        logger.registerProvider (Ids::maxMomentaryLoudness(),
                                 std::make_unique<FixedColumn> ("max. M", std::map<std::int64_t, double> { { 48000, -18.26 } }));
        logger.registerProvider (Ids::loudnessRange(),
                                 std::make_unique<FixedColumn> ("LRA", std::map<std::int64_t, double> { { 0, 5.0 }, { 48000, 5.0 } }));
        // This column has values in rows that are written, so if disabling it failed, it would
        // appear in the text at once.
        logger.setProviderDisabled (Ids::loudnessRange(), true);
        logger.setNote ("profile: EBU R128 ('20)");
    }

    /** Moves the time line, runs the due check and waits for the write. */
    void tick (std::int64_t samples, double rate = 48000.0)
    {
        // The order matters: the check looks at the position just set, and the file may be read
        // only after the wait. A failed ASSERT leaves this function but not the test that called
        // it, which goes on to its own checks.
        timeLine.setPosition (Time (samples, rate));
        logger.checkDue();
        ASSERT_TRUE (logger.waitUntilWritten (5000));
    }

    // Declared ahead of the logger because the logger is built from its source. Members are
    // destroyed in reverse order, so the logger goes first and does not outlive the time line it
    // reads.
    ManualTimeLine timeLine;
    juce::Time now = afternoon;
    ConstantLogger logger;
};

bool canWriteInto (const juce::File& folder)
{
    // Tries a real write, since permissions alone do not tell: root passes them, and a read-only
    // mount refuses in spite of them.
    const auto probe = folder.getChildFile ("probe");
    const bool written = probe.replaceWithText ("x");
    probe.deleteFile();
    return written;
}
} // namespace

//==================================================================================================
TEST (ConstantLogger, WritesSegmentsByteForByte)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ORVALA").getChildFile ("ConstLog.log");
    LoggerFixture f;
    f.logger.setFile (file);
    ASSERT_TRUE (f.logger.waitUntilWritten (5000));
    EXPECT_TRUE (file.getParentDirectory().isDirectory()) << "the folder is made when the file is set";

    f.tick (0);                                   // first start: the segment begins, nothing is due
    EXPECT_FALSE (file.exists());
    f.tick (120000);                              // 2.5 intervals: two rows, the last logged time moves by two
    f.logger.setFile (file.getSiblingFile ("CONSTLOG.LOG")); // only the letter case differs: nothing changes
    f.tick (153600);                              // a row without values: only the closing line ending
    f.logger.setNote ("profile: Netflix");        // another profile: a new segment
    f.tick (192000);
    // The clock is moved between two segments, so the file shows that each head takes the date at
    // which its segment begins.
    f.now = midnight;
    f.tick (48000);                               // the time line moved back: a new segment
    f.tick (96000);
    f.tick (44100, 44100.0);                      // another sample rate: a new segment, not silence
    f.tick (88200, 44100.0);
    f.tick (-44100, 44100.0);                     // back before zero: negative row times
    f.tick (0, 44100.0);

    EXPECT_EQ (readBytes (file), golden ("ConstantLog.log"));
    EXPECT_FALSE (f.logger.getWriteStatus().failing);
}

TEST (ConstantLogger, WritesNothingWhenOffWithoutIntervalOrPosition)
{
    struct Case
    {
        const char* what;
        bool enabled;
        float interval;
        bool hasPosition;
    };

    for (const auto& c : { Case { "logging off", false, 1.0f, true },
                           Case { "interval 0", true, 0.0f, true },
                           Case { "no time line position", true, 1.0f, false } })
    {
        ScratchFolder scratch;
        const auto file = scratch.get().getChildFile ("ConstLog.log");
        LoggerFixture f;
        f.logger.setFile (file);
        f.logger.setLoggingEnabled (c.enabled);
        f.logger.setIntervalInSeconds (c.interval);

        // With logging on, an interval of 1 s and a valid position, these three steps would write
        // two rows. Each case removes one of those conditions.
        for (std::int64_t t : { 0, 48000, 96000 })
        {
            f.timeLine.setPosition (c.hasPosition ? std::optional<Time> (Time (t, 48000.0)) : std::nullopt);
            f.logger.checkDue();
            ASSERT_TRUE (f.logger.waitUntilWritten (5000));
        }

        EXPECT_FALSE (file.exists()) << c.what;
    }
}

TEST (ConstantLogger, PrivateFileMeterLoggerNeverTouchesTheDisk)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ORVALA").getChildFile ("ConstLog.log");
    LoggerFixture f (false);
    f.logger.setFile (file);

    f.tick (0);
    f.tick (96000);

    // Not even the parent folder may appear, although setFile makes it for a logger that does
    // write.
    EXPECT_FALSE (file.getParentDirectory().exists());
    EXPECT_EQ (f.logger.getProviderIdentifiers().size(), 3u) << "its columns still serve the report";
}

TEST (ConstantLogger, FailedWritesAreReportedAndTheirRowsWrittenLater)
{
    ScratchFolder scratch;
    // A folder that refuses new files for every user, root too: one that was removed while it was
    // still open, reached through its open descriptor.
    const auto removed = scratch.get().getChildFile ("removed");
    removed.createDirectory();
    // The descriptor is opened before the folder is deleted and keeps it alive without a name.
    // Through /proc/self/fd it still looks like a folder, but the kernel refuses new entries in
    // it, even for root.
    const int removedFolder = ::open (removed.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (removedFolder, 0);
    ASSERT_TRUE (removed.deleteFile());
    const juce::File refusing ("/proc/self/fd/" + juce::String (removedFolder));
    ASSERT_TRUE (refusing.isDirectory());
    const auto plainFile = scratch.get().getChildFile ("plain");
    plainFile.replaceWithText ("not a folder");

    struct Case
    {
        const char* what;
        juce::File target;
        // False where the system running the test cannot produce the failure. Such a case is
        // reported as skipped instead of failing.
        bool available;
    };

    // The targets fail at different stages: making the folder, creating the file, or writing to
    // it. /dev/full opens normally and then answers each write with "no space left".
    const Case cases[] = {
        { "folder that refuses new files to everyone", refusing.getChildFile ("ConstLog.log"), true },
        { "folder that refuses new files", juce::File ("/sys/ConstLog.log"), ! canWriteInto (juce::File ("/sys")) },
        { "parent is a file", plainFile.getChildFile ("ConstLog.log"), true },
        { "folder that cannot be made", juce::File ("/proc/orvala-no-such-folder/ConstLog.log"), true },
        { "full disk", juce::File ("/dev/full"), juce::File ("/dev/full").exists() },
    };

    for (const auto& c : cases)
    {
        if (! c.available)
        {
            std::cout << "[  SKIPPED ] " << c.what << ": cannot be simulated here\n";
            continue;
        }

        LoggerFixture f;
        f.logger.setFile (c.target);
        f.tick (0);
        f.tick (120000);

        const auto status = f.logger.getWriteStatus();
        EXPECT_TRUE (status.failing) << c.what;
        // The message may name the file or its folder, depending on which of the two could not be
        // made.
        EXPECT_TRUE (status.message.contains (c.target.getFullPathName()) || status.message.contains (c.target.getParentDirectory().getFullPathName()))
            << c.what << ": " << status.message;

        // The rows that could not be written come with the next batch, into a file that works.
        const auto good = scratch.get().getChildFile (juce::String ("good-") + juce::String (&c - cases));
        // Each case has its own file, numbered by its index in the array. Changing the target must
        // not drop the rows that are still waiting.
        f.logger.setFile (good);
        // 153600 completes the row at 96000, where no column has a value, so this check adds no
        // row of its own. The text that arrives is the two rows held back from before.
        f.tick (153600);

        EXPECT_FALSE (f.logger.getWriteStatus().failing) << c.what;
        const auto text = juce::String (readBytes (good));
        EXPECT_TRUE (text.startsWith ("date: 7 Mar 2025 3:04:05pm\r\nprofile: EBU R128 ('20)\r\nTime [HH::MM::SS::MS]")) << c.what;
        EXPECT_TRUE (text.contains ("\r\n00:00:00:000;0;-23.4;-\r\n00:00:01:000;48000;-23.0;-18.3\r\n")) << c.what;
        // A failed target must not leave a file behind. /dev/full is exempt because it was there
        // before the test.
        EXPECT_TRUE (c.target == juce::File ("/dev/full") || ! c.target.existsAsFile()) << c.what;
    }

    ::close (removedFolder);
}

TEST (ConstantLogger, ARepairedFolderGetsTheWholeSegment)
{
    ScratchFolder scratch;
    const auto blocker = scratch.get().getChildFile ("ORVALA");
    // A plain file takes the place of the folder, so neither the folder nor the log inside it can
    // be made until it is gone.
    blocker.replaceWithText ("a file where the folder belongs");
    const auto file = blocker.getChildFile ("ConstLog.log");

    LoggerFixture f;
    std::vector<bool> reported; // the listener's calls: once as writing starts to fail, once as it works again
    f.logger.setStatusListener ([&reported] (const ConstantLogger::WriteStatus& status) { reported.push_back (status.failing); });
    f.logger.setFile (file);
    f.tick (0);
    f.tick (96000);
    f.tick (120000);
    EXPECT_TRUE (f.logger.getWriteStatus().failing);

    // Nobody calls setFile again after this. The next check has to make the folder itself and
    // write what it kept.
    blocker.deleteFile();
    f.tick (144000);

    EXPECT_FALSE (f.logger.getWriteStatus().failing);
    // Several checks in a row failed, yet the listener heard of it once. It is told about changes
    // and not about each attempt.
    EXPECT_EQ (reported, (std::vector<bool> { true, false }));
    EXPECT_EQ (readBytes (file), "date: 7 Mar 2025 3:04:05pm\r\nprofile: EBU R128 ('20)\r\n"
                                 "Time [HH::MM::SS::MS];Time [Samples];IL;max. M\r\n"
                                 "00:00:00:000;0;-23.4;-\r\n00:00:01:000;48000;-23.0;-18.3\r\n");
}

TEST (ConstantLogger, ItsOwnThreadWritesWhatComesDueWithoutAMessageLoop)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ConstLog.log");
    LoggerFixture f;
    f.logger.setFile (file);
    // 0.01 s is 480 samples at 48 kHz, so each step of 4800 samples makes ten rows due.
    f.logger.setIntervalInSeconds (0.01f);

    // The time line moves on by 0.1 s every 5 ms while the logger's thread writes what comes
    // due; nothing runs the message loop (a host with no editor open hardly does).
    bool written = false;
    std::int64_t position = 0;
    for (int step = 0; ! written && step < 6000; ++step)
    {
        // checkDue is not called in this loop, so the rows must come from the logger's own thread.
        // The position stops at 192000, 4 s, which is beyond both rows looked for below.
        f.timeLine.setPosition (Time (std::min<std::int64_t> (position += 4800, 192000), 48000.0));
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        const auto text = juce::String (readBytes (file));
        // Either row will do. Both fall on a whole second for which the fixture has a value.
        written = text.contains ("\r\n00:00:01:000;48000;-23.0;-18.3\r\n") || text.contains ("\r\n00:00:03:000;144000;-23.0;-\r\n");
    }

    EXPECT_TRUE (written); // a loaded machine is slow: up to 30 s
    EXPECT_TRUE (f.logger.waitUntilWritten (5000));
}

//==================================================================================================
TEST (ConstantLogger, GeneratorRowsAndTimeCells)
{
    LoggerFixture f;
    ConstantLogger::GenerateConfiguration c;
    c.separator = ";";

    // Rows cover [t, t + step) and stop when the next row would end after the range.
    c.range = { Time (0, 48000.0), Time (100000, 48000.0) };
    // The row starting at 96000 would end at 144000, past the range's end at 100000, so two rows
    // remain. Generated text has no line ending after its last row, unlike the log file.
    EXPECT_EQ (f.logger.generate (c), "00:00:00:000;0;-23.4;-\r\n00:00:01:000;48000;-23.0;-18.3");

    // A predicate that refuses a value prints "-"; a row with no accepted value is left out.
    c.includePredicate = [] (const RealtimeParameterIdentifier& id, double) { return id == Ids::maxMomentaryLoudness(); };
    // The first row had a value in the refused column alone, so it disappears. The second keeps
    // its place for that column with a dash.
    EXPECT_EQ (f.logger.generate (c), "00:00:01:000;48000;-;-18.3");

    // Excluded and disabled columns are left out of header and rows.
    c.includePredicate = [] (const RealtimeParameterIdentifier&, double) { return true; };
    c.excludedIdentifiers = { Ids::integratedLoudness() };
    c.writeHeader = true;
    c.range = { Time (48000, 48000.0), Time (96000, 48000.0) };
    EXPECT_EQ (f.logger.generate (c), "Time [HH::MM::SS::MS];Time [Samples];max. M\r\n00:00:01:000;48000;-18.3");

    // An interval that gives no whole sample writes no rows instead of never ending.
    c.intervalInSeconds = 1.0e-9;
    // 1.0e-9 s at 48 kHz is 0.000048 samples, which gives no whole step, and a loop that advanced
    // by 0 would not end. The header is still written.
    EXPECT_EQ (f.logger.generate (c), "Time [HH::MM::SS::MS];Time [Samples];max. M");

    struct TimeCell
    {
        std::int64_t samples;
        double rate;
        const char* text;
    };

    // 178826400 / 48000 is 3725.55 s, or 1 h 2 min 5.55 s. The last case is 360000 s, exactly 100
    // hours: hours may grow to three digits and do not wrap after a day, and its sample count no
    // longer fits in 32 bits.
    for (const auto& t : { TimeCell { 0, 48000.0, "00:00:00:000" },
                           TimeCell { 208800, 48000.0, "00:00:04:350" }, // 4.35 s stays whole
                           TimeCell { -44100, 44100.0, "-00:00:01:000" },
                           TimeCell { 178826400, 48000.0, "01:02:05:550" },
                           TimeCell { 17280000000, 48000.0, "100:00:00:000" } })
        EXPECT_EQ (ConstantLogger::formatTime (t.samples, t.rate), t.text);

    EXPECT_EQ (ConstantLogger::formatOneDecimal (-23.44), "-23.4");
    EXPECT_EQ (ConstantLogger::formatOneDecimal (0.0), "0.0");
}

TEST (ConstantLogger, SavesAndRestoresItsSettings)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("Other.log");
    LoggerFixture f;
    f.logger.setFile (file);
    f.logger.setLoggingEnabled (false);
    f.logger.setIntervalInSeconds (2.5f);
    f.tick (0);

    juce::ValueTree saved ("ConstantLogger");
    EXPECT_EQ (f.logger.save (saved), 0);
    // These property names are the stored form of the settings. If one were changed, values saved
    // under the old name would no longer be found.
    EXPECT_EQ (saved["file"].toString(), file.getFullPathName());
    EXPECT_FALSE ((bool) saved["shoudLog"]);
    EXPECT_EQ ((double) saved["intervalInSeconds"], 2.5);
    ASSERT_TRUE (saved["disabledProviderIDs"].isArray());
    // The one entry is the loudness range column that the fixture switched off.
    EXPECT_EQ (saved["disabledProviderIDs"].size(), 1);

    LoggerFixture other;
    EXPECT_EQ (other.logger.restore (saved, juce::dontSendNotification), 0);
    EXPECT_EQ (other.logger.getFile(), file);
    EXPECT_FALSE (other.logger.isLoggingEnabled());
    EXPECT_FLOAT_EQ (other.logger.getIntervalInSeconds(), 2.5f);
    EXPECT_TRUE (other.logger.isProviderDisabled (Ids::loudnessRange()));
    EXPECT_FALSE (file.exists()) << "restore creates nothing";

    // Damaged or missing entries: the list becomes empty, logging defaults to on.
    juce::ValueTree damaged ("ConstantLogger");
    damaged.setProperty ("disabledProviderIDs", "not a list", nullptr);
    damaged.setProperty ("lastLoggedTime", "garbage", nullptr);
    EXPECT_EQ (other.logger.restore (damaged, juce::dontSendNotification), 0);
    EXPECT_TRUE (other.logger.isLoggingEnabled());
    EXPECT_TRUE (other.logger.getDisabledProviderIDs().isEmpty());
    // The damaged tree has no file entry, and the path already set is kept. The other two settings
    // fall back to defaults instead of keeping their values.
    EXPECT_EQ (other.logger.getFile(), file);
}

TEST (ConstantLogger, EveryLoggerThatWritesHoldsADefaultFileOfItsOwn)
{
    ManualTimeLine timeLine;
    const auto nameOf = [] (const ConstantLogger& logger) { return logger.getDefaultFile().getFileName(); };

    auto first = std::make_unique<ConstantLogger> (timeLine.source());
    auto second = std::make_unique<ConstantLogger> (timeLine.source());
    // Built between the second and the third logger, so if it did reserve a name, the third would
    // end up with number 4.
    const ConstantLogger privateOne (timeLine.source(), false);
    auto third = std::make_unique<ConstantLogger> (timeLine.source());
    EXPECT_EQ (nameOf (*first), "ConstLog.log");
    EXPECT_EQ (nameOf (*second), "ConstLog 2.log");
    EXPECT_EQ (nameOf (privateOne), "ConstLog.log") << "writes nothing, so takes no name";
    EXPECT_EQ (nameOf (*third), "ConstLog 3.log");
    EXPECT_EQ (first->getDefaultFile().getParentDirectory(), second->getDefaultFile().getParentDirectory());

    // A name is free again once its logger is gone; the lowest free one is taken first.
    first.reset();
    second.reset();
    const ConstantLogger again (timeLine.source());
    const ConstantLogger andAgain (timeLine.source());
    EXPECT_EQ (nameOf (again), "ConstLog.log");
    EXPECT_EQ (nameOf (andAgain), "ConstLog 2.log");

    // Loggers built on several threads at once never share a name.
    third.reset();
    // The slots exist before the threads start, so each thread fills its own and the vector does
    // not grow meanwhile.
    std::vector<std::unique_ptr<ConstantLogger>> built (8);
    std::vector<std::thread> threads;
    for (auto& slot : built)
        threads.emplace_back ([&slot, &timeLine] { slot = std::make_unique<ConstantLogger> (timeLine.source()); });
    for (auto& thread : threads)
        thread.join();

    std::set<juce::String> names { nameOf (again), nameOf (andAgain) };
    for (const auto& logger : built)
        names.insert (nameOf (*logger));
    // A set drops duplicates, so it reaches 8 + 2 = 10 names only if all of them differ.
    EXPECT_EQ (names.size(), built.size() + 2);
    // Ten loggers hold names now and the lowest free number is taken first, so the numbers run
    // from 1 to 10 without a gap and number 10 must be among them.
    EXPECT_EQ (names.count ("ConstLog 10.log"), 1u);
}

TEST (ConstantLogger, APassThatJumpsBackIsLoggedToItsEndBeforeTheNextSegment)
{
    // One column with a value in every row of the first 10 s: -20.0 at 0 s, -21.0 at 1 s, ...
    std::map<std::int64_t, double> everyRow;
    // Having a value in each of these rows matters here, because a row without values is left out
    // of the file and its absence would prove nothing.
    for (int second = 0; second < 10; ++second)
        everyRow[second * 48000] = -20.0 - second;

    const std::string segment = "date: 7 Mar 2025 3:04:05pm\r\nprofile: P\r\nTime [HH::MM::SS::MS];Time [Samples];IL\r\n";
    // Writes the expected row by hand instead of through the logger's formatter. It has room for
    // one digit of seconds, enough for rows 0 to 9.
    const auto row = [] (int second)
    { return "00:00:0" + std::to_string (second) + ":000;" + std::to_string (second * 48000) + ";-" + std::to_string (20 + second) + ".0\r\n"; };

    struct Case
    {
        const char* what;
        std::vector<std::int64_t> ticksBefore; // positions the logger saw during the pass
        TimeRange pass;                        // the pass that then jumped back to 0
        std::string expected;
    };

    // 216000 is 4.5 s, so rows 0 to 3 are complete and the half row is dropped. 192000 is exactly
    // 4 s, and row 3 ends right there, so it counts. In the last case rows 0 to 5 were logged up
    // to 6.25 s; the later pass runs from 1 s to 3.125 s, lies before that point, and so gets a
    // segment of its own with rows 1 and 2.
    const Case cases[] = {
        { "part of the pass logged: the rest follows", { 0, 100000 }, { Time (0, 48000.0), Time (216000, 48000.0) },
          segment + row (0) + row (1) + row (2) + row (3) },
        { "nothing logged: the whole pass", {}, { Time (0, 48000.0), Time (216000, 48000.0) },
          segment + row (0) + row (1) + row (2) + row (3) },
        { "an exact end: its last row too", { 0 }, { Time (0, 48000.0), Time (192000, 48000.0) },
          segment + row (0) + row (1) + row (2) + row (3) },
        { "logged beyond a later, shorter pass: that pass from its start", { 0, 300000 }, { Time (48000, 48000.0), Time (150000, 48000.0) },
          segment + row (0) + row (1) + row (2) + row (3) + row (4) + row (5) + segment + row (1) + row (2) },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto file = scratch.get().getChildFile ("ConstLog.log");
        ManualTimeLine timeLine;
        ConstantLogger logger (timeLine.source());
        logger.setClock ([] { return afternoon; });
        logger.registerProvider (Ids::integratedLoudness(), std::make_unique<FixedColumn> ("IL", everyRow));
        logger.setNote ("profile: P");
        logger.setFile (file);

        const auto check = [&]
        {
            logger.checkDue();
            ASSERT_TRUE (logger.waitUntilWritten (5000));
        };

        for (auto t : c.ticksBefore)
        {
            timeLine.setPosition (Time (t, 48000.0));
            check();
        }

        // The jump back: the new pass has run a little when the logger next looks.
        timeLine.jumpBack (c.pass, Time (0, 48000.0));
        // 4800 samples are 0.1 s, less than one row, so what is written now can only belong to the
        // pass that ended.
        timeLine.setPosition (Time (4800, 48000.0));
        check();
        check(); // the same ended pass is logged once

        // The next segment starts where the new pass began.
        timeLine.setPosition (Time (100000, 48000.0));
        // 100000 completes rows 0 and 1 of the new pass. They follow under a fresh head, after
        // everything owed to the old one.
        check();

        EXPECT_EQ (readBytes (file), c.expected + segment + row (0) + row (1)) << c.what;
    }
}

TEST (ConstantLogger, AnotherSetOfColumnsStartsASegment)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ConstLog.log");
    LoggerFixture f;
    f.logger.setFile (file);
    // The same provider is used under several names. Its values start at 96000, so rows written
    // after the replacement can be told from those written before it.
    const auto columnWithEveryRow = [] (const char* name)
    { return std::make_unique<FixedColumn> (name, std::map<std::int64_t, double> { { 96000, -1.0 }, { 144000, -2.0 }, { 192000, -3.0 } }); };

    f.tick (0);
    f.tick (100000);
    f.logger.registerProvider (Ids::integratedLoudness(), columnWithEveryRow ("IL")); // replaced: same columns
    // Row 96000 now shows the new provider's -1.0 under the old head, because what starts a
    // segment is the set of columns and not the object behind a column.
    f.tick (150000);
    f.logger.registerProvider (Ids::maxShortTermLoudness(), columnWithEveryRow ("max. S"));
    f.tick (200000);
    EXPECT_TRUE (f.logger.unregisterProvider (Ids::maxMomentaryLoudness()));
    // The second call finds nothing to remove and says so with false.
    EXPECT_FALSE (f.logger.unregisterProvider (Ids::maxMomentaryLoudness()));
    // 240000 is exactly 5 s, the end of the row that starts at 192000, so that row is complete and
    // gets written.
    f.tick (240000);

    const auto text = juce::String (readBytes (file));
    EXPECT_EQ (text, "date: 7 Mar 2025 3:04:05pm\r\nprofile: EBU R128 ('20)\r\nTime [HH::MM::SS::MS];Time [Samples];IL;max. M\r\n"
                     "00:00:00:000;0;-23.4;-\r\n00:00:01:000;48000;-23.0;-18.3\r\n"
                     "00:00:02:000;96000;-1.0;-\r\n"
                     "date: 7 Mar 2025 3:04:05pm\r\nprofile: EBU R128 ('20)\r\nTime [HH::MM::SS::MS];Time [Samples];IL;max. M;max. S\r\n"
                     "00:00:03:000;144000;-2.0;-;-2.0\r\n"
                     "date: 7 Mar 2025 3:04:05pm\r\nprofile: EBU R128 ('20)\r\nTime [HH::MM::SS::MS];Time [Samples];IL;max. S\r\n"
                     "00:00:04:000;192000;-3.0;-3.0\r\n");
    EXPECT_EQ (f.logger.getProviderIdentifiers().size(), 3u) << "IL, LRA (switched off) and max. S";
}

//==================================================================================================
namespace
{
/** A value in every row of the first `seconds` at 48 kHz: -20.0 at 0 s, -21.0 at 1 s, ... */
std::map<std::int64_t, double> everySecond (int seconds)
{
    std::map<std::int64_t, double> values;
    for (int second = 0; second < seconds; ++second)
        values[second * 48000] = -20.0 - second;
    return values;
}

/** A logger with one column "IL" that has a value in every row of the first 1000 s. */
struct OneColumnLogger
{
    explicit OneColumnLogger (const juce::File& file)
    {
        logger.setClock ([] { return afternoon; });
        logger.registerProvider (Ids::integratedLoudness(), std::make_unique<FixedColumn> ("IL", everySecond (1000)));
        logger.setNote ("profile: P");
        // An empty file means that the caller sets the target itself, as the tests of the default
        // file do once the logger has chosen its name.
        if (file != juce::File())
            logger.setFile (file);
    }

    void tick (std::int64_t samples)
    {
        timeLine.setPosition (Time (samples, 48000.0));
        logger.checkDue();
        ASSERT_TRUE (logger.waitUntilWritten (5000));
    }

    ManualTimeLine timeLine;
    // Stands after the time line it is built from, so it is also destroyed before it.
    ConstantLogger logger { timeLine.source() };
};

const std::string segmentStart = "date: 7 Mar 2025 3:04:05pm\r\nprofile: P\r\nTime [HH::MM::SS::MS];Time [Samples];IL\r\n";

// Formats with the logger's own functions, so tests that use it check which rows arrive and where.
// The format itself is checked against literal text in other tests.
std::string rowOf (int second)
{
    return (juce::String (ConstantLogger::formatTime (second * 48000, 48000.0)) + ";" + juce::String (second * 48000) + ";"
            + ConstantLogger::formatOneDecimal (-20.0 - second) + "\r\n").toStdString();
}

bool waitForFile (const juce::File& file, juce::ChildProcess& child)
{
    // Polls each millisecond for at least a minute, but gives up as soon as the child has ended.
    // The file is looked for once more in that case, since the child may have made it just before
    // it left.
    for (int i = 0; i < 60000 && ! file.exists(); ++i)
    {
        if (! child.isRunning())
            return file.exists();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return file.exists();
}

// Set in the child's environment alone. Its presence tells the test below which of its two roles
// to play.
const char* const childRoleVariable = "ORVALA_TEST_LOG_CHILD";
} // namespace

TEST (ConstantLogger, ADefaultFileBelongsToOneProcessAtATime)
{
    // Read for the child's sake: the variable it inherits points at the parent's scratch folder,
    // where both marker files go.
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable (ConstantLogger::defaultFolderVariable, {}));

    // The test starts its own program again with a filter for this one test, so the same body runs
    // in both processes and splits here.
    if (std::getenv (childRoleVariable) != nullptr)
    {
        // The other process: logs into its default file, says so, and holds it until told to go.
        OneColumnLogger child ({});
        child.logger.setFile (child.logger.getDefaultFile());
        child.tick (0);
        child.tick (96000);
        // Written after the ticks, so when the parent sees it the child already has its log file
        // open for itself and its rows are in it.
        ASSERT_TRUE (folder.getChildFile ("child-ready").replaceWithText ("ready"));
        // Bounded to about two minutes, so that a parent that died does not leave this process
        // running for good.
        for (int i = 0; i < 120000 && ! folder.getChildFile ("parent-done").exists(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return;
    }

    ScratchFolder scratch;
    // Set before the child starts, because a process receives its environment at the start. Both
    // processes then choose their default names in the same folder.
    const ScopedEnvironment logFolder (ConstantLogger::defaultFolderVariable, scratch.get().getFullPathName());
    juce::ChildProcess child;
    {
        // The inner block limits the role to the moment of starting. The child keeps its copy,
        // while this process is free of the variable again.
        const ScopedEnvironment role (childRoleVariable, "1");
        ASSERT_TRUE (child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                      "--gtest_filter=ConstantLogger.ADefaultFileBelongsToOneProcessAtATime" }));
    }
    ASSERT_TRUE (waitForFile (scratch.get().getChildFile ("child-ready"), child)) << child.readAllProcessOutput();

    // This process's first logger takes number 1 in the process, finds "ConstLog.log" held by the
    // other process, and moves on.
    const auto first = scratch.get().getChildFile ("ConstLog.log");
    const auto second = scratch.get().getChildFile ("ConstLog 2.log");
    {
        // The braces end this logger's life before the last part of the test, so it no longer
        // holds a name when the later logger looks for one.
        OneColumnLogger parent ({});
        parent.logger.setFile (parent.logger.getDefaultFile());
        parent.tick (0);
        parent.tick (144000);
        // The logger was given "ConstLog.log" and moved to number 2 by itself when it came to
        // write. Both getters must report the file really in use.
        EXPECT_EQ (parent.logger.getFile().getFullPathName(), second.getFullPathName());
        EXPECT_EQ (parent.logger.getDefaultFile().getFullPathName(), second.getFullPathName());
        EXPECT_FALSE (parent.logger.getWriteStatus().failing);
    }
    EXPECT_EQ (readBytes (first), segmentStart + rowOf (0) + rowOf (1)) << "the other process's rows alone";
    EXPECT_EQ (readBytes (second), segmentStart + rowOf (0) + rowOf (1) + rowOf (2));

    ASSERT_TRUE (scratch.get().getChildFile ("parent-done").replaceWithText ("done"));
    // The child holds its file until it has ended, so the last part of the test may not begin
    // earlier.
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // The exit code is not enough, because gtest also returns 0 when a filter matches no test.
    // This line shows that the child really ran one.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;

    // With the other process gone, its file is free again.
    OneColumnLogger later ({});
    later.logger.setFile (later.logger.getDefaultFile());
    later.tick (0);
    later.tick (48000);
    EXPECT_EQ (later.logger.getFile().getFullPathName(), first.getFullPathName());
    // The file is taken over and not emptied: the earlier rows stay, and the new logger adds its
    // own segment below them.
    EXPECT_EQ (readBytes (first), segmentStart + rowOf (0) + rowOf (1) + segmentStart + rowOf (0));
}

TEST (ConstantLogger, AnotherWritersLinesAreNeverTakenBack)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ConstLog.log");
    OneColumnLogger f (file);

    // Another program appends lines to the same file, as fast as it can, while the logger writes
    // 200 batches.
    std::atomic<bool> stop { false };
    // A plain int will do, because the test reads it only after the writing thread has been
    // joined.
    int otherLines = 0;
    std::thread other ([&] {
        while (! stop.load())
        {
            const auto line = "other " + std::to_string (otherLines) + "\r\n";
            // O_APPEND puts each write at the end of the file as it is at that moment, so this
            // writer does not overwrite the logger's lines. Opening anew each time makes it behave
            // like a program of its own.
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            // The number moves on only after a whole line was written, so the lines counted run
            // from 0 without a gap.
            if (fd >= 0 && ::write (fd, line.data(), line.size()) == (ssize_t) line.size())
                ++otherLines;
            if (fd >= 0)
                ::close (fd);
        }
    });
    // 201 checks give 200 rows. The first, at 0, merely begins the segment, and the check at
    // second n completes row n - 1.
    for (int second = 0; second <= 200; ++second)
        f.tick (second * 48000);
    stop = true;
    other.join();

    EXPECT_FALSE (f.logger.getWriteStatus().failing) << f.logger.getWriteStatus().message;
    const auto lines = juce::StringArray::fromLines (juce::String (readBytes (file)));
    // A multiset keeps duplicates, so a count of exactly 1 rules out both a lost line and one
    // written twice.
    std::multiset<juce::String> found (lines.begin(), lines.end());
    for (int n = 0; n < otherLines; ++n)
        ASSERT_EQ (found.count ("other " + juce::String (n)), 1u) << "line " << n << " of " << otherLines;
    for (int second = 0; second < 200; ++second)
        ASSERT_EQ (found.count (juce::String (rowOf (second)).trimEnd()), 1u) << "row " << second;
    // Growth caused by the other writer must not be mistaken for a replaced file, which would
    // start another head.
    EXPECT_EQ (found.count ("date: 7 Mar 2025 3:04:05pm"), 1u);
}

TEST (ConstantLogger, ACutShortWriteIsTakenBackAndWrittenWhole)
{
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ConstLog.log");
    ASSERT_TRUE (file.replaceWithText ("other line\r\n"));
    OneColumnLogger f (file);
    // Begins the segment without writing, so the file still has its 12 bytes when the limit is
    // worked out below.
    f.tick (0);

    // A file size limit cuts the batch short after 20 bytes, as a full disk would.
    struct rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the logger can handle.
    const auto previousSignal = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    // The limit applies to the size of the whole file: 12 bytes already there plus 20 make 32.
    // Only the soft limit is lowered, so it can be raised again without special rights.
    limit.rlim_cur = (rlim_t) file.getSize() + 20;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
    f.tick (96000);
    ::setrlimit (RLIMIT_FSIZE, &previous);
    // The limit and the signal apply to the whole process, so both are put back before anything is
    // checked or written again.
    std::signal (SIGXFSZ, previousSignal);

    EXPECT_TRUE (f.logger.getWriteStatus().failing);
    EXPECT_TRUE (f.logger.getWriteStatus().message.contains (file.getFullPathName())) << f.logger.getWriteStatus().message;
    EXPECT_EQ (readBytes (file), "other line\r\n") << "its own 20 bytes taken back, no more";

    // The two rows from the failed batch and the one newly due arrive together, under a single
    // head.
    f.tick (144000);
    EXPECT_FALSE (f.logger.getWriteStatus().failing);
    EXPECT_EQ (readBytes (file), "other line\r\n" + segmentStart + rowOf (0) + rowOf (1) + rowOf (2));
}

TEST (ConstantLogger, AFileDeletedReplacedOrEmptiedStartsWithItsThreeLines)
{
    struct Case
    {
        const char* what;
        // Run between two checks, while the logger still believes that its segment has begun.
        std::function<void (const juce::File&)> change;
        std::string expected; // after the rows of 0 s and 1 s, then the change, then the row of 2 s
    };

    // A replaced file exists under the same name, so looking for the name is not enough; an
    // emptied one is still the same file, so its identity is not enough either. The last case is
    // the control, in which the row simply follows. In the first three the rows of 0 s and 1 s are
    // not written again, since they had already reached the disk.
    const Case cases[] = {
        { "deleted", [] (const juce::File& file) { file.deleteFile(); }, segmentStart + rowOf (2) },
        { "replaced",
          [] (const juce::File& file) {
              const auto other = file.getSiblingFile ("other.txt");
              other.replaceWithText ("another file\r\n");
              ASSERT_TRUE (other.moveFileTo (file));
          },
          "another file\r\n" + segmentStart + rowOf (2) },
        { "emptied", [] (const juce::File& file) { ASSERT_TRUE (file.replaceWithText ({})); }, segmentStart + rowOf (2) },
        { "left alone", [] (const juce::File&) {}, segmentStart + rowOf (0) + rowOf (1) + rowOf (2) },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto file = scratch.get().getChildFile ("ConstLog.log");
        OneColumnLogger f (file);
        f.tick (0);
        f.tick (96000);
        ASSERT_EQ (readBytes (file), segmentStart + rowOf (0) + rowOf (1)) << c.what;

        c.change (file);
        // 144000 makes row 2 due and no other, so whatever else appears in the file was added
        // because of the change.
        f.tick (144000);
        EXPECT_EQ (readBytes (file), c.expected) << c.what;
    }
}
