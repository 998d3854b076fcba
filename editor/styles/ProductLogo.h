#pragma once

#include <juce_graphics/juce_graphics.h>

/** How `createProductLogoPath` places the word mark. */
enum class ProductLogoArrangement
{
    wordMarkRight = 0, ///< right of the emblem, 10 units apart, centred vertically on it
    wordMarkBelow = 1, ///< below the emblem, 10 units apart, centred horizontally on it
    emblemOnly = 2
};

/** The product logo as one path starting at (0, 0), in the artwork's own units: the emblem and,
    unless `emblemOnly`, the word mark. Callers fill it (e.g. with `Palette::productLogo`) and
    scale it to their area. Any thread. */
juce::Path createProductLogoPath (ProductLogoArrangement arrangement);

/** The form taking the arrangement's number (0, 1 or 2); other numbers leave the word mark at the
    emblem's origin. */
juce::Path createProductLogoPath (int arrangement);
