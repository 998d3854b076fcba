/*
 * Converts a theme to and from the array stored in the tree, leaving the colour list to the
 * helpers of ColoredScaleDescription.
 */
#include "editor/ColorTheme.h"

#include "ui/controllers/ColoredScaleDescription.h"

namespace juce
{

ColorTheme VariantConverter<ColorTheme>::fromVar (const var& v)
{
    const auto* parts = v.getArray();
    // An array with one element passes, and both name and colours are then read from it.
    if (parts == nullptr || parts->isEmpty())
        return {};
    return { parts->getFirst().toString(), ColoredScaleDescription::coloursFromVar (parts->getLast()) };
}

var VariantConverter<ColorTheme>::toVar (const ColorTheme& theme)
{
    return Array<var> { var (theme.name), ColoredScaleDescription::coloursToVar (theme.colours) };
}

} // namespace juce
