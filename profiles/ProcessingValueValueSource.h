#pragma once

#include "profiles/Profile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace Processing
{

/** A `juce::Value` source over one value of a profile, for the setup page's sliders: the value
    itself, or the upper or lower end of its acceptable band. Edits go straight into the profile
    (kept inside the limits where they can) and into the linked values, which always get the same
    value and tolerance; the profile manager's change listener then reports the edit.

    `readValue` and `applyValue` raise `Profile::valueNotFoundText` when the profile lacks the
    edited or a linked value (changes made before the miss stay). `getValue` and `setValue`, which
    JUCE calls from its controls, catch that, report it once and go on. Message thread; the profile
    must outlive the source. */
class ProcessingValueValueSource : public juce::Value::ValueSource
{
public:
    /** What the source stands for. */
    enum class Mode : int
    {
        value = 0,      ///< the value itself; the band moves with it
        upperBound = 1, ///< the upper end of the band
        lowerBound = 2  ///< the lower end of the band
    };

    ProcessingValueValueSource (RealtimeParameterIdentifier identifier, Profile& profile, Mode mode,
                                std::vector<RealtimeParameterIdentifier> linkedIdentifiers, std::pair<float, float> limits);

    /** A new `juce::Value` over a new source. */
    static juce::Value createValue (const RealtimeParameterIdentifier& identifier, Profile& profile, Mode mode,
                                    const std::vector<RealtimeParameterIdentifier>& linkedIdentifiers,
                                    std::pair<float, float> limits);

    /** The number shown, as a double: mode value v, upper end max (v + start, v + end), lower end
        v + start. @throws const char* when the profile lacks the value. */
    double readValue() const;

    /** Sets the number `x` (nothing when it is what the source shows), then copies value and
        tolerance to the linked values and sends an asynchronous change message.
        @throws const char* when the profile lacks the edited or a linked value. */
    void applyValue (const juce::var& x);

    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    Value& findEdited (const RealtimeParameterIdentifier& id) const;

    RealtimeParameterIdentifier identifier;
    Profile& profile;
    std::pair<float, float> limits;
    std::vector<RealtimeParameterIdentifier> linkedIdentifiers;
    Mode mode;
};

} // namespace Processing
