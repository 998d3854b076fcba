/*
 * Paints a shadow strip as a horizontal gradient across its full width, its direction chosen by
 * the side it was constructed with.
 */
#include "ui/toolkit/DropShadowEdgeComponent.h"

DropShadowEdgeComponent::DropShadowEdgeComponent (Side sideOfShadowedComponent)
    : side (sideOfShadowedComponent)
{
    // Clicks pass through the strip to whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
}

void DropShadowEdgeComponent::paint (juce::Graphics& g)
{
    const auto colour = findColour (shadowColourId);
    const auto length = (float) getWidth();
    // The left strip runs from alpha 0 at x = 0 to the full colour at its right edge; the right
    // strip is the mirror image.
    const auto from = side == Side::left ? colour.withAlpha (0.0f) : colour;
    const auto to = side == Side::left ? colour : colour.withAlpha (0.0f);
    g.setGradientFill (juce::ColourGradient (from, 0.0f, 0.0f, to, length, 0.0f, false));
    g.fillRect (getLocalBounds());
}

void DropShadowEdgeComponent::colourChanged()
{
    repaint();
}
