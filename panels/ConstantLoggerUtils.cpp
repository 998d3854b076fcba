/*
 * Passes every read and write of these values straight through to the logger, so a state changed
 * elsewhere shows up at the next read.
 */
#include "panels/ConstantLoggerUtils.h"

namespace Audio::ConstantLoggerUtils
{

juce::var ConstantLoggerStatusValueSource::getValue() const
{
    return logger.isLoggingEnabled();
}

void ConstantLoggerStatusValueSource::setValue (const juce::var& newValue)
{
    logger.setLoggingEnabled ((bool) newValue);
    sendChangeMessage (false);
}

juce::var ConstantLoggerIntervalValueSource::getValue() const
{
    return (double) logger.getIntervalInSeconds();
}

void ConstantLoggerIntervalValueSource::setValue (const juce::var& newValue)
{
    logger.setIntervalInSeconds ((float) (double) newValue);
    sendChangeMessage (false);
}

juce::var DataProviderLoggingStateValueSource::getValue() const
{
    return ! logger.isProviderDisabled (identifier);
}

// The logger keeps which columns are disabled while the value says which are enabled, so reading
// and writing both negate.
void DataProviderLoggingStateValueSource::setValue (const juce::var& newValue)
{
    logger.setProviderDisabled (identifier, ! (bool) newValue);
    sendChangeMessage (false);
}

} // namespace Audio::ConstantLoggerUtils
