#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One edge of a soft shadow: a horizontal gradient of the colour set under `shadowColourId`,
    full at the side that touches the shadowed component and transparent away from it. Message
    thread. */
class DropShadowEdgeComponent : public juce::Component
{
public:
    /** The strip left of the shadowed component (fades out to the left) or right of it. */
    enum class Side
    {
        right = 1,
        left = 3
    };

    static constexpr int shadowColourId = (int) 0xffff0011;

    explicit DropShadowEdgeComponent (Side sideOfShadowedComponent);

    void paint (juce::Graphics&) override;
    void colourChanged() override;

private:
    const Side side;
};
