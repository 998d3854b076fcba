/*
 * Copies a parameter set to and from a ValueTree; restoring replaces the set, while saving leaves
 * the tree's other properties alone.
 */
#include "profiles/AlgorithmProperties.h"

#include "profiles/ProfileKeys.h"

namespace Processing
{

AlgorithmProperties::AlgorithmProperties (juce::Identifier setIdentifier, juce::NamedValueSet setProperties)
    : identifier (std::move (setIdentifier)), properties (std::move (setProperties))
{
}

int AlgorithmProperties::save (juce::ValueTree tree)
{
    // A ValueTree is a handle to shared data, so writing to this by-value copy changes the
    // caller's tree.
    for (const auto& property : properties)
        tree.setProperty (property.name, property.value, nullptr);
    return saved;
}

int AlgorithmProperties::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    identifier = tree.getType();
    // Without this, parameters absent from the tree would survive.
    properties.clear();
    const juce::Identifier skipped (Keys::identifier);
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (name != skipped)
            properties.set (name, tree.getProperty (name));
    }
    return restored;
}

} // namespace Processing
