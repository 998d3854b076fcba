/*
 * Fills the clip region with a colour looked up at each paint, so a new colour shows from the next
 * repaint on.
 */
#include "ui/toolkit/ColoredBox.h"

namespace tulmar
{

ColoredBox::ColoredBox (int colourIdToUse)
    : colourId (colourIdToUse)
{
}

std::unique_ptr<ColoredBox> ColoredBox::withColour (juce::Colour colour)
{
    auto box = std::make_unique<ColoredBox> (boxColourId);
    box->setColour (boxColourId, colour);
    return box;
}

void ColoredBox::paint (juce::Graphics& g)
{
    g.setColour (findColour (colourId, false));
    g.fillRect (g.getClipBounds());
}

} // namespace tulmar
