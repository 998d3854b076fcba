#pragma once

#include "profiles/AlgorithmProperties.h"
#include "profiles/Value.h"

#include <optional>
#include <vector>

namespace Processing
{

struct ProfileDescription;

/** One measurement profile: its values (targets, limits, tolerances), the identifiers of the
    optional values switched on for the compliance decision, and the meters' algorithm properties.
    Look-ups compare identifiers by text form and take the first match. Message thread. */
class Profile : public Restorable
{
public:
    /** Thrown (as a plain C string) by the look-ups that miss. */
    static constexpr const char* valueNotFoundText = "cant find value for identifier";

    Profile() = default;
    /** An empty profile restored from `tree`. */
    explicit Profile (const juce::ValueTree& tree);
    Profile (const Profile&) = default;
    Profile& operator= (const Profile&) = default;

    /** The profile a built-in description record stands for. */
    static Profile fromDescription (const ProfileDescription& description);

    /** Writes "Values", "EnabledOptionalValues" and "AlgorithmProperties" into `tree` (the owner
        names the tree after the profile). Existing children are updated in place; what the
        profile no longer has stays in the tree. */
    int save (juce::ValueTree tree) override;

    /** Replaces everything with what `tree` holds; the identifier becomes the tree's type.
        Missing children give empty lists; nothing is validated. */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    void addValue (const Value& value);
    void addAlgorithmProperties (const AlgorithmProperties& set);

    /** The first value with this identifier, or null. Never throws. */
    Value* findValue (const RealtimeParameterIdentifier& id);
    const Value* findValue (const RealtimeParameterIdentifier& id) const;

    /** The first value with this identifier.
        @throws const char* `valueNotFoundText` when there is none: callers on timers, callbacks
        and threads must catch it (or use `findValue`). */
    const Value& getValue (const RealtimeParameterIdentifier& id) const;

    /** Whether the value takes part in the decision: mandatory values always, others when their
        identifier is among the enabled optional values.
        @throws const char* `valueNotFoundText` when the profile has no such value: callers on
        timers, callbacks and threads must catch it (or use `findValueEnabled`). */
    bool isValueEnabled (const RealtimeParameterIdentifier& id) const;

    /** `isValueEnabled` without the exception: nothing when the profile has no such value. */
    std::optional<bool> findValueEnabled (const RealtimeParameterIdentifier& id) const;

    /** Switches an optional or parameter value on or off; mandatory and unknown values are left alone. */
    void setValueEnabled (const RealtimeParameterIdentifier& id, bool enabled);

    /** The first set with this identifier, or null. */
    const AlgorithmProperties* findAlgorithmProperties (const juce::Identifier& setIdentifier) const;

    /** True at the first difference of identifier, enabled identifiers (in order), values (in
        order, field by field; NaN never equals itself) or algorithm property sets (each compared
        with the other's first set of the same identifier, parameters in order). A set without a
        counterpart counts as a difference. Never throws. */
    bool operator!= (const Profile& other) const;
    bool operator== (const Profile& other) const { return ! operator!= (other); }

    juce::Identifier identifier;                                 ///< the profile's name, e.g. "EBU R128 ('20)"
    std::vector<Value> values;
    std::vector<RealtimeParameterIdentifier> enabledOptionalValues; ///< in the order switched on
    std::vector<AlgorithmProperties> algorithmProperties;        ///< one set per measuring unit
};

} // namespace Processing
