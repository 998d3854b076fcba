#pragma once

// Fixtures shared by the constant-log and report tests: a time line the test moves by hand,
// columns with fixed values per row, a scratch folder and the golden files.

#include "engine/units/ConstantLogger.h"
#include "support/ScratchFolder.h"

#include <map>
#include <mutex>
#include <string>

namespace orvala::test
{

/** The time line as the logger reads it, set by the test (any thread may read it): the
    position, the measured range, and the pass that the latest jump back ended with the position
    after that jump, as the engine publishes them. */
class ManualTimeLine
{
public:
    void setPosition (std::optional<Audio::Time> newPosition) { set (position, newPosition); }
    void setRange (std::optional<Audio::TimeRange> newRange) { set (range, newRange); }

    /** A jump back from the end of `pass` to `target`, which then is the position too. */
    void jumpBack (Audio::TimeRange pass, Audio::Time target)
    {
        const std::lock_guard<std::mutex> l (lock);
        passBeforeJump = pass;
        positionAfterJump = target;
        position = target;
    }

    Audio::ConstantLogger::TimeSource source()
    {
        return { [this] { return get (position); }, [this] { return get (range); }, [this] { return get (passBeforeJump); },
                 [this] { return get (positionAfterJump); } };
    }

private:
    template <typename T>
    void set (std::optional<T>& field, std::optional<T> value)
    {
        const std::lock_guard<std::mutex> l (lock);
        field = value;
    }

    template <typename T>
    std::optional<T> get (const std::optional<T>& field)
    {
        const std::lock_guard<std::mutex> l (lock);
        return field;
    }

    std::mutex lock;
    std::optional<Audio::Time> position, positionAfterJump;
    std::optional<Audio::TimeRange> range, passBeforeJump;
};

/** A column with a value for the rows (or ranges) that start at the given sample positions;
    set every value before the logger reads the column. */
class FixedColumn : public Audio::ConstantLogger::AbstractDataProvider
{
public:
    FixedColumn (juce::String columnName, std::map<std::int64_t, double> valuesByStart, std::optional<double> wholeValue = {})
        : name (std::move (columnName)), values (std::move (valuesByStart)), whole (wholeValue) {}

    juce::String getName() const override { return name; }
    bool hasValue (const Audio::TimeRange& range) override { return values.count (range.start.samples) > 0 || isWhole (range); }
    double getValue (const Audio::TimeRange& range) override { return isWhole (range) ? *whole : values.at (range.start.samples); }

    /** The range that reads `wholeValue` (the measured span of a report). */
    std::optional<Audio::TimeRange> wholeRange;

private:
    bool isWhole (const Audio::TimeRange& range) const { return whole.has_value() && wholeRange.has_value() && range == *wholeRange; }

    juce::String name;
    std::map<std::int64_t, double> values;
    std::optional<double> whole;
};

using orvala::test::ScratchFolder;

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

/** A golden file beside the tests (byte for byte, CR LF kept). */
inline std::string golden (const char* name)
{
    return readBytes (juce::File (ORVALA_TESTS_SOURCE_DIR).getChildFile ("engine/units/golden").getChildFile (name));
}

} // namespace orvala::test
