/*
 * Holds the lists that make up a profile, fills them from a built-in description or a stored tree,
 * and writes them back. Whether a value counts is not stored in the value: findValueEnabled
 * combines its type with the enabledOptionalValues list, which setValueEnabled maintains. The
 * look-ups are linear searches built on findValue, and the throwing variants differ only in what
 * they do on a miss. Comparison walks the same lists and depends on their order, except for the
 * algorithm property sets.
 */
#include "profiles/Profile.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileKeys.h"

#include <algorithm>
#include <cmath>

namespace Processing
{

namespace
{
/** A tree type for a text form; the empty text form gets a stand-in name (types are not read back). */
juce::Identifier childTypeFor (const RealtimeParameterIdentifier& id)
{
    return id.toString().isValid() ? id.toString() : juce::Identifier ("unnamedValue");
}

bool sameSets (const juce::NamedValueSet& a, const juce::NamedValueSet& b)
{
    // Equal sizes make the index valid for both sets. Pairs are compared by position, so the same
    // parameters in another order count as different.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.getName (i) != b.getName (i) || a.getValueAt (i) != b.getValueAt (i))
            return false;
    return true;
}

bool sameValues (const Value& a, const Value& b)
{
    return a.identifier == b.identifier
        && a.type == b.type
        && a.value == b.value
        && a.tolerance.getStart() == b.tolerance.getStart()
        && a.tolerance.getEnd() == b.tolerance.getEnd()
        && a.scale == b.scale
        && a.scaleRelative.value == b.scaleRelative.value
        && a.scaleRelative.unitLabel == b.scaleRelative.unitLabel;
}
} // namespace

Profile::Profile (const juce::ValueTree& tree)
{
    restore (tree, juce::dontSendNotification);
}

Profile Profile::fromDescription (const ProfileDescription& d)
{
    namespace Ids = ParameterIdentifiers;

    Profile profile;
    profile.identifier = juce::Identifier (juce::String (d.name));

    // The true peak set has no parameters but is added all the same, so findAlgorithmProperties
    // finds it instead of returning null.
    profile.addAlgorithmProperties ({ Keys::integratedMomentarySet, d.integratedMomentaryProperties });
    profile.addAlgorithmProperties ({ Keys::rangeShortTermSet, d.rangeShortTermProperties });
    profile.addAlgorithmProperties ({ Keys::dialogSet, d.dialogProperties });
    profile.addAlgorithmProperties ({ Keys::truePeakSet, {} });

    const auto scaleOf = [] (float start, float end, std::string text)
    {
        // The two points tie the scale's ends to 0 and 1: the loudness scale puts -77 at 0 and -5
        // at 1.
        tulmar::ScaleDescription scale;
        scale.addPoint ({ start, 0.0f });
        scale.addPoint ({ end, 1.0f });
        scale.setText (std::move (text));
        return scale;
    };
    const auto loudnessScale = scaleOf (-77.0f, -5.0f, d.unit);
    // The absolute value keeps the start at or below the end whatever the sign: t = -0.5 still
    // gives -0.5 to 0.5.
    const auto toleranceOf = [] (float t) { return juce::Range<float> (-std::abs (t), std::abs (t)); };
    const float target = d.integratedTarget;
    const Value::Relative relativeToTarget { target, d.relativeUnit };

    // Nothing here fills enabledOptionalValues, so values of type optional or parameter start
    // switched off until setValueEnabled adds them.
    profile.addValue ({ Ids::integratedLoudness(), target, toleranceOf (d.integratedTolerance), loudnessScale, relativeToTarget });
    profile.addValue ({ Ids::dialogLoudness(), d.dialogTarget, toleranceOf (d.dialogTolerance), loudnessScale, relativeToTarget });
    profile.addValue ({ Ids::dialogRatio(), Value::parameter, d.speechRatioThresholdInPercent,
                        scaleOf (0.0f, 100.0f, "%"), { 0.0f, "%" } });
    profile.addValue ({ Ids::maxTruePeak(), d.isTruePeakMandatory ? Value::mandatory : Value::optional, d.maxTruePeak,
                        scaleOf (-120.0f, 6.0f, "dBFS"), { 0.0f, "dB" } });
    // This limit has no field in the description and follows the target: -23 gives -15.
    profile.addValue ({ Ids::maxMomentaryLoudness(), Value::optional, target + 8.0f, loudnessScale, relativeToTarget });
    // A given maximum is also its own reference, while a missing one is derived from the target
    // and shown relative to it. For a target of -23, a maximum of -20 gives value -20 and
    // reference -20; none gives value -18 and reference -23.
    profile.addValue ({ Ids::maxShortTermLoudness(), d.isMaxShortTermMandatory ? Value::mandatory : Value::optional,
                        d.maxShortTerm.value_or (target + 5.0f), loudnessScale,
                        { d.maxShortTerm.value_or (target), d.relativeUnit } });
    profile.addValue ({ Ids::loudnessRange(), Value::optional, 10.0f, scaleOf (0.0f, 30.0f, d.relativeUnit),
                        { 0.0f, d.relativeUnit } });
    return profile;
}

int Profile::save (juce::ValueTree tree)
{
    // A juce::ValueTree is a handle to shared data, so writing through the by-value parameter
    // reaches the caller's tree. The null undo manager keeps these writes out of any undo history.
    auto valuesTree = tree.getOrCreateChildWithName (Keys::values, nullptr);
    // Values with equal text forms share one child, so only one of them comes back from restore.
    for (auto& value : values)
        value.save (valuesTree.getOrCreateChildWithName (childTypeFor (value.identifier), nullptr));

    auto enabledTree = tree.getOrCreateChildWithName (Keys::enabledOptionalValues, nullptr);
    // The text form serves only as the property name, which must be valid; restore reads the
    // identifier back from the property's value.
    for (const auto& id : enabledOptionalValues)
        if (id.toString().isValid())
            enabledTree.setProperty (id.toString(), id.toVar(), nullptr);

    auto setsTree = tree.getOrCreateChildWithName (Keys::algorithmProperties, nullptr);
    for (auto& set : algorithmProperties)
        if (set.identifier.isValid())
            set.save (setsTree.getOrCreateChildWithName (set.identifier, nullptr));
    return saved;
}

int Profile::restore (const juce::ValueTree& tree, juce::NotificationType notification)
{
    // Emptied first because the loops below only append; without this a second restore would add
    // to the old content. Pointers from findValue are invalid afterwards.
    values.clear();
    enabledOptionalValues.clear();
    algorithmProperties.clear();
    identifier = tree.getType();

    for (const auto& child : tree.getChildWithName (Keys::values))
    {
        Value value;
        value.restore (child, notification);
        values.push_back (std::move (value));
    }

    const auto enabledTree = tree.getChildWithName (Keys::enabledOptionalValues);
    // Read by index, so the list takes the order of the properties, which matters to operator!=.
    for (int i = 0; i < enabledTree.getNumProperties(); ++i)
        enabledOptionalValues.push_back (RealtimeParameterIdentifier::fromVar (enabledTree.getProperty (enabledTree.getPropertyName (i))));

    for (const auto& child : tree.getChildWithName (Keys::algorithmProperties))
    {
        AlgorithmProperties set;
        set.restore (child, notification);
        algorithmProperties.push_back (std::move (set));
    }
    return restored;
}

void Profile::addValue (const Value& value)
{
    values.push_back (value);
}

void Profile::addAlgorithmProperties (const AlgorithmProperties& set)
{
    algorithmProperties.push_back (set);
}

Value* Profile::findValue (const RealtimeParameterIdentifier& id)
{
    // The pointer leads into the vector, so addValue, restore or any other change to the vector's
    // size can invalidate it.
    for (auto& value : values)
        if (value.identifier == id)
            return &value;
    return nullptr;
}

const Value* Profile::findValue (const RealtimeParameterIdentifier& id) const
{
    // Casting const away is sound here because the other overload only reads; it keeps the search
    // in one place.
    return const_cast<Profile*> (this)->findValue (id);
}

const Value& Profile::getValue (const RealtimeParameterIdentifier& id) const
{
    if (const auto* value = findValue (id))
        return *value;
    throw valueNotFoundText;
}

std::optional<bool> Profile::findValueEnabled (const RealtimeParameterIdentifier& id) const
{
    const auto* value = findValue (id);
    if (value == nullptr)
        return std::nullopt;
    if (value->type == Value::mandatory)
        return true;
    return std::find (enabledOptionalValues.begin(), enabledOptionalValues.end(), id) != enabledOptionalValues.end();
}

bool Profile::isValueEnabled (const RealtimeParameterIdentifier& id) const
{
    // The condition tests whether there is an answer, not what it is: a value that is switched off
    // returns false and does not throw.
    if (const auto enabled = findValueEnabled (id))
        return *enabled;
    throw valueNotFoundText;
}

void Profile::setValueEnabled (const RealtimeParameterIdentifier& id, bool enabled)
{
    const auto* value = findValue (id);
    // A mandatory value counts without an entry in the list; adding one would change nothing but
    // make otherwise equal profiles differ.
    if (value == nullptr || value->type == Value::mandatory)
        return;

    const auto found = std::find (enabledOptionalValues.begin(), enabledOptionalValues.end(), id);
    // Switching on twice adds no second entry, so the single erase below is enough to switch the
    // value off again.
    if (enabled && found == enabledOptionalValues.end())
        enabledOptionalValues.push_back (id);
    else if (! enabled && found != enabledOptionalValues.end())
        enabledOptionalValues.erase (found);
}

const AlgorithmProperties* Profile::findAlgorithmProperties (const juce::Identifier& setIdentifier) const
{
    for (const auto& set : algorithmProperties)
        if (set.identifier == setIdentifier)
            return &set;
    return nullptr;
}

bool Profile::operator!= (const Profile& other) const
{
    if (identifier != other.identifier)
        return true;

    // The order of switching on counts: from the list A, B, switching A off and on again gives B,
    // A, which is unequal to the earlier state.
    if (enabledOptionalValues != other.enabledOptionalValues)
        return true;

    if (values.size() != other.values.size())
        return true;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (! sameValues (values[i], other.values[i]))
            return true;

    if (algorithmProperties.size() != other.algorithmProperties.size())
        return true;
    for (const auto& set : algorithmProperties)
    {
        // Sets are matched by identifier, so their order is free. With equal counts and distinct
        // identifiers, looking from this side alone also reveals a set that only the other profile
        // has.
        const auto* counterpart = other.findAlgorithmProperties (set.identifier);
        if (counterpart == nullptr || ! sameSets (set.properties, counterpart->properties))
            return true;
    }
    return false;
}

} // namespace Processing
