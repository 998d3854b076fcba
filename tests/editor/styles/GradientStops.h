#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace orvala::test
{

/** The stops of a gradient fill as (position, colour) pairs in order; none for a plain colour. */
inline std::vector<std::pair<double, juce::Colour>> gradientStops (const juce::FillType& fill)
{
    std::vector<std::pair<double, juce::Colour>> result;
    if (fill.gradient != nullptr)
        for (int i = 0; i < fill.gradient->getNumColours(); ++i)
            result.emplace_back (fill.gradient->getColourPosition (i), fill.gradient->getColour (i));
    return result;
}

} // namespace orvala::test
