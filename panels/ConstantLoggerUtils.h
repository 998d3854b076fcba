#pragma once

#include "engine/units/ConstantLogger.h"

#include <juce_data_structures/juce_data_structures.h>

/** `juce::Value` sources that bind the export panel's controls straight to the constant logger,
    so the panel keeps no settings of its own. Each holds a reference to the logger, which must
    outlive it (the logger belongs to the processor). Every `setValue` ends with an asynchronous
    change message. Message thread. */
namespace Audio::ConstantLoggerUtils
{

/** bool: whether the logger writes. */
class ConstantLoggerStatusValueSource : public juce::Value::ValueSource
{
public:
    explicit ConstantLoggerStatusValueSource (ConstantLogger& loggerToUse) : logger (loggerToUse) {}
    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    ConstantLogger& logger;
};

/** double: the log interval in seconds; setting it restarts the logger's timer at that period
    (at least 1 ms). */
class ConstantLoggerIntervalValueSource : public juce::Value::ValueSource
{
public:
    explicit ConstantLoggerIntervalValueSource (ConstantLogger& loggerToUse) : logger (loggerToUse) {}
    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    ConstantLogger& logger;
};

/** bool: whether one column is logged. Switching it starts a new segment of the log (date line and
    header with the new columns); setting what it already holds changes nothing. */
class DataProviderLoggingStateValueSource : public juce::Value::ValueSource
{
public:
    DataProviderLoggingStateValueSource (ConstantLogger& loggerToUse, RealtimeParameterIdentifier column)
        : logger (loggerToUse), identifier (std::move (column)) {}
    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    ConstantLogger& logger;
    const RealtimeParameterIdentifier identifier;
};

} // namespace Audio::ConstantLoggerUtils
