#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A painted background that takes no clicks: a rounded rectangle filled with a colour, gradient
    or image. Put it behind other components; neither it nor anything placed inside it receives
    mouse clicks. Message thread. */
class BackgroundComponent : public juce::Component
{
public:
    /** Copies the fill (a gradient deeply) and the corner radius in pixels. */
    BackgroundComponent (const juce::FillType& fill, int cornerSize);

    void paint (juce::Graphics&) override;

private:
    juce::FillType fill;
    int cornerSize;
};
