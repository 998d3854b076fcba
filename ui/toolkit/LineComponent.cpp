/*
 * Draws a line whose ends are expressions, evaluated anew at each paint through a scope that
 * supplies the component's current size. No resize handling is needed, because no resolved
 * position is stored.
 */
#include "ui/toolkit/LineComponent.h"

namespace
{
/** Resolves "width" and "height" to the component's size. */
struct SizeScope : juce::Expression::Scope
{
    explicit SizeScope (const juce::Component& c) : component (c) {}

    juce::Expression getSymbolValue (const juce::String& symbol) const override
    {
        if (symbol == "width")
            return juce::Expression ((double) component.getWidth());
        if (symbol == "height")
            return juce::Expression ((double) component.getHeight());
        // Other names go to the base scope, which treats them as an evaluation error.
        return juce::Expression::Scope::getSymbolValue (symbol);
    }

    const juce::Component& component;
};

juce::RelativeCoordinate coordinate (const char* expression)
{
    juce::String parseError;
    return juce::RelativeCoordinate (juce::Expression (expression, parseError));
}
} // namespace

LineComponent::LineComponent (juce::Colour line, juce::Colour background, int lineThickness)
    : start (coordinate ("0"), coordinate ("height / 2")),
      end (coordinate ("width"), coordinate ("height / 2")),
      backgroundColour (background), lineColour (line), thickness (lineThickness)
{
    setInterceptsMouseClicks (false, false);
}

// The values are floating point, so halves survive: a 200 by 41 component gives a line from (0,
// 20.5) to (200, 20.5).
juce::Line<float> LineComponent::getLine() const
{
    const SizeScope scope (*this);
    return { start.resolve (&scope), end.resolve (&scope) };
}

void LineComponent::paint (juce::Graphics& g)
{
    if (! backgroundColour.isTransparent())
        g.fillAll (backgroundColour);
    g.setColour (lineColour);
    g.drawLine (getLine(), (float) thickness);
}
