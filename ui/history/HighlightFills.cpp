#include "ui/history/HighlightFills.h"

#include <algorithm>

HighlightFills::HighlightFills (juce::Colour normal, juce::Colour dimmed)
{
    fills[static_cast<int> (HighlightState::normal)] = normal;
    fills[static_cast<int> (HighlightState::highlighted)] = normal;
    fills[static_cast<int> (HighlightState::dimmed)] = dimmed;
}

const juce::FillType& HighlightFills::get (HighlightState state)
{
    // std::map's operator[] makes the missing entry: a default FillType, opaque black.
    return fills[static_cast<int> (state)];
}

bool HighlightFills::areSameAlongX() const noexcept
{
    return std::all_of (fills.begin(), fills.end(), [] (const auto& entry)
    {
        const auto& fill = entry.second;
        if (fill.isColour())
            return true;
        // A transform keeps such a gradient the same along x as long as it does not tilt y by x.
        return fill.isGradient() && ! fill.gradient->isRadial && fill.gradient->point1.x == fill.gradient->point2.x
            && fill.transform.mat10 == 0.0f;
    });
}

juce::Colour HighlightFills::raised (juce::Colour colour) noexcept
{
    const auto raise = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * 0.71428573f); };
    return juce::Colour (raise (colour.getRed()), raise (colour.getGreen()), raise (colour.getBlue()), colour.getAlpha());
}

juce::Colour HighlightFills::greyedOut (juce::Colour colour) noexcept
{
    return colour.withSaturation (0.0f).withBrightness (0.18f);
}
