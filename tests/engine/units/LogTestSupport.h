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

/** The time line as the logger reads it, set by the test (any thread may read it). */
class ManualTimeLine
{
public:
    void setPosition (std::optional<Audio::Time> newPosition)
    {
        const std::lock_guard<std::mutex> l (lock);
        position = newPosition;
    }

    void setRange (std::optional<Audio::TimeRange> newRange)
    {
        const std::lock_guard<std::mutex> l (lock);
        range = newRange;
    }

    Audio::ConstantLogger::TimeSource source()
    {
        return { [this]
                 {
                     const std::lock_guard<std::mutex> l (lock);
                     return position;
                 },
                 [this]
                 {
                     const std::lock_guard<std::mutex> l (lock);
                     return range;
                 } };
    }

private:
    std::mutex lock;
    std::optional<Audio::Time> position;
    std::optional<Audio::TimeRange> range;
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
