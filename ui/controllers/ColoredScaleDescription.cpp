/*
 * Picks the colour for a value from ranges bounded by scale points, and converts colour lists and
 * whole descriptions to and from the var form kept in the settings. Reading splits the outer
 * two-element array between the scale's own converter and coloursFromVar; writing mirrors that.
 * Input of the wrong shape gives empty parts instead of an error, and the lookup then answers with
 * the fallback colour.
 */
#include "ui/controllers/ColoredScaleDescription.h"

#include <algorithm>

namespace
{
/** A stored ARGB value: an int (or a 64-bit int or a number, as JSON round trips give them);
    anything else reads as transparent black. */
juce::Colour colourFromVar (const juce::var& v)
{
    // Going through int64 keeps the bit pattern of a negative int: -1 becomes 0xffffffff, opaque
    // white. coloursToVar stores such ints for colours with an alpha of 0x80 or more.
    if (v.isInt() || v.isInt64() || v.isBool())
        return juce::Colour ((juce::uint32) (juce::int64) v);
    // The limits admit both signed and unsigned 32-bit readings and, as NaN fails each comparison,
    // keep out doubles that the integer cast could not hold.
    if (const double d = v.isDouble() ? (double) v : 0.0; d >= -2147483648.0 && d < 4294967296.0)
        return juce::Colour ((juce::uint32) (juce::int64) d);
    return {};
}
} // namespace

ColoredScaleDescription::ColoredScaleDescription (const tulmar::ScaleDescription& s, const std::vector<juce::Colour>& c)
    : colours (c), scale (s)
{
}

juce::Colour ColoredScaleDescription::getColourForValue (float value) const
{
    const auto& points = scale.getPoints();
    if (points.empty() || colours.empty())
        return fallbackColour;

    const auto numPoints = points.size();
    if (value >= points.back().value)
        return colours.back();
    if (value < points.front().value)
        return colours.front();

    // The first range that holds the value; an empty range (two equal values) holds nothing.
    auto range = numPoints - 1;
    for (std::size_t i = 0; i + 1 < numPoints; ++i)
    {
        // With points 0, 10 and 20, the value 12 stops at i = 1, the second colour. std::max makes
        // the range empty when the next point is lower than this one.
        if (points[i].value <= value && value < std::max (points[i].value, points[i + 1].value))
        {
            range = i;
            break;
        }
    }
    // If no range matched, as with NaN, range is still numPoints - 1; the minimum then brings it,
    // or any range beyond the list, back to the last colour.
    return colours[std::min (range, colours.size() - 1)];
}

juce::var ColoredScaleDescription::coloursToVar (const std::vector<juce::Colour>& list)
{
    juce::Array<juce::var> elements;
    for (const auto& c : list)
        elements.add ((int) c.getARGB());
    return elements;
}

std::vector<juce::Colour> ColoredScaleDescription::coloursFromVar (const juce::var& v)
{
    std::vector<juce::Colour> list;
    if (const auto* elements = v.getArray())
        for (const auto& element : *elements)
            list.push_back (colourFromVar (element));
    return list;
}

bool ColoredScaleDescription::operator== (const ColoredScaleDescription& other) const
{
    return colours == other.colours && scale == other.scale;
}

namespace juce
{

ColoredScaleDescription VariantConverter<ColoredScaleDescription>::fromVar (const var& v)
{
    const auto* elements = v.getArray();
    if (elements == nullptr || elements->size() != 2)
        return {};
    return { VariantConverter<tulmar::ScaleDescription>::fromVar (elements->getReference (0)),
             ColoredScaleDescription::coloursFromVar (elements->getReference (1)) };
}

var VariantConverter<ColoredScaleDescription>::toVar (const ColoredScaleDescription& description)
{
    return Array<var> { VariantConverter<tulmar::ScaleDescription>::toVar (description.scale),
                        ColoredScaleDescription::coloursToVar (description.colours) };
}

} // namespace juce
