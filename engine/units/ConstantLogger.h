#pragma once

#include "engine/base/Restorable.h"
#include "engine/base/TimeRange.h"
#include "engine/units/LogFile.h"
#include "profiles/identifiers/RealtimeParameterIdentifier.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Audio
{

struct RealtimeParameters;

/** Writes the measured values to a text file at a fixed interval of the measurement time line
    while logging is on. Each column comes from a data provider registered under the identifier
    of the value it shows; the same line generator (`generate`) builds the interval table of the
    text report, and the compliance checker reads measured values through the same providers.

    The file holds segments: a "date: " line, the profile line (`setNote`), the header and then
    one row per interval in which some column has a value; cells are separated by ";", an empty
    cell is "-", values have one decimal, lines end in CR LF. A new file, the first start, a time
    line that moved back or changed its sample rate, a new profile line and another set of
    columns start a segment, so every row has the cells of the header above it.

    A pass of the time line that ends with a jump back (an export after which the host returns
    to the start, a loop) is logged to its end before the next segment begins, from where its
    logging had got to, or from the pass's start when nothing of it was logged yet; the next
    segment starts where the new pass began.

    Threads: the logger's own thread ("ConstantLogger") runs the due check once a row interval,
    and builds and appends the rows, never the audio or worker thread; it needs no message-thread
    timer, so that a host with no editor open has no timer thread waking it. Every batch is one
    whole append (`LogFile`): lines that another program appends to the same file are never taken
    back, and a file that is new, or was deleted, replaced or emptied since the last batch, starts
    with a segment. A batch that cannot be written (missing or unwritable folder, full disk) is
    rolled back and not counted as logged: the next tick writes it again together with the rows
    that came due meanwhile, rebuilt from the units' histories, so nothing measured is lost;
    the failure is published through `getWriteStatus` and the status listener, and written once
    to standard error. When the logger goes, it first writes the rows that are due. All other
    operations may be called from any thread except the audio thread; none of them waits for
    file input or output, but the destructor waits for the last batch. */
class ConstantLogger : public Restorable
{
public:
    /** One column of the log: a measured value over a range of the time line. Called on the
        logger's thread and on the message thread (report, compliance checker), possibly at
        the same time; implementations must be safe for that. */
    class AbstractDataProvider
    {
    public:
        virtual ~AbstractDataProvider() = default;

        /** The column title. */
        virtual juce::String getName() const = 0;
        /** Whether a value exists for `range` (both ends included). */
        virtual bool hasValue (const TimeRange& range) = 0;
        /** The value for `range`; meaningful only when `hasValue` is true. */
        virtual double getValue (const TimeRange& range) = 0;
    };

    /** Input of the line generator. */
    struct GenerateConfiguration
    {
        /** Span to tabulate; rows start at `range.start` and use its sample rate. */
        TimeRange range;
        /** Length of one row. */
        double intervalInSeconds = 1.0;
        /** Decides whether a value is printed (otherwise its cell reads "-"). */
        std::function<bool (const RealtimeParameterIdentifier&, double)> includePredicate =
            [] (const RealtimeParameterIdentifier&, double) { return true; };
        /** Put the column titles first. */
        bool writeHeader = false;
        juce::String separator = ",";
        /** Columns left out (compared by text form), besides the disabled ones. */
        std::vector<RealtimeParameterIdentifier> excludedIdentifiers;
    };

    /** Where the logger reads the measurement time line. Called on the message thread and on
        the logger's thread while the worker measures, so it must read published values, never the
        worker's own `Audio::TimeLine`. The last two may be left empty. */
    struct TimeSource
    {
        /** The time line's current position; nothing while it has none. */
        std::function<std::optional<Time>()> getCurrentTime;
        /** The span measured so far; nothing while there is none. */
        std::function<std::optional<TimeRange>()> getRange;
        /** The pass that the latest jump back ended, from where it began to where it ended;
            nothing while none ended. Its rows still due are written before the next segment. */
        std::function<std::optional<TimeRange>()> getPassBeforeJump;
        /** The position right after the latest jump (where the current pass began); a new
            segment starts there rather than at the current position when it lies before it. */
        std::function<std::optional<Time>()> getPositionAfterJump;
    };

    /** The time line as the engine publishes it: "hostTime" (the position), "hostTimeRange"
        (the measured span), the pass before the latest jump back and "hostTimeAfterJump"; a
        time whose rate is below 1 counts as absent. `parameters` must outlive the source. */
    static TimeSource publishedTimeLine (const RealtimeParameters& parameters);

    /** Whether and how the logger's state was last written. */
    struct WriteStatus
    {
        /** The last attempted batch could not be written; its rows are kept for the next tick. */
        bool failing = false;
        /** What went wrong, for the user ("Could not open ..."); empty while writing works. */
        juce::String message;
    };

    /** With `writesLogFile` false the logger never starts its thread, never creates a folder and
        never writes a file (the private processor that measures dropped files): it only serves
        its providers to the report and the compliance checker. */
    explicit ConstantLogger (TimeSource timeLine, bool writesLogFile = true);
    ~ConstantLogger() override;

    //==============================================================================================
    // Settings (message thread or the engine's preparation thread)

    /** This logger's own default file, in the folder "ORVALA" of the user's documents folder or
        in the folder named by the environment variable `defaultFolderVariable` when that is set
        (tests and installations that keep logs elsewhere). Every logger that writes a file takes
        a name of its own for as long as it exists, so that two instances never write into one
        file: the lowest number free in the process when it is built, 1 giving "ConstLog.log"
        and n "ConstLog n.log" ("ConstLog 2.log", ...); the number is free again once the logger
        is gone. Other processes count too: a logger holds its default file's advisory lock from
        its first batch on, and one that finds the file locked by another process moves on to the
        next number free in its own process whose file is not locked either (its `getFile` then
        names it). A logger that writes no file takes no number and names "ConstLog.log". */
    juce::File getDefaultFile() const;

    /** "ORVALA_CONSTANT_LOG_FOLDER": an absolute folder path that replaces the default folder. */
    static const char* const defaultFolderVariable;

    /** When `newFile`'s path differs from the current one ignoring case: store it, start a new
        segment and have the logger's thread create its parent folder when missing. A folder that
        cannot be created is reported through `getWriteStatus` at the next write. */
    void setFile (const juce::File& newFile);
    juce::File getFile() const;

    /** The profile line written after the date line ("profile: " and the profile's name). A
        different text starts a new segment. */
    void setNote (const juce::String& newNote);
    juce::String getNote() const;

    /** Logging on or off (on by default). */
    void setLoggingEnabled (bool shouldLog);
    bool isLoggingEnabled() const noexcept { return shouldLog.load(); }

    /** The row length; the due check runs every max(1, seconds x 1000) ms from now on. Zero or
        less stops writing (and the due check with it). */
    void setIntervalInSeconds (float seconds);
    float getIntervalInSeconds() const noexcept { return intervalInSeconds.load(); }
    /** The period of the due check in milliseconds; 0 when the logger writes no file. */
    int getTimerIntervalMs() const noexcept { return dueCheckMs.load(); }

    /** True while the next written line starts a new segment (date line, profile line, header). */
    bool isNewSegmentPending() const noexcept { return needsHeader.load(); }

    /** Adds a column under `identifier`, replacing the column of an earlier registration of the
        same identifier. The logger owns every provider it was given until it is destroyed. A new
        column starts a new segment; a replaced one does not. */
    void registerProvider (const RealtimeParameterIdentifier& identifier, std::unique_ptr<AbstractDataProvider> provider);

    /** Takes the column of `identifier` out of the log, the report and the column lists; its
        provider stays alive with the logger. Starts a new segment; false when there was no such
        column. */
    bool unregisterProvider (const RealtimeParameterIdentifier& identifier);

    /** The identifiers of the columns, ordered by text form. */
    std::vector<RealtimeParameterIdentifier> getProviderIdentifiers() const;

    /** The provider registered under `identifier`, or null. Providers live as long as the logger. */
    AbstractDataProvider* findProvider (const RealtimeParameterIdentifier& identifier) const;

    /** Switches a column off (left out of header and rows) or on again. A change starts a new
        segment, so that the rows that follow stand under a header of their own columns. Returns
        whether anything changed. */
    bool setProviderDisabled (const RealtimeParameterIdentifier& identifier, bool disabled);
    bool isProviderDisabled (const RealtimeParameterIdentifier& identifier) const;
    juce::Array<RealtimeParameterIdentifier> getDisabledProviderIDs() const;

    /** The clock of the date line (the system clock by default; tests give a fixed one). */
    void setClock (std::function<juce::Time()> newClock);

    //==============================================================================================
    /** The line generator: the header (when asked for) and one row per interval of
        `configuration.range` in which some listed column has an accepted value, joined with
        "\r\n" and without a line ending after the last line. Any thread but the audio thread. */
    juce::String generate (const GenerateConfiguration& configuration) const;

    /** The due check the logger's thread runs once a row interval (any thread but the audio
        thread may run it too): when logging is on, the interval is positive and the time line
        has a position, queue a write job (at most one waits). */
    void checkDue();

    /** Waits until no write job is queued or running, at most `timeoutMs`; true when idle.
        Never call it from the audio or worker thread. */
    bool waitUntilWritten (int timeoutMs) const;

    WriteStatus getWriteStatus() const;

    /** Called on the logger's thread each time writing starts to fail and each time it works
        again, with the new status; never while a lock of the logger is held. Set it before the
        first batch can be written (the engine sets it right after building the logger). */
    void setStatusListener (std::function<void (const WriteStatus&)> listener);

    /** The source of the time line, for the report. */
    const TimeSource& getTimeLine() const noexcept { return timeLine; }

    //==============================================================================================
    /** Keys: "file", "shoudLog", "intervalInSeconds", "lastLoggedTime" ([samples, rate]) and
        "disabledProviderIDs" (identifiers in their var form). Always 0. */
    int save (juce::ValueTree tree) override;

    /** Missing keys keep the current settings; a "disabledProviderIDs" that is not an array
        gives an empty list. Does not create folders, start a segment or restart the due check.
        Always 0. */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    juce::Identifier getIdentifier() const { return "ConstantLogger"; }

    //==============================================================================================
    // Text forms shared with the report

    /** "Time [HH::MM::SS::MS]" and "Time [Samples]". */
    static const char* const timeColumnTitle;
    static const char* const samplesColumnTitle;

    /** A signed duration or time: optional "-", hours (at least two digits, not wrapped),
        minutes, seconds and milliseconds (three digits), separated by ":". */
    static juce::String formatTime (std::int64_t samples, double sampleRate);

    /** Fixed notation with exactly one decimal place (-23.4, 0.0). */
    static juce::String formatOneDecimal (double value);

    /** "date: " and the local time as day, short month name, year and 12-hour time with am/pm:
        "date: 7 Mar 2025 3:04:05pm". */
    static juce::String formatDateLine (const juce::Time& localTime);

private:
    struct Column
    {
        RealtimeParameterIdentifier identifier;
        AbstractDataProvider* provider = nullptr;
    };

    /** The rows of one stretch of the time line, and whether a segment begins with them. */
    struct Batch
    {
        TimeRange rows;
        bool startsSegment;
    };

    /** The time line's position with the pass values read together with it. */
    struct TimeLineView
    {
        std::optional<Time> position;
        std::optional<TimeRange> passBeforeJump;
        std::optional<Time> positionAfterJump;
    };

    /** Call with `stateLock` held. */
    std::vector<Column> listColumns (const std::vector<RealtimeParameterIdentifier>& excluded) const;
    juce::String generateRows (const GenerateConfiguration& configuration, const std::vector<Column>& columns) const;
    TimeLineView readTimeLine() const;
    void queueWrite();
    /** On the logger's thread: the folder of a new file, then the due rows, when queued. */
    void runQueuedJobs();
    void writeDueRows();
    void publishStatus (const juce::Result& result);
    /** The rows of `batches` as one text; the first starts a segment when `startsNewFile`. */
    juce::String buildBatchText (const std::vector<Batch>& batches, bool startsNewFile, double interval,
                                 const juce::String& profileLine, const std::function<juce::Time()>& now,
                                 const std::vector<Column>& columns) const;
    /** Appends to `target`, moving on to the next default file while another process holds it. */
    juce::Result appendDueRows (juce::File target, const LogFile::TextBuilder& buildText);
    /** After `taken` (the default file) was found locked by another process: takes the next
        number and makes its file the log file, unless the log file was changed meanwhile;
        returns the log file. */
    juce::File moveToNextDefaultFile (const juce::File& taken);
    static int timerIntervalMs (float seconds);

    const TimeSource timeLine;
    const bool writesLogFile;
    /** The number of the default file name this logger holds; 0 when it holds none. */
    std::atomic<int> defaultFileNumber;

    mutable std::mutex stateLock; // guards everything below that is not atomic; never held during file I/O
    juce::File file;
    juce::String note;
    Time lastLoggedTime;
    /** The ended pass whose rows were last written (see `TimeSource::getPassBeforeJump`). */
    std::optional<TimeRange> loggedPass;
    std::vector<std::unique_ptr<AbstractDataProvider>> providers;
    std::map<RealtimeParameterIdentifier, AbstractDataProvider*> providerMap;
    juce::Array<RealtimeParameterIdentifier> disabledProviderIDs;
    std::function<juce::Time()> clock;
    WriteStatus status;
    std::function<void (const WriteStatus&)> statusListener;

    std::atomic<bool> shouldLog { true };
    std::atomic<bool> needsHeader { true };
    std::atomic<float> intervalInSeconds { 1.0f };
    std::atomic<bool> writeQueued { false };
    /** The folder of a new file, waiting for the logger's thread (under `stateLock`). */
    std::optional<juce::File> folderToCreate;
    /** Jobs queued or running (never fewer than there are). */
    std::atomic<int> pendingJobs { 0 };
    std::atomic<int> dueCheckMs { 0 };
    std::atomic<bool> dueCheckRestarted { false };

    /** The file the logger's thread writes; only that thread uses it. */
    LogFile logFile;

    /** Ticks every `dueCheckMs` with the due check (not while the interval is zero or less) and
        runs the queued jobs as soon as they come, the last ones after it was asked to stop. */
    class WriterThread : public juce::Thread
    {
    public:
        explicit WriterThread (ConstantLogger& ownerToUse) : juce::Thread ("ConstantLogger"), owner (ownerToUse) {}
        ~WriterThread() override { stopThread (-1); }
        void run() override;

    private:
        ConstantLogger& owner;
    };

    /** Last, so that it is stopped before any member it uses goes. */
    WriterThread writer { *this };

    JUCE_DECLARE_NON_COPYABLE (ConstantLogger)
};

} // namespace Audio
