#pragma once

#include "engine/base/Restorable.h"

namespace Processing
{

/** One named set of meter parameters inside a profile, for one measuring unit
    ("intergatedMomentary", "rangeShortterm", "dialog", "truepeak"; see ProfileKeys.h for the
    set and parameter names). */
class AlgorithmProperties : public Restorable
{
public:
    AlgorithmProperties() = default;
    AlgorithmProperties (juce::Identifier setIdentifier, juce::NamedValueSet setProperties);
    AlgorithmProperties (const AlgorithmProperties&) = default;
    AlgorithmProperties& operator= (const AlgorithmProperties&) = default;

    /** Sets every parameter on `tree`, in set order. The identifier is not written: it is the
        tree's type, chosen by the profile. */
    int save (juce::ValueTree tree) override;

    /** The identifier becomes the tree's type; the parameters become the tree's properties in
        tree order, except one named "identifier". */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    juce::Identifier identifier;
    juce::NamedValueSet properties;
};

} // namespace Processing
