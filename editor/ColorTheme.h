#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A named list of colours that the user picks as the look of the bar meters: the colours serve
    the ranges of a colour scale from its lowest to its highest value. Two themes are the same
    when names and colours (ARGB, element by element) are equal. A plain value type.

    Stored in the "UI" tree as an array of two elements: the name, then the colours as 32-bit
    ARGB ints. */
struct ColorTheme
{
    ColorTheme() = default;
    ColorTheme (const juce::String& themeName, const std::vector<juce::Colour>& themeColours)
        : name (themeName), colours (themeColours) {}

    bool operator== (const ColorTheme& other) const { return name == other.name && colours == other.colours; }
    bool operator!= (const ColorTheme& other) const { return ! operator== (other); }

    juce::String name;
    std::vector<juce::Colour> colours;
};

namespace juce
{

/** [name, colours]; a var that is not an array reads as a theme without name and colours. */
template <>
struct VariantConverter<ColorTheme>
{
    static ColorTheme fromVar (const var& v);
    static var toVar (const ColorTheme& theme);
};

} // namespace juce
