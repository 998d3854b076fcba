/*
 * Fills its bounds with one fill, corners rounded, and lets clicks through to whatever lies behind
 * it.
 */
#include "editor/styles/BackgroundComponent.h"

BackgroundComponent::BackgroundComponent (const juce::FillType& f, int corner)
    : fill (f), cornerSize (corner)
{
    setInterceptsMouseClicks (false, false);
}

void BackgroundComponent::paint (juce::Graphics& g)
{
    g.setFillType (fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) cornerSize);
}
