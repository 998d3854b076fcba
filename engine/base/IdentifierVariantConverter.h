#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Lets a `juce::CachedValue<juce::Identifier>` hold identifiers in a tree as their text; an empty
    or void var reads as the null identifier. */
template <>
struct juce::VariantConverter<juce::Identifier>
{
    static juce::Identifier fromVar (const juce::var& v)
    {
        const auto text = v.toString();
        return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
    }

    static juce::var toVar (const juce::Identifier& identifier) { return identifier.toString(); }
};
