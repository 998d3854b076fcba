#pragma once

#include "ui/toolkit/base/ScaleDescription.h"
#include "ui/toolkit/base/ScaleDescriptionVariantConverter.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A scale whose points bound colour ranges, with one colour per range: colour i belongs to the
    values from point i up to (not including) point i + 1; values below the first point take the
    first colour, values from the last point up the last colour. With fewer colours than ranges the
    last colour serves the remaining ranges. The interior points are the colour boundaries that the
    bar meters show as scale marks.

    Stored in the "UI" settings tree (`juce::CachedValue<ColoredScaleDescription>`) as an array of
    two elements: the scale in the stored form of `tulmar::ScaleDescription`, and the colours as
    32-bit ARGB ints. A plain value type; the settings tree belongs to the message thread.

    @code
    juce::CachedValue<ColoredScaleDescription> bands (uiTree, UIKeys::barMeterLoudnessColorDescription, nullptr);
    g.setColour (bands.get().getColourForValue (-23.0f));
    @endcode */
class ColoredScaleDescription
{
public:
    /** No colours and an empty scale. */
    ColoredScaleDescription() = default;
    ColoredScaleDescription (const tulmar::ScaleDescription& scale, const std::vector<juce::Colour>& colours);

    /** The colour of the range holding `value` (see the class comment). A value that compares
        unordered with every point (NaN) takes the colour of the last range that has one.
        A description without points or without colours gives `fallbackColour`. */
    juce::Colour getColourForValue (float value) const;

    /** The stored form of a colour list: an array of ints, each a colour's 32-bit ARGB value. */
    static juce::var coloursToVar (const std::vector<juce::Colour>& colours);

    /** Reads a stored colour list: one colour per array element, read as a 32-bit ARGB int;
        a var that is not an array gives no colours. */
    static std::vector<juce::Colour> coloursFromVar (const juce::var& v);

    /** Same colours and the same scale (points and text). */
    bool operator== (const ColoredScaleDescription& other) const;
    bool operator!= (const ColoredScaleDescription& other) const { return ! operator== (other); }

    /** What `getColourForValue` returns for a description it cannot read a colour from. */
    static inline const juce::Colour fallbackColour { juce::Colours::transparentBlack };

    std::vector<juce::Colour> colours;
    tulmar::ScaleDescription scale;
};

namespace juce
{

/** The stored form of `ColoredScaleDescription`: [scale, colours]. Anything that is not an array
    of exactly two elements reads as the empty description; a first element that is not a scale
    gives an empty scale, a second that is not an array no colours. Malformed points are left out
    as the scale's own stored form reads them. */
template <>
struct VariantConverter<ColoredScaleDescription>
{
    static ColoredScaleDescription fromVar (const var& v);
    static var toVar (const ColoredScaleDescription& description);
};

} // namespace juce
