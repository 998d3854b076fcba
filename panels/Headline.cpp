/*
 * Paints lines of text in stacked bands and lets mouse clicks fall through to what lies beneath.
 */
#include "panels/Headline.h"

Headline::Headline (std::vector<Line> linesToShow) : lines (std::move (linesToShow))
{
    setInterceptsMouseClicks (false, false);
}

void Headline::paint (juce::Graphics& g)
{
    if (lines.empty())
        return;

    // The empty check above prevents a division by zero; height 50 with 3 lines gives bands of 17,
    // 17 and 16.
    const int band = juce::roundToInt ((float) getHeight() / (float) lines.size());
    auto area = getLocalBounds();
    for (const auto& line : lines)
    {
        const auto lineArea = area.removeFromTop (band);
        g.setFont (line.font);
        g.setColour (line.colour);
        g.drawFittedText (line.text, lineArea, line.justification, 1, minimumHorizontalScale);
    }
}
