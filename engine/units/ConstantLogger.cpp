#include "engine/units/ConstantLogger.h"

#include "engine/base/ProductInfo.h"
#include "engine/base/RealtimeParameters.h"
#include "engine/base/FailureReport.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>

namespace Audio
{

namespace
{
const juce::Identifier fileKey { "file" };
const juce::Identifier shouldLogKey { "shoudLog" }; // stored spelling
const juce::Identifier intervalKey { "intervalInSeconds" };
const juce::Identifier lastLoggedTimeKey { "lastLoggedTime" };
const juce::Identifier disabledProvidersKey { "disabledProviderIDs" };

const char* const folderName = ProductInfo::name;
const char* const fileBaseName = "ConstLog";
const char* const fileExtension = ".log";

/** The numbers of the default file names that the loggers of this process hold. Loggers are
    built on the message thread, but any thread may take or give back a number. */
class DefaultFileNumbers
{
public:
    /** Never destroyed: a logger destroyed late in the program's exit still gives its number back. */
    static DefaultFileNumbers& get()
    {
        static auto* numbers = new DefaultFileNumbers();
        return *numbers;
    }

    /** The lowest number not held, now held. */
    int take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int number = 1;

        for (const int held : numbers)
        {
            if (held != number)
                break;
            ++number;
        }

        numbers.insert (number);
        return number;
    }

    /** The lowest number above `number` not held, now held. */
    int takeAbove (int number)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int next = number + 1;

        while (numbers.count (next) > 0)
            ++next;

        numbers.insert (next);
        return next;
    }

    void giveBack (int number)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        numbers.erase (number);
    }

private:
    std::mutex mutex;
    std::set<int> numbers;
};

const char* const lineEnd = "\r\n";

/** How many default files in a row may be held by other processes before the logger gives up. */
constexpr int maxDefaultFilesTaken = 1000;

bool contains (const std::vector<RealtimeParameterIdentifier>& list, const RealtimeParameterIdentifier& id)
{
    return std::find (list.begin(), list.end(), id) != list.end();
}

/** Whether a row that ends at `rowEnd` samples (at the start's rate) still lies inside the
    range: its end is not after the range's end; at equal sample counts the rates must agree. */
bool rowFits (std::int64_t rowEnd, double rate, const Time& rangeEnd)
{
    return rowEnd < rangeEnd.samples || (rowEnd == rangeEnd.samples && rate == rangeEnd.sampleRate);
}

/** A row length in samples, or 0 when the interval gives none (rows would never advance). */
std::int64_t rowLengthInSamples (double intervalInSeconds, double sampleRate)
{
    const auto length = intervalInSeconds * sampleRate;

    if (! std::isfinite (length) || length < 0.5 || length > 9.0e15)
        return 0;

    return std::llround (length);
}
} // namespace

const char* const ConstantLogger::defaultFolderVariable = "ORVALA_CONSTANT_LOG_FOLDER";
const char* const ConstantLogger::timeColumnTitle = "Time [HH::MM::SS::MS]";
const char* const ConstantLogger::samplesColumnTitle = "Time [Samples]";

//==================================================================================================
ConstantLogger::TimeSource ConstantLogger::publishedTimeLine (const RealtimeParameters& parameters)
{
    TimeSource source;
    source.getCurrentTime = [&parameters]() -> std::optional<Time>
    {
        const auto time = parameters.hostTime.value.load();
        return time.isValid() ? std::optional<Time> (time) : std::nullopt;
    };
    source.getRange = [&parameters]() -> std::optional<TimeRange>
    {
        const auto range = parameters.hostTimeRange.value.load();
        return range.start.isValid() && range.end.isValid() ? std::optional<TimeRange> (range) : std::nullopt;
    };
    source.getPassBeforeJump = [&parameters]() -> std::optional<TimeRange>
    {
        const auto pass = parameters.hostTimeRangeBeforeJump.value.load();
        return pass.start.isValid() && pass.end.isValid() ? std::optional<TimeRange> (pass) : std::nullopt;
    };
    source.getPositionAfterJump = [&parameters]() -> std::optional<Time>
    {
        const auto time = parameters.hostTimeAfterJump.value.load();
        return time.isValid() ? std::optional<Time> (time) : std::nullopt;
    };
    return source;
}

ConstantLogger::ConstantLogger (TimeSource timeLineToUse, bool writesLogFileToUse)
    : timeLine (std::move (timeLineToUse)),
      writesLogFile (writesLogFileToUse),
      defaultFileNumber (writesLogFileToUse ? DefaultFileNumbers::get().take() : 0),
      clock ([] { return juce::Time::getCurrentTime(); })
{
    if (writesLogFile)
    {
        dueCheckMs = timerIntervalMs (intervalInSeconds.load());
        writer.startThread();
    }
}

ConstantLogger::~ConstantLogger()
{
    // The rows that are due are written before the thread ends (it runs what is queued once
    // more after it was asked to stop). The thread must not outlive the members it uses, and is
    // never killed (that would take the host down).
    checkDue();
    writer.stopThread (-1);

    if (defaultFileNumber > 0)
        DefaultFileNumbers::get().giveBack (defaultFileNumber);
}

//==================================================================================================
juce::File ConstantLogger::getDefaultFile() const
{
    const int number = defaultFileNumber.load();
    const auto fileName = juce::String (fileBaseName) + (number > 1 ? " " + juce::String (number) : juce::String()) + fileExtension;
    const auto folder = juce::SystemStats::getEnvironmentVariable (defaultFolderVariable, {});

    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
        return juce::File (folder).getChildFile (fileName);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (folderName).getChildFile (fileName);
}

void ConstantLogger::setFile (const juce::File& newFile)
{
    {
        const std::lock_guard<std::mutex> lock (stateLock);

        if (file.getFullPathName().equalsIgnoreCase (newFile.getFullPathName()))
            return;

        file = newFile;
    }

    // The folder is made on the logger's thread (no file system work on the caller's thread); a
    // failure shows at the next write, which tries again.
    if (writesLogFile && newFile != juce::File())
    {
        {
            const std::lock_guard<std::mutex> lock (stateLock);
            if (! folderToCreate.has_value())
                ++pendingJobs;
            folderToCreate = newFile.getParentDirectory();
        }
        writer.notify();
    }

    needsHeader = true;
}

juce::File ConstantLogger::getFile() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return file;
}

void ConstantLogger::setNote (const juce::String& newNote)
{
    {
        const std::lock_guard<std::mutex> lock (stateLock);

        if (note == newNote)
            return;

        note = newNote;
    }

    needsHeader = true;
}

juce::String ConstantLogger::getNote() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return note;
}

void ConstantLogger::setLoggingEnabled (bool enabled)
{
    shouldLog = enabled;
}

void ConstantLogger::setIntervalInSeconds (float seconds)
{
    intervalInSeconds = seconds;

    if (writesLogFile)
    {
        dueCheckMs = timerIntervalMs (seconds);
        dueCheckRestarted = true;
        writer.notify();
    }
}

int ConstantLogger::timerIntervalMs (float seconds)
{
    const double ms = std::round ((double) seconds * 1000.0);

    if (! (ms >= 1.0))
        return 1;

    return (int) std::min (ms, 86400000.0);
}

void ConstantLogger::registerProvider (const RealtimeParameterIdentifier& identifier, std::unique_ptr<AbstractDataProvider> provider)
{
    if (provider == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (stateLock);
    auto& entry = providerMap[identifier];

    if (entry == nullptr)
        needsHeader = true; // another set of columns

    entry = provider.get();
    providers.push_back (std::move (provider)); // a replaced provider stays alive for readers that hold it
}

bool ConstantLogger::unregisterProvider (const RealtimeParameterIdentifier& identifier)
{
    const std::lock_guard<std::mutex> lock (stateLock);

    if (providerMap.erase (identifier) == 0)
        return false;

    needsHeader = true;
    return true;
}

std::vector<RealtimeParameterIdentifier> ConstantLogger::getProviderIdentifiers() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    std::vector<RealtimeParameterIdentifier> identifiers;
    identifiers.reserve (providerMap.size());

    for (const auto& entry : providerMap)
        identifiers.push_back (entry.first);

    return identifiers;
}

ConstantLogger::AbstractDataProvider* ConstantLogger::findProvider (const RealtimeParameterIdentifier& identifier) const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    const auto found = providerMap.find (identifier);
    return found != providerMap.end() ? found->second : nullptr;
}

bool ConstantLogger::setProviderDisabled (const RealtimeParameterIdentifier& identifier, bool disabled)
{
    const std::lock_guard<std::mutex> lock (stateLock);

    const int before = disabledProviderIDs.size();
    if (disabled)
        disabledProviderIDs.addIfNotAlreadyThere (identifier);
    else
        disabledProviderIDs.removeAllInstancesOf (identifier);

    const bool changed = disabledProviderIDs.size() != before;
    if (changed)
        needsHeader = true;
    return changed;
}

bool ConstantLogger::isProviderDisabled (const RealtimeParameterIdentifier& identifier) const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return disabledProviderIDs.contains (identifier);
}

juce::Array<RealtimeParameterIdentifier> ConstantLogger::getDisabledProviderIDs() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return disabledProviderIDs;
}

void ConstantLogger::setClock (std::function<juce::Time()> newClock)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    clock = std::move (newClock);
}

ConstantLogger::WriteStatus ConstantLogger::getWriteStatus() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return status;
}

void ConstantLogger::setStatusListener (std::function<void (const WriteStatus&)> listener)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    statusListener = std::move (listener);
}

//==================================================================================================
std::vector<ConstantLogger::Column> ConstantLogger::listColumns (const std::vector<RealtimeParameterIdentifier>& excluded) const
{
    std::vector<Column> columns;

    for (const auto& [identifier, provider] : providerMap)
        if (! disabledProviderIDs.contains (identifier) && ! contains (excluded, identifier))
            columns.push_back ({ identifier, provider });

    return columns;
}

juce::String ConstantLogger::generate (const GenerateConfiguration& configuration) const
{
    std::vector<Column> columns;

    {
        const std::lock_guard<std::mutex> lock (stateLock);
        columns = listColumns (configuration.excludedIdentifiers);
    }

    return generateRows (configuration, columns);
}

juce::String ConstantLogger::generateRows (const GenerateConfiguration& configuration, const std::vector<Column>& columns) const
{
    juce::StringArray lines;
    juce::StringArray cells;

    if (configuration.writeHeader)
    {
        cells.add (timeColumnTitle);
        cells.add (samplesColumnTitle);

        for (const auto& column : columns)
            cells.add (column.provider->getName());

        lines.add (cells.joinIntoString (configuration.separator));
    }

    const auto rate = configuration.range.start.sampleRate;
    const auto step = rate >= 1.0 ? rowLengthInSamples (configuration.intervalInSeconds, rate) : 0;

    if (step > 0)
    {
        for (auto t = configuration.range.start.samples; rowFits (t + step, rate, configuration.range.end); t += step)
        {
            const TimeRange row { Time (t, rate), Time (t + step, rate) };
            cells.clearQuick();
            cells.add (formatTime (t, rate));
            cells.add (juce::String (t));
            bool anyValue = false;

            for (const auto& column : columns)
            {
                if (column.provider->hasValue (row))
                {
                    const auto value = column.provider->getValue (row);

                    if (configuration.includePredicate (column.identifier, value))
                    {
                        cells.add (formatOneDecimal (value));
                        anyValue = true;
                        continue;
                    }
                }

                cells.add ("-");
            }

            if (anyValue)
                lines.add (cells.joinIntoString (configuration.separator));
        }
    }

    return lines.joinIntoString (lineEnd);
}

//==================================================================================================
void ConstantLogger::checkDue()
{
    if (! writesLogFile || ! (intervalInSeconds.load() > 0.0f) || ! shouldLog.load())
        return;

    if (! timeLine.getCurrentTime || ! timeLine.getCurrentTime().has_value())
        return;

    queueWrite();
}

void ConstantLogger::queueWrite()
{
    // Counted before it is queued, so that the count never falls below the jobs there are.
    ++pendingJobs;
    if (writeQueued.exchange (true))
        --pendingJobs; // one waits already
    else
        writer.notify();
}

void ConstantLogger::runQueuedJobs()
{
    std::optional<juce::File> folder;
    {
        const std::lock_guard<std::mutex> lock (stateLock);
        folder.swap (folderToCreate);
    }

    if (folder.has_value())
    {
        Audio::guardedOnce ("constant log folder", [&folder] {
            if (! folder->exists())
                folder->createDirectory();
        });
        --pendingJobs;
    }

    if (writeQueued.exchange (false))
    {
        Audio::guardedOnce ("constant log write", [this] { writeDueRows(); });
        --pendingJobs;
    }
}

void ConstantLogger::WriterThread::run()
{
    auto nextCheck = juce::Time::getMillisecondCounterHiRes() + owner.dueCheckMs.load();

    while (! threadShouldExit())
    {
        owner.runQueuedJobs();

        const int period = owner.dueCheckMs.load();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (owner.dueCheckRestarted.exchange (false))
            nextCheck = now + period;

        if (period <= 0 || ! (owner.intervalInSeconds.load() > 0.0f))
        {
            wait (-1); // nothing can come due; a new interval or a job wakes it
            continue;
        }

        if (now >= nextCheck)
        {
            nextCheck = now + period;
            Audio::guardedOnce ("constant log due check", [this] { owner.checkDue(); });
            continue;
        }

        wait ((int) std::ceil (nextCheck - now));
    }

    owner.runQueuedJobs(); // what the owner queued before it asked the thread to stop
}

bool ConstantLogger::waitUntilWritten (int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (pendingJobs.load() > 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

ConstantLogger::TimeLineView ConstantLogger::readTimeLine() const
{
    const auto read = [] (const auto& function) { return function ? function() : std::nullopt; };
    TimeLineView view;

    // The engine publishes the pass values before the position of the same block: read them
    // on both sides of the position until they agree, so that the three belong together.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        view.passBeforeJump = read (timeLine.getPassBeforeJump);
        view.positionAfterJump = read (timeLine.getPositionAfterJump);
        view.position = read (timeLine.getCurrentTime);

        if (read (timeLine.getPassBeforeJump) == view.passBeforeJump && read (timeLine.getPositionAfterJump) == view.positionAfterJump)
            break;
    }

    return view;
}

void ConstantLogger::writeDueRows()
{
    const auto view = readTimeLine();

    if (! view.position.has_value() || ! view.position->isValid())
        return;

    const auto& position = *view.position;
    const double interval = intervalInSeconds.load();
    juce::File target;
    juce::String profileLine;
    std::function<juce::Time()> now;
    std::vector<Column> columns;
    Time last;
    std::optional<TimeRange> passLoggedBefore;
    bool headerTaken = false;

    {
        const std::lock_guard<std::mutex> lock (stateLock);

        // The header is decided together with the columns it names: a change of the columns
        // sets `needsHeader` under the same lock, so every row stands under its own header.
        headerTaken = needsHeader.exchange (false);
        columns = listColumns ({});
        target = file;
        profileLine = note;
        last = lastLoggedTime;
        passLoggedBefore = loggedPass;
        now = clock;
    }

    // The batches of this write, in order.
    std::vector<Batch> batches;
    Time next = last;
    bool headerDue = headerTaken;

    // Whole rows from `next` that end at `until` or before.
    const auto addRows = [&] (const Time& until)
    {
        const auto step = rowLengthInSamples (interval, next.sampleRate);

        if (step <= 0 || until.sampleRate != next.sampleRate)
            return;

        const auto elapsedSteps = (until.samples - next.samples) / step;

        if (elapsedSteps <= 0)
            return;

        const Time end (next.samples + elapsedSteps * step, next.sampleRate);
        batches.push_back ({ { next, end }, headerDue });
        headerDue = false;
        next = end;
    };

    // A pass that a jump back ended: its rows still due, from where its logging had got to, or
    // from its start when nothing of it was logged yet.
    std::optional<TimeRange> passToLog;

    if (view.passBeforeJump.has_value() && view.passBeforeJump != passLoggedBefore)
    {
        passToLog = view.passBeforeJump;
        const auto& pass = *passToLog;

        if (! next.isValid() || next.sampleRate != pass.end.sampleRate || next.samples > pass.end.samples)
        {
            next = pass.start;
            headerDue = true;
        }

        addRows (pass.end);
    }

    // First start, a time line that moved back or one at another sample rate: a new segment,
    // from where the current pass began when that is known.
    if (! next.isValid() || position.sampleRate != next.sampleRate || position.samples < next.samples)
    {
        const auto& begin = view.positionAfterJump;
        const bool passBegan = passToLog.has_value() || ! last.isValid();
        next = passBegan && begin.has_value() && begin->sampleRate == position.sampleRate && begin->samples <= position.samples
                   ? *begin
                   : position;
        headerDue = true;
    }

    addRows (position);

    auto result = juce::Result::ok();

    if (! batches.empty())
    {
        try
        {
            result = appendDueRows (target, [&] (bool startsNewFile)
                                    { return buildBatchText (batches, startsNewFile, interval, profileLine, now, columns); });
        }
        catch (const std::exception& e)
        {
            result = juce::Result::fail (juce::String ("Could not build the constant log rows: ") + e.what());
        }
        catch (...)
        {
            result = juce::Result::fail ("Could not build the constant log rows.");
        }
    }

    if (result.wasOk())
    {
        const std::lock_guard<std::mutex> lock (stateLock);

        // Unless a restore or a new segment moved it meanwhile.
        if (lastLoggedTime == last && loggedPass == passLoggedBefore)
        {
            lastLoggedTime = next;

            if (passToLog.has_value())
                loggedPass = passToLog;
        }

        if (headerDue)
            needsHeader = true; // a segment that has begun without rows yet
    }
    else if (headerTaken)
    {
        needsHeader = true; // the segment's first lines come again with the retried rows
    }

    if (! batches.empty())
        publishStatus (result);
}

void ConstantLogger::publishStatus (const juce::Result& result)
{
    bool changed = false;
    WriteStatus now;
    std::function<void (const WriteStatus&)> listener;

    {
        const std::lock_guard<std::mutex> lock (stateLock);
        changed = result.failed() != status.failing;
        status.failing = result.failed();
        status.message = result.getErrorMessage();
        now = status;
        listener = statusListener;
    }

    if (changed && now.failing)
        std::cerr << "ORVALA constant log: " << now.message.toStdString() << "\n" << std::flush;

    if (changed && listener)
        listener (now);
}

juce::String ConstantLogger::buildBatchText (const std::vector<Batch>& batches, bool startsNewFile, double interval,
                                             const juce::String& profileLine, const std::function<juce::Time()>& now,
                                             const std::vector<Column>& columns) const
{
    juce::String text;

    for (size_t i = 0; i < batches.size(); ++i)
    {
        // A new file (or one deleted or replaced since) starts with a segment of its own.
        const bool startsSegment = batches[i].startsSegment || (i == 0 && startsNewFile);

        if (startsSegment)
            text << formatDateLine (now()) << lineEnd << profileLine << lineEnd;

        GenerateConfiguration configuration;
        configuration.range = batches[i].rows;
        configuration.intervalInSeconds = interval;
        configuration.writeHeader = startsSegment;
        configuration.separator = ";";
        text << generateRows (configuration, columns) << lineEnd;
    }

    return text;
}

juce::Result ConstantLogger::appendDueRows (juce::File target, const LogFile::TextBuilder& buildText)
{
    for (int taken = 0; taken < maxDefaultFilesTaken; ++taken)
    {
        // Only the default file must be owned: a file the user chose is written as chosen.
        const bool isDefaultFile = defaultFileNumber.load() > 0 && target == getDefaultFile();
        const auto outcome = logFile.append (target, isDefaultFile, buildText);

        if (outcome.kind == LogFile::Outcome::written)
            return juce::Result::ok();

        if (outcome.kind == LogFile::Outcome::failed)
            return juce::Result::fail (outcome.error);

        target = moveToNextDefaultFile (target);
    }

    return juce::Result::fail ("Every constant log file up to " + target.getFullPathName() + " is in use by another program.");
}

juce::File ConstantLogger::moveToNextDefaultFile (const juce::File& taken)
{
    auto& numbers = DefaultFileNumbers::get();
    const int current = defaultFileNumber.load();
    defaultFileNumber = numbers.takeAbove (current);
    numbers.giveBack (current);
    const auto next = getDefaultFile();

    const std::lock_guard<std::mutex> lock (stateLock);

    if (file == taken)
        file = next; // else the file was changed meanwhile: the rows go there

    return file;
}

//==================================================================================================
int ConstantLogger::save (juce::ValueTree tree)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    tree.setProperty (fileKey, file.getFullPathName(), nullptr);
    tree.setProperty (shouldLogKey, shouldLog.load(), nullptr);
    tree.setProperty (intervalKey, (double) intervalInSeconds.load(), nullptr);
    tree.setProperty (lastLoggedTimeKey, juce::VariantConverter<Time>::toVar (lastLoggedTime), nullptr);

    juce::Array<juce::var> disabled;

    for (const auto& identifier : disabledProviderIDs)
        disabled.add (identifier.toVar());

    tree.setProperty (disabledProvidersKey, disabled, nullptr);
    return Restorable::saved;
}

int ConstantLogger::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    const std::lock_guard<std::mutex> lock (stateLock);

    if (tree.hasProperty (fileKey))
    {
        const auto path = tree[fileKey].toString();
        file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    shouldLog = tree.hasProperty (shouldLogKey) ? (bool) tree[shouldLogKey] : true;

    if (tree.hasProperty (intervalKey))
        intervalInSeconds = (float) (double) tree[intervalKey];

    if (tree.hasProperty (lastLoggedTimeKey))
        lastLoggedTime = juce::VariantConverter<Time>::fromVar (tree[lastLoggedTimeKey]);

    disabledProviderIDs.clear();

    if (const auto* stored = tree[disabledProvidersKey].getArray())
        for (const auto& entry : *stored)
            disabledProviderIDs.add (RealtimeParameterIdentifier::fromVar (entry));

    return Restorable::restored;
}

//==================================================================================================
juce::String ConstantLogger::formatTime (std::int64_t samples, double sampleRate)
{
    const auto magnitude = samples < 0 ? -(double) samples : (double) samples;
    // Milliseconds from the sample count directly, so whole milliseconds stay whole.
    const auto totalMs = (std::int64_t) std::floor (magnitude * 1000.0 / sampleRate);
    const auto totalSeconds = totalMs / 1000;

    char text[64];
    std::snprintf (text, sizeof (text), "%s%02lld:%02lld:%02lld:%03lld", samples < 0 ? "-" : "",
                   (long long) (totalSeconds / 3600), (long long) ((totalSeconds / 60) % 60),
                   (long long) (totalSeconds % 60), (long long) (totalMs % 1000));
    return text;
}

juce::String ConstantLogger::formatOneDecimal (double value)
{
    char text[400];
    std::snprintf (text, sizeof (text), "%.1f", value);
    return text;
}

juce::String ConstantLogger::formatDateLine (const juce::Time& t)
{
    juce::String line ("date: ");
    line << t.getDayOfMonth() << " " << t.getMonthName (true) << " " << t.getYear() << " "
         << t.getHoursInAmPmFormat() << (t.getMinutes() < 10 ? ":0" : ":") << t.getMinutes()
         << (t.getSeconds() < 10 ? ":0" : ":") << t.getSeconds() << (t.isAfternoon() ? "pm" : "am");
    return line;
}

} // namespace Audio
