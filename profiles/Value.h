#pragma once

#include "profiles/identifiers/RealtimeParameterIdentifier.h"
#include "engine/base/Restorable.h"
#include "ui/toolkit/base/ScaleDescription.h"

#include <string>

namespace Processing
{

/** One entry of a measurement profile: the target or limit for one measured value, the
    tolerance around it, whether it takes part in the compliance decision, and how views draw it.
    Fields are edited directly (setup page, value sources); message thread. */
class Value : public Restorable
{
public:
    enum Type : int
    {
        mandatory = 0, ///< always judged
        optional = 1,  ///< judged only when the profile lists it among its enabled optional values
        parameter = 2  ///< a setting of the compliance rule itself (the speech-ratio threshold); never judged
    };

    /** Reference for relative display: the value relative numbers count from, and their unit. */
    struct Relative
    {
        float value = 0.0f;
        std::string unitLabel;
    };

    Value() = default;
    Value (const Value&) = default;
    Value& operator= (const Value&) = default;

    /** Tolerance 0 and 0. */
    Value (RealtimeParameterIdentifier identifier, Type type, float value, tulmar::ScaleDescription scale, Relative relative);

    /** Type `mandatory`. */
    Value (RealtimeParameterIdentifier identifier, float value, juce::Range<float> tolerance,
           tulmar::ScaleDescription scale, Relative relative);

    /** Lower end of the acceptable band: value + tolerance start. */
    float getLowerBound() const noexcept;
    /** Upper end of the acceptable band: value + tolerance end, never below the lower end. */
    float getUpperBound() const noexcept;

    /** Writes "identifier", "type", "value", "tolerance", "scale", "scaleRelative.value" and
        "scaleRelative.unitLabel" into `tree`. Scale points outside [0, 1] are not stored. */
    int save (juce::ValueTree tree) override;

    /** Reads the properties back; missing or ill-typed ones give zeros and empty texts. */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    RealtimeParameterIdentifier identifier;   ///< which measured value; its text form keys the entry
    Type type = mandatory;
    float value = 0.0f;                       ///< target or limit, in the scale's unit
    juce::Range<float> tolerance;             ///< offsets from `value`: the band is value + start to value + end
    tulmar::ScaleDescription scale;           ///< absolute display scale; its text is the unit label
    Relative scaleRelative;
};

} // namespace Processing
