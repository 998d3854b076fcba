/*
 * Converts a scale to and from a nested array: the points as inner arrays, then the text. Reading
 * goes through the scale's constructor, which drops positions outside the unit range and sorts the
 * rest, so stored order need not be right.
 */
#include "ui/toolkit/base/ScaleDescriptionVariantConverter.h"

#include "ui/toolkit/base/VarConversion.h"

namespace juce
{

tulmar::ScaleDescription VariantConverter<tulmar::ScaleDescription>::fromVar (const var& v)
{
    const auto* elements = v.getArray();
    // Anything but an array reads as an empty scale.
    if (elements == nullptr)
        return {};

    // Pairs that are not [number, number] are skipped; a last element that is not a pair is the text.
    std::vector<tulmar::ScaleDescription::Point> points;
    std::string text;
    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);
        // Elements beyond the second are ignored. [[0, 0], [10, 1], "x"] gives two points and the
        // text "x".
        if (const auto* pair = element.getArray(); pair != nullptr && pair->size() >= 2)
        {
            points.push_back ({ VarConversion::toFloat (pair->getReference (0)), VarConversion::toFloat (pair->getReference (1)) });
        }
        else if (i == elements->size() - 1 && ! element.isArray())
        {
            text = element.toString().toStdString();
        }
    }
    return tulmar::ScaleDescription (std::move (points), std::move (text));
}

var VariantConverter<tulmar::ScaleDescription>::toVar (const tulmar::ScaleDescription& scale)
{
    Array<var> elements;
    for (const auto& p : scale.getPoints())
        if (p.position >= 0.0f && p.position <= 1.0f)
            elements.add (Array<var> { (double) p.value, (double) p.position });
    // Added even when empty, so the last element written is the text and not a point.
    elements.add (String (scale.getText()));
    return elements;
}

} // namespace juce
