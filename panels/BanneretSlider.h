#pragma once

#include "ui/toolkit/Slider.h"

namespace tulmar
{

/** A multi-thumb slider whose thumbs show their numbers in boxes (banners) above and below a
    narrow track: the track keeps 15 % of the width free on both sides and 38 % of the height
    above and below. A press on a banner picks that banner's thumb, even when another thumb is
    nearer; a press on the track picks the nearest thumb; a press beside everything picks none.
    The colour-scale editor of the setup panel uses it. Message thread. */
class BanneretSlider : public Slider
{
public:
    /** x = round (width x 0.15), y = round (height x 0.38), the rest of the width and height
        less the same margins on the far sides. */
    juce::Rectangle<int> getSliderArea() override;
    std::optional<int> getNearestThumbIndex (const juce::MouseEvent& event) override;
};

} // namespace tulmar
