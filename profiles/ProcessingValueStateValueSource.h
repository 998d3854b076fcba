#pragma once

#include "profiles/Profile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Processing
{

/** A `juce::Value` source over whether a profile value takes part in the compliance decision,
    for the toggle of an optional value. `readState` and `applyState` raise
    `Profile::valueNotFoundText` when the profile lacks the value; `getValue` and `setValue`,
    which JUCE calls, catch that and report it once. Message thread; the profile must outlive the
    source. */
class ProcessingValueStateValueSource : public juce::Value::ValueSource
{
public:
    ProcessingValueStateValueSource (RealtimeParameterIdentifier identifier, Profile& profile);

    /** @throws const char* when the profile lacks the value. */
    bool readState() const;
    /** Switches the value on or off, then sends an asynchronous change message.
        @throws const char* when the profile lacks the value. */
    void applyState (bool enabled);

    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    RealtimeParameterIdentifier identifier;
    Profile& profile;
};

} // namespace Processing
