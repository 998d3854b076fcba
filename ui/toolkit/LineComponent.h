#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A line between two points, each given as expressions of the component's "width" and
    "height", over an optional background. Message thread. */
class LineComponent : public juce::Component
{
public:
    /** A horizontal line through the middle: from ("0", "height / 2") to ("width", "height / 2"). */
    LineComponent (juce::Colour lineColour, juce::Colour backgroundColour, int thickness);

    /** The two ends, resolved against the current size. */
    juce::Line<float> getLine() const;

    void paint (juce::Graphics&) override;

private:
    juce::RelativePoint start, end;
    const juce::Colour backgroundColour, lineColour;
    const int thickness;
};
