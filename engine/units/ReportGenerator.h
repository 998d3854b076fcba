#pragma once

#include "engine/base/TimeRange.h"
#include "profiles/DialogAwareChecker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Processing
{
class ProfileManager;
}

namespace Audio
{

class ConstantLogger;

/** Writes the text report of the current measurement: a title block, the audio properties, the
    profile in use with its overall verdict, the profile's targets, the measured value of every
    judged target with its verdict, and a table of the 0.1-second intervals in which some judged
    value broke its target. Measured values come from the constant logger's columns over the
    span the time line measured; verdicts from the checker of the active profile.

    The report opens with "****** ORVALA Report ******"; lines end in CR LF. It is built
    completely in memory and then replaces the file in one move, so a report that cannot be
    written leaves the old file as it was and is reported as a failure.

    `createReport` runs on the message thread; the checker is replaced there too. The table
    exclusions may be set from the engine's preparation thread. */
class ReportGenerator
{
public:
    /** What the report says about the measured audio. */
    struct StreamProperties
    {
        /** The processor's current sample rate, Hz. */
        double sampleRate = 0.0;
        /** The measured (internal) channel layout. */
        juce::AudioChannelSet layout;
    };

    static const char* const title;       ///< "****** ORVALA Report ******"

    /** `logger` and `profileManager` must outlive the generator; `streamProperties` is asked on
        every report. */
    ReportGenerator (ConstantLogger& logger, Processing::ProfileManager& profileManager,
                     std::function<StreamProperties()> streamProperties);
    ~ReportGenerator();

    /** Writes the report into `file`, replacing what it held. False when the time line has no
        measured span (the file is left alone) or when the file cannot be written
        (`getLastError` says why). Never throws. Message thread. */
    bool createReport (const juce::File& file);

    /** Whether the time line holds a measured span, i.e. whether `createReport` has anything to
        write. Message thread. */
    bool hasMeasuredRange() const;

    /** Why the last `createReport` failed; empty after a success. */
    juce::String getLastError() const { return lastError; }

    /** The complete text of the report over `range` (what `createReport` writes).
        Throws only what a data provider throws. Message thread. */
    juce::String buildReport (const TimeRange& range);

    /** The checker of the active profile (may be null: the report then judges nothing).
        Message thread. */
    void setChecker (std::unique_ptr<Compliancy::DialogAwareChecker> newChecker);
    Compliancy::DialogAwareChecker* getChecker() const noexcept { return checker.get(); }

    /** Columns left out of the interval table (compared by text form). */
    void setTableExcludedIdentifiers (std::vector<RealtimeParameterIdentifier> identifiers);
    std::vector<RealtimeParameterIdentifier> getTableExcludedIdentifiers() const;

    /** The clock of the creation time (the system clock by default; tests give a fixed one). */
    void setClock (std::function<juce::Time()> newClock) { clock = std::move (newClock); }

    /** Text helpers of the report. */
    struct Utils
    {
        /** `text` and max(0, width - length) spaces of fill: after the text (alignment 0),
            before it (2), or one before and the rest after when the fill is two or more (1);
            then `gap` spaces. */
        static juce::String padCell (const juce::String& text, int width, int gap, int alignment);

        /** ": ", the separator of every labelled line. */
        static juce::String labelSeparator();

        /** The shortest general form with at most six significant digits (48000, -1, 0.5). */
        static juce::String formatPlain (double value);

        /** The interval table over `range`: the logger's rows of `intervalInSeconds` with only
            the non-compliant values printed, every cell padded, cells joined with "|", lines
            with "\r\n" (an empty line between two rows). Columns the profile has no target for
            cannot be judged and are left out. Appends to `text`. */
        static void buildInstantaniousParameterTableContent (ReportGenerator& generator, const TimeRange& range,
                                                             double intervalInSeconds, juce::String& text);
    };

private:
    bool isShown (const Processing::Profile& profile, const Processing::Value& value) const;
    std::optional<double> measuredValue (const RealtimeParameterIdentifier& identifier, const TimeRange& range) const;
    bool isOverallCompliant (const TimeRange& range) const;

    ConstantLogger& logger;
    Processing::ProfileManager& profileManager;
    std::function<StreamProperties()> streamProperties;
    std::unique_ptr<Compliancy::DialogAwareChecker> checker;
    std::function<juce::Time()> clock;
    juce::String lastError;

    mutable std::mutex exclusionLock;
    std::vector<RealtimeParameterIdentifier> tableExcludedIdentifiers;

    JUCE_DECLARE_NON_COPYABLE (ReportGenerator)
};

} // namespace Audio
