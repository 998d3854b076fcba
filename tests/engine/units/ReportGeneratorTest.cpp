/*
 * These tests write loudness reports from columns with fixed values and check the files, one of
 * them byte for byte against a golden file. A fixture ties together a hand-set time line, a
 * logger, the built-in profiles and a generator with a fixed clock, so the text does not depend on
 * real audio or the time of day. A test adds columns, calls createReport and reads the file back.
 * The rest covers a measurement with no violations, a report without a checker, and failures that
 * must not damage existing files.
 */
#include "engine/units/ReportGenerator.h"
#include "engine/base/ProductInfo.h"
#include "LogTestSupport.h"
#include "profiles/BuiltInProfiles.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileManager.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Audio::ReportGenerator;
using Audio::Time;
using Audio::TimeRange;
namespace Ids = ParameterIdentifiers;

namespace
{
// The true peak of the first channel alone, as opposed to the maximum over the channels. It is a
// column of its own and is kept out of the table.
const RealtimeParameterIdentifier maxTruePeakOfChannel0 (Ids::maxTruePeak(), "@ [0]");

/** The engine's columns over fixed values, "EBU R128 ('20)" active with its optional maximum
    momentary and short-term loudness switched on, a stereo 48 kHz stream and a fixed clock. */
struct ReportFixture
{
    /** `range` is the measured span; the columns read their whole-measurement values there. */
    explicit ReportFixture (TimeRange range)
    {
        // The range must be set before columns are added, because addColumn copies it from the
        // time line.
        timeLine.setRange (range);

        Processing::addBuiltInProfiles (profiles);

        // The profile is chosen by its exact name, after the built-in ones have been added.
        profiles.activeProfileId = "EBU R128 ('20)";
        auto& profile = profiles.getActiveProfile();
        profile.setValueEnabled (Ids::maxMomentaryLoudness(), true);
        profile.setValueEnabled (Ids::maxShortTermLoudness(), true);

        // juce::Time counts months from zero, so 2 is March. The last argument asks for local
        // time, so the text is the same in any time zone.
        report.setClock ([] { return juce::Time (2025, 2, 7, 15, 4, 5, 0, true); });
        // The checker asks for the ratio through the fixture, so a test may change speechRatio
        // later. The captured pointer also means the fixture must not be moved or copied.
        report.setChecker (std::make_unique<Compliancy::DialogAwareChecker> (profile, [this] { return speechRatio; }));
        // These columns are left out of the table of violations; their whole-measurement values
        // can still be reported.
        report.setTableExcludedIdentifiers ({ Ids::integratedLoudness(), Ids::loudnessRange(), Ids::dialogRatio(),
                                              Ids::dialogLoudness(), maxTruePeakOfChannel0 });
    }

    // Registers a column with values for single rows, keyed by start sample, and optionally one
    // value for the whole measurement.
    void addColumn (const RealtimeParameterIdentifier& id, std::map<std::int64_t, double> rows, std::optional<double> whole)
    {
        auto column = std::make_unique<FixedColumn> (id.getShortName(), std::move (rows), whole);
        // The column takes the range as it is now. If a test changes the time line's range
        // afterwards, the column's whole value no longer answers for it.
        column->wholeRange = timeLine.source().getRange();
        logger.registerProvider (id, std::move (column));
    }

    // The order of the members matters: the logger reads the time line and the report refers to
    // the logger and the profiles, so each is built after what it uses and destroyed before it.
    ManualTimeLine timeLine;
    Audio::ConstantLogger logger { timeLine.source(), false };
    Processing::ProfileManager profiles;
    float speechRatio = 10.0f;
    ReportGenerator report { logger, profiles, [] { return ReportGenerator::StreamProperties { 48000.0, juce::AudioChannelSet::stereo() }; } };
};

// 24000 samples at 48 kHz are 0.5 s.
const TimeRange halfSecond { Time (0, 48000.0), Time (24000, 48000.0) };
} // namespace

TEST (ReportGenerator, WritesTheReportByteForByte)
{
    ReportFixture f (halfSecond);
    // A column without rows offers just its whole-measurement value and adds nothing to the table.
    f.addColumn (Ids::integratedLoudness(), {}, -22.5);
    f.addColumn (Ids::dialogLoudness(), {}, -30.0);
    f.addColumn (Ids::dialogRatio(), {}, 10.0);
    // No profile has a target for the dialogue loudness range: its column has values but cannot
    // be judged, and the table goes on without it.
    f.addColumn (Ids::dialogLoudnessRange(), { { 0, 3.0 } }, 3.0);
    f.addColumn (Ids::loudnessRange(), {}, 4.0);
    // This one has rows but no value for the whole measurement, so the report must cope with the
    // gap.
    f.addColumn (Ids::maxMomentaryLoudness(), { { 4800, -10.0 }, { 9600, -20.0 } }, std::nullopt);
    f.addColumn (Ids::maxShortTermLoudness(), { { 9600, -17.0 }, { 14400, -19.0 } }, -17.5);
    f.addColumn (Ids::maxTruePeak(), { { 0, -3.0 }, { 19200, -0.5 } }, -0.5);
    f.addColumn (maxTruePeakOfChannel0, { { 19200, -0.5 } }, -0.5);

    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("ORVALA Report 07.03.25.txt");
    // The older text has 24 * 200 = 4800 characters, so that a write over the old file without
    // replacing it would leave a tail behind and fail the comparison.
    file.replaceWithText (juce::String::repeatedString ("an older, longer report\n", 200));

    ASSERT_TRUE (f.report.createReport (file)) << f.report.getLastError();
    // The golden file holds "{version}" where the report names this build's version, the text the
    // about box and the setup page show too.
    const auto version = ProductInfo::getVersionText();
    EXPECT_TRUE (juce::String (readBytes (file)).contains ("\r\nVersion: " + version + "\r\n"));
    // The comparison is on bytes, so line endings and padding count too. Only the version is
    // filled in beforehand, because it changes from build to build.
    EXPECT_EQ (readBytes (file), juce::String (golden ("Report.txt")).replace ("{version}", version).toStdString());
    // The report must be the only entry in the folder: a temporary file left beside it would make
    // the count two.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
}

TEST (ReportGenerator, CompliantMeasurementHasAHeaderOnlyTable)
{
    // 1 h 2 min 5.5 s.
    const TimeRange span { Time (0, 48000.0), Time (178824000, 48000.0) };
    // 178824000 / 48000 = 3725.5 s, which is 3600 + 120 + 5.5 and has to appear as 01:02:05:500.
    ReportFixture f (span);
    f.addColumn (Ids::integratedLoudness(), {}, -23.0);
    f.addColumn (Ids::dialogLoudness(), {}, -30.0);
    f.addColumn (Ids::dialogRatio(), {}, 10.0);
    f.addColumn (Ids::loudnessRange(), {}, 4.0);
    f.addColumn (Ids::maxMomentaryLoudness(), { { 4800, -20.0 } }, -20.0);
    f.addColumn (Ids::maxShortTermLoudness(), { { 9600, -21.0 } }, -21.0);
    f.addColumn (Ids::maxTruePeak(), { { 0, -3.0 } }, -3.0);

    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("report.txt");
    ASSERT_TRUE (f.report.createReport (file)) << f.report.getLastError();
    const auto text = juce::String (readBytes (file));

    EXPECT_TRUE (text.contains ("\r\nAudio duration           : 01:02:05:500 [H:M:S:MS]\r\n"));
    EXPECT_TRUE (text.contains ("\r\nCompliancy               : YES\r\n"));
    // The columns do have rows, but none breaks a limit, so the text ends with the table's header
    // and not even a line break after it.
    EXPECT_TRUE (text.endsWith ("\r\n\r\nTime [HH::MM::SS::MS]|Time [Samples]  |max. M          |max. S          |max. TP         "));
}

TEST (ReportGenerator, WithoutCheckerNothingIsJudged)
{
    ReportFixture f (halfSecond);
    f.addColumn (Ids::integratedLoudness(), {}, -23.0);
    // Without a checker the report is still written, but it ends after the heading for the
    // details, with no verdict and no table header.
    f.report.setChecker (nullptr);

    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("report.txt");
    ASSERT_TRUE (f.report.createReport (file));

    EXPECT_TRUE (juce::String (readBytes (file))
                     .endsWith ("Used profile/standard    : EBU R128 ('20)\r\n\r\n"
                                "PROFILE: EBU R128 ('20)\r\n\r\n\r\nDetailed Compliancy: \r\n\r\n\r\n"));
}

TEST (ReportGenerator, FailuresAreReportedAndLeaveTheFileAlone)
{
    ScratchFolder scratch;
    // An ordinary file that is used below as if it were a folder, so that the report's path cannot
    // exist.
    const auto plainFile = scratch.get().getChildFile ("plain");
    plainFile.replaceWithText ("not a folder");

    {
        ReportFixture f (halfSecond);
        // Clears the range the fixture has set. With nothing measured, the report must fail before
        // it opens the existing file.
        f.timeLine.setRange (std::nullopt); // nothing measured yet
        const auto existing = scratch.get().getChildFile ("existing.txt");
        existing.replaceWithText ("keep me");

        EXPECT_FALSE (f.report.createReport (existing));
        EXPECT_EQ (readBytes (existing), "keep me");
        EXPECT_TRUE (f.report.getLastError().isNotEmpty());
    }

    // Four targets that cannot be written: below an ordinary file, in a folder that does not
    // exist, in the Linux /proc file system, and the scratch folder itself.
    for (const auto& target : { plainFile.getChildFile ("report.txt"), scratch.get().getChildFile ("missing").getChildFile ("report.txt"),
                                juce::File ("/proc/report.txt"), scratch.get() })
    {
        // A new fixture for each target, so that an error text from the target before cannot make
        // the check pass.
        ReportFixture f (halfSecond);
        f.addColumn (Ids::integratedLoudness(), {}, -23.0);

        EXPECT_FALSE (f.report.createReport (target)) << target.getFullPathName();
        EXPECT_TRUE (f.report.getLastError().isNotEmpty()) << target.getFullPathName();
    }

    // The attempt to write below this file must not have replaced it with a folder.
    EXPECT_EQ (readBytes (plainFile), "not a folder");
}
