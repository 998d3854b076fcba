/*
 * Turns the logger's measured span into text and swaps it into place on disk. createReport asks
 * the time line for its range, lets buildReport assemble the text and hands that to
 * writeWholeFile, whose failure message ends up in lastError. Numbers come from the logger's
 * providers, targets from the active profile and verdicts from the checker. Without a checker
 * isShown rejects every value, so the target and result sections keep their headings but have no
 * rows.
 */
#include "engine/units/ReportGenerator.h"

#include "engine/units/ConstantLogger.h"
#include "engine/base/ProductInfo.h"
#include "profiles/ProfileManager.h"

#include <cstdio>
#include <filesystem>

namespace Audio
{

namespace
{
const char* const lineEnd = "\r\n";
constexpr int labelWidth = 25;
constexpr int valueWidth = 6;
// Widening 0.1f gives about 0.1000000015, not the double 0.1, and that is the interval the logger
// receives.
constexpr double tableIntervalInSeconds = (double) 0.1f;
// Passed to the overall check, the detail lines and the table predicate alike, so the three judge
// in the same state.
constexpr int judgedState = Compliancy::DialogAwareChecker::pausedState;

// Pads the label to 25 characters before the separator: "Sample rate" has 11, so 14 spaces follow
// it. A longer label is not cut and pushes its value to the right.
juce::String labelled (const juce::String& label, const juce::String& value)
{
    return ReportGenerator::Utils::padCell (label, labelWidth, 0, 0) + ReportGenerator::Utils::labelSeparator() + value + lineEnd;
}

/** The long name, with "*" for a mandatory value. */
juce::String labelOf (const Processing::Value& value)
{
    // The star is part of the text, so a column width measured on the bare name is one short for a
    // mandatory value.
    return value.identifier.getLongName() + (value.type == Processing::Value::mandatory ? "*" : "");
}

juce::String scaleTextOf (const Processing::Value& value)
{
    // The scale text is decoded as UTF-8 explicitly, because juce::String's plain char constructor
    // expects ASCII.
    return juce::String::fromUTF8 (value.scale.getText().c_str());
}

// Every failure returns before the swap at the end, which leaves the target untouched; the
// temporary file is removed by its destructor.
juce::Result writeWholeFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File())
        return juce::Result::fail ("No report file was given.");

    if (file.isDirectory())
        return juce::Result::fail (file.getFullPathName() + " is a folder.");

    // The temporary file is created in the target's own folder, so that folder has to exist first.
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("The folder " + file.getParentDirectory().getFullPathName() + " does not exist.");

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const juce::CharPointer_UTF8 utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, which does not belong in the file: "abc" reports 4
    // and 3 bytes are written.
    const auto numBytes = utf8.sizeInBytes() - 1;

    {
        // The inner scope closes the stream before the size is read and the file moved; Windows
        // refuses to move a file that is still open for writing.
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (stream.failedToOpen())
            return juce::Result::fail ("Could not write the report next to " + file.getFullPathName() + ": "
                                       + stream.getStatus().getErrorMessage());

        const bool written = stream.write (utf8.getAddress(), numBytes);
        // Up to 16384 bytes may still wait in the stream's buffer, so a full disk can show only
        // here; the status is therefore read after the flush.
        stream.flush();

        if (! written || stream.getStatus().failed())
            return juce::Result::fail ("Could not write the report " + file.getFullPathName() + ": "
                                       + (stream.getStatus().failed() ? stream.getStatus().getErrorMessage() : juce::String ("the disk may be full")));
    }

    std::error_code error;

    // The error_code overload does not throw, and the right side of || reads error only after the
    // call has set it.
    if (std::filesystem::file_size (temporary.getFile().getFullPathName().toStdString(), error) != numBytes || error)
        return juce::Result::fail ("Could not write the report " + file.getFullPathName() + ": the disk may be full");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not replace the report " + file.getFullPathName() + ".");

    return juce::Result::ok();
}
} // namespace

const char* const ReportGenerator::title = "****** ORVALA Report ******";

ReportGenerator::ReportGenerator (ConstantLogger& loggerToUse, Processing::ProfileManager& profileManagerToUse,
                                  std::function<StreamProperties()> streamPropertiesToUse)
    : logger (loggerToUse),
      profileManager (profileManagerToUse),
      streamProperties (std::move (streamPropertiesToUse)),
      clock ([] { return juce::Time::getCurrentTime(); })
{
}

ReportGenerator::~ReportGenerator() = default;

void ReportGenerator::setChecker (std::unique_ptr<Compliancy::DialogAwareChecker> newChecker)
{
    // The previous checker is destroyed here, so a pointer obtained earlier from getChecker
    // dangles afterwards.
    checker = std::move (newChecker);
}

void ReportGenerator::setTableExcludedIdentifiers (std::vector<RealtimeParameterIdentifier> identifiers)
{
    const std::lock_guard<std::mutex> lock (exclusionLock);
    tableExcludedIdentifiers = std::move (identifiers);
}

std::vector<RealtimeParameterIdentifier> ReportGenerator::getTableExcludedIdentifiers() const
{
    // The copy is made under the lock, so the caller can walk it while another thread sets a new
    // list.
    const std::lock_guard<std::mutex> lock (exclusionLock);
    return tableExcludedIdentifiers;
}

//==================================================================================================
bool ReportGenerator::hasMeasuredRange() const
{
    const auto& timeLine = logger.getTimeLine();
    // getRange may be unset; it is tested before the call, and an unset one counts as nothing
    // measured.
    return timeLine.getRange && timeLine.getRange().has_value();
}

bool ReportGenerator::createReport (const juce::File& file)
{
    lastError.clear();

    // The try covers both building and writing. A thrown C string is no std::exception and so has
    // its own clause, and the catch-all keeps the promise that nothing leaves this method.
    try
    {
        const auto& timeLine = logger.getTimeLine();
        const auto range = timeLine.getRange ? timeLine.getRange() : std::nullopt;

        if (! range.has_value())
        {
            lastError = "Nothing has been measured yet.";
            return false;
        }

        const auto written = writeWholeFile (file, buildReport (*range));

        if (written.failed())
            lastError = written.getErrorMessage();

        return written.wasOk();
    }
    catch (const std::exception& e)
    {
        lastError = juce::String ("Could not build the report: ") + e.what();
    }
    catch (const char* text)
    {
        lastError = juce::String ("Could not build the report: ") + text;
    }
    catch (...)
    {
        lastError = "Could not build the report.";
    }

    return false;
}

juce::String ReportGenerator::buildReport (const TimeRange& range)
{
    const auto& profile = profileManager.getActiveProfile();
    // Without a callback the defaults apply, and the report shows a sample rate of 0 and no
    // channels.
    const auto stream = streamProperties ? streamProperties() : StreamProperties {};
    const auto profileName = profile.identifier.toString();
    juce::String report;

    // Title block.
    report << title << lineEnd << "Version: " << ProductInfo::getVersionText() << lineEnd << lineEnd
           << labelled ("Report created on", clock().formatted ("%d.%m.%y %H:%M:%S")) << lineEnd;

    // Audio properties.
    report << labelled ("Audio duration", ConstantLogger::formatTime (range.end.samples - range.start.samples, range.end.sampleRate) + " [H:M:S:MS]")
           << labelled ("Sample rate", Utils::formatPlain (stream.sampleRate) + " [Hz]")
           << labelled ("Number of channels", juce::String (stream.layout.size()))
           << labelled ("Channel layout", stream.layout.getDescription()) << lineEnd;

    // Profile and overall verdict.
    report << labelled ("Used profile/standard", profileName);

    if (checker != nullptr)
        report << labelled ("Compliancy", isOverallCompliant (range) ? "YES" : "NO");

    report << lineEnd;

    // The profile's targets, in column order.
    report << "PROFILE: " << profileName << lineEnd << lineEnd;
    // The width is taken over all profile values, shown or not, and includes the star. One more
    // column is added when padding, so even the longest label has a space before the colon.
    int width = 0;

    for (const auto& value : profile.values)
        width = std::max (width, labelOf (value).length());

    // Targets follow the logger's columns, so a target without a column is missing here, while the
    // result list below walks the profile and prints it as "NO Data!".
    for (const auto& identifier : logger.getProviderIdentifiers())
    {
        const auto* value = profile.findValue (identifier);

        if (value == nullptr || ! isShown (profile, *value))
            continue;

        report << Utils::padCell (labelOf (*value), width + 1, 0, 0) << Utils::labelSeparator()
               << Utils::padCell (ConstantLogger::formatOneDecimal (value->value), valueWidth, 0, 2) << " " << scaleTextOf (*value);

        // Equal bounds mean there is no tolerance to print. Bounds of -1 and 1 with the unit LU
        // become " (-1 LU: 1 LU)".
        if (value->tolerance.getStart() != value->tolerance.getEnd())
        {
            const auto unit = juce::String::fromUTF8 (value->scaleRelative.unitLabel.c_str());
            report << " (" << Utils::formatPlain (value->tolerance.getStart()) << " " << unit << Utils::labelSeparator()
                   << Utils::formatPlain (value->tolerance.getEnd()) << " " << unit << ")";
        }

        report << lineEnd;
    }

    report << lineEnd;

    // Measured values with their verdicts, in profile order.
    report << "Detailed Compliancy: " << lineEnd << lineEnd;
    // Measured without the star this time, so the longest name, if mandatory, fills width + 1
    // exactly: 12 letters and the star make 13.
    width = 0;

    for (const auto& value : profile.values)
        width = std::max (width, value.identifier.getLongName().length());

    for (const auto& value : profile.values)
    {
        if (! isShown (profile, value))
            continue;

        report << Utils::padCell (labelOf (value), width + 1, 0, 0) << Utils::labelSeparator();
        const auto measured = measuredValue (value.identifier, range);

        // The checker is used below without a null test, which relies on isShown having returned
        // false for every value when there is none.
        if (! measured.has_value())
            report << "NO Data!";
        else
            report << Utils::padCell (ConstantLogger::formatOneDecimal (*measured), valueWidth, 0, 2) << " " << scaleTextOf (value) << " "
                   << juce::String (checker->checkValue (value.identifier, (float) *measured, value, judgedState).text);

        report << lineEnd;
    }

    report << lineEnd;

    // The intervals in which some judged value broke its target.
    if (checker != nullptr)
        Utils::buildInstantaniousParameterTableContent (*this, range, tableIntervalInSeconds, report);

    return report;
}

// A value is shown when the checker finds it relevant, or else when it is a parameter enabled in
// the profile. An exception from isRelevant only moves the decision to that second test, and a
// missing enabled flag counts as off.
bool ReportGenerator::isShown (const Processing::Profile& profile, const Processing::Value& value) const
{
    if (checker == nullptr)
        return false;

    try
    {
        if (checker->isRelevant (value.identifier))
            return true;
    }
    catch (...)
    {
        // A profile without the speech-ratio threshold cannot decide between integrated and
        // dialogue-gated loudness: neither is judged.
    }

    return value.type == Processing::Value::parameter && profile.findValueEnabled (value.identifier).value_or (false);
}

std::optional<double> ReportGenerator::measuredValue (const RealtimeParameterIdentifier& identifier, const TimeRange& range) const
{
    auto* provider = logger.findProvider (identifier);

    // hasValue must be asked first, because a provider may return a number for an empty span as
    // well: the true-peak column then gives its initial value, which would look like a
    // measurement.
    if (provider == nullptr || ! provider->hasValue (range))
        return std::nullopt;

    return provider->getValue (range);
}

// Needs a checker; buildReport calls it only when there is one. An exception from the check or
// from a provider gives "NO" rather than ending the report.
bool ReportGenerator::isOverallCompliant (const TimeRange& range) const
{
    try
    {
        // A value without a column counts as not measured.
        return checker->checkAll ([this, &range] (const RealtimeParameterIdentifier& identifier) { return measuredValue (identifier, range); },
                                  judgedState)
            .compliant;
    }
    catch (...)
    {
        return false;
    }
}

//==================================================================================================
juce::String ReportGenerator::Utils::padCell (const juce::String& text, int width, int gap, int alignment)
{
    // Text longer than the width gives a fill of 0 and is kept whole. For "ab" in width 5 the fill
    // is 3: alignment 0 gives "ab" and three spaces, 2 puts the three in front, and 1 puts one in
    // front and two behind.
    const auto fill = std::max (0, width - text.length());
    const auto spaces = [] (int n) { return juce::String::repeatedString (" ", std::max (0, n)); };
    juce::String cell;

    if (alignment == 2)
        cell << spaces (fill) << text;
    else if (alignment == 1 && fill >= 2)
        cell << " " << text << spaces (fill - 1);
    else
        cell << text << spaces (fill);

    return cell + spaces (gap);
}

juce::String ReportGenerator::Utils::labelSeparator()
{
    // The width equals the text, so the fill is 0, the centred case falls through to the
    // left-aligned one, and the single space comes from the gap.
    return padCell (":", 1, 1, 1);
}

juce::String ReportGenerator::Utils::formatPlain (double value)
{
    // %g switches to an exponent when six digits do not suffice, so 1234567 becomes "1.23457e+06";
    // 64 characters hold any such text.
    char text[64];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

void ReportGenerator::Utils::buildInstantaniousParameterTableContent (ReportGenerator& generator, const TimeRange& range,
                                                                       double intervalInSeconds, juce::String& text)
{
    // As a nested type of ReportGenerator, Utils may reach the generator's private members
    // directly.
    const auto& profile = generator.profileManager.getActiveProfile();
    const auto* checker = generator.checker.get();

    ConstantLogger::GenerateConfiguration configuration;
    configuration.range = range;
    configuration.intervalInSeconds = intervalInSeconds;
    configuration.writeHeader = true;
    configuration.separator = ";";
    // This is a copy, so the columns added below are excluded from this table only and the stored
    // list does not grow from report to report.
    configuration.excludedIdentifiers = generator.getTableExcludedIdentifiers();

    // A column without a target in the profile cannot be judged: leave it out.
    for (const auto& identifier : generator.logger.getProviderIdentifiers())
        if (profile.findValue (identifier) == nullptr)
            configuration.excludedIdentifiers.push_back (identifier);

    // True for a value that breaks its target, so the compliant ones are what the table leaves
    // out. It refers to the local profile, so the configuration must not outlive this call.
    configuration.includePredicate = [&profile, checker] (const RealtimeParameterIdentifier& identifier, double value)
    {
        const auto* target = profile.findValue (identifier);
        return checker != nullptr && target != nullptr && ! checker->checkValue (identifier, (float) value, *target, judgedState).compliant;
    };

    // Each of the two characters is a break of its own, so "a\r\nb" splits into "a", "" and "b";
    // the empty token becomes the empty line between rows.
    const auto lines = juce::StringArray::fromTokens (generator.logger.generate (configuration), "\r\n", "");
    juce::StringArray table;

    for (const auto& line : lines)
    {
        auto cells = juce::StringArray::fromTokens (line, ";", "");

        // Cells of at most one character, empty ones included, are widened to 22 and the others to
        // 16; a longer cell is not cut.
        for (auto& cell : cells)
            cell = padCell (cell, cell.length() < 2 ? 22 : 16, 0, 0);

        table.add (cells.joinIntoString ("|"));
    }

    text << table.joinIntoString (lineEnd);
}

} // namespace Audio
