/*
 * Saves one profile entry to a juce::ValueTree, reads it back, and computes the band its tolerance
 * spans. save() and restore() mirror each other property by property, so a new field needs the
 * same key and matching conversions in both.
 */
#include "profiles/Value.h"

#include "profiles/ProfileKeys.h"
#include "ui/toolkit/base/ScaleDescriptionVariantConverter.h"
#include "ui/toolkit/base/VarConversion.h"

namespace Processing
{

Value::Value (RealtimeParameterIdentifier id, Type t, float v, tulmar::ScaleDescription s, Relative relative)
    : identifier (std::move (id)), type (t), value (v), scale (std::move (s)), scaleRelative (std::move (relative))
{
}

Value::Value (RealtimeParameterIdentifier id, float v, juce::Range<float> t, tulmar::ScaleDescription s, Relative relative)
    : identifier (std::move (id)), type (mandatory), value (v), tolerance (t), scale (std::move (s)),
      scaleRelative (std::move (relative))
{
}

float Value::getLowerBound() const noexcept
{
    // The offsets carry their own sign: value -23 with tolerance -0.5 to 1 gives a band from -23.5
    // to -22.
    return value + tolerance.getStart();
}

float Value::getUpperBound() const noexcept
{
    return juce::jmax (value + tolerance.getEnd(), getLowerBound());
}

int Value::save (juce::ValueTree tree)
{
    // A juce::ValueTree is a handle to shared data, so these writes reach the caller's tree
    // although it is passed by value. The null undo manager keeps them out of any undo history.
    tree.setProperty (Keys::identifier, identifier.toVar(), nullptr);
    // Stored as a number: renumbering the enumerators would change the meaning of profiles already
    // saved.
    tree.setProperty (Keys::type, (int) type, nullptr);
    tree.setProperty (Keys::value, (double) value, nullptr);
    tree.setProperty (Keys::tolerance, juce::Array<juce::var> { (double) tolerance.getStart(), (double) tolerance.getEnd() }, nullptr);
    tree.setProperty (Keys::scale, juce::VariantConverter<tulmar::ScaleDescription>::toVar (scale), nullptr);
    tree.setProperty (Keys::scaleRelativeValue, (double) scaleRelative.value, nullptr);
    tree.setProperty (Keys::scaleRelativeUnitLabel, juce::String (scaleRelative.unitLabel), nullptr);
    return saved;
}

int Value::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    identifier = RealtimeParameterIdentifier::fromVar (tree.getProperty (Keys::identifier));
    type = (Type) VarConversion::toInt (tree.getProperty (Keys::type));
    value = VarConversion::toFloat (tree.getProperty (Keys::value));

    const auto& storedTolerance = tree.getProperty (Keys::tolerance);
    // A single stored element serves as both ends. juce::Range lifts an end that lies below its
    // start, so a stored 1 and -1 is read as 1 to 1.
    if (const auto* bounds = storedTolerance.getArray(); bounds != nullptr && ! bounds->isEmpty())
        tolerance = juce::Range<float> (VarConversion::toFloat (bounds->getFirst()), VarConversion::toFloat (bounds->getLast()));
    else
        tolerance = {};

    scale = juce::VariantConverter<tulmar::ScaleDescription>::fromVar (tree.getProperty (Keys::scale));
    scaleRelative.value = VarConversion::toFloat (tree.getProperty (Keys::scaleRelativeValue));
    scaleRelative.unitLabel = tree.getProperty (Keys::scaleRelativeUnitLabel).toString().toStdString();
    return restored;
}

} // namespace Processing
