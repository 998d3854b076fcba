/*
 * Backs an on/off control with one profile value. JUCE's getValue and setValue go through
 * readState and applyState, which ask the profile afresh on each call, so no state is cached here;
 * a miss reads as false.
 */
#include "profiles/ProcessingValueStateValueSource.h"

#include "engine/base/FailureReport.h"

namespace Processing
{

ProcessingValueStateValueSource::ProcessingValueStateValueSource (RealtimeParameterIdentifier id, Profile& p)
    : identifier (std::move (id)), profile (p)
{
}

bool ProcessingValueStateValueSource::readState() const
{
    return profile.isValueEnabled (identifier);
}

void ProcessingValueStateValueSource::applyState (bool enabled)
{
    // setValueEnabled ignores an unknown value silently, so the miss is raised here, before a
    // change message goes out.
    if (profile.findValue (identifier) == nullptr)
        throw Profile::valueNotFoundText;
    profile.setValueEnabled (identifier, enabled);
    sendChangeMessage (false);
}

juce::var ProcessingValueStateValueSource::getValue() const
{
    try
    {
        return readState();
    }
    catch (...)
    {
        Audio::reportFailureOnce ("profile value switch");
        return false;
    }
}

void ProcessingValueStateValueSource::setValue (const juce::var& newValue)
{
    Audio::guardedOnce ("profile value switch", [&] { applyState ((bool) newValue); });
}

} // namespace Processing
