#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The value-slider drawing shared by the plug-in look-and-feel, the panel slider style and the
    banneret slider: a track split into coloured segments at the thumbs, each thumb's value written
    in a small box (a banner) above or below the track, and the range's end texts left and right of
    it. Message thread. */
namespace Styles::Panel::Components::Slider
{

/** What `drawValueSlider` draws. */
struct Description
{
    juce::Rectangle<int> fullBounds;   ///< the component's local bounds
    juce::Rectangle<int> trackBounds;  ///< where the thumbs move
    juce::Array<float> positions;      ///< thumb positions, each 0..1, ascending
    juce::StringArray texts;           ///< one value text per thumb, same order
    juce::String minimumText, maximumText;
    juce::Array<juce::FillType> fills; ///< one per segment (thumbs + 1); a missing fill is opaque black
    bool enabled = true;
};

/** Draws the segments, the end texts, the track outline and, per thumb, its marker line, its value
    box and its text (one pixel lower than the box, smaller when it would not fit its width). */
void drawValueSlider (juce::Graphics& g, Description slider);

/** One value box per thumb position, in order. Boxes are as wide as the wider margin beside the
    track. With one or two thumbs every box sits above the track; with three or more the first and
    the last sit below it. A box extends left of its marker for the first half of the thumbs (one
    thumb: when it lies in the left half of the track), else right. */
juce::Array<juce::Rectangle<int>> computeValueBoxBounds (juce::Rectangle<int> fullBounds, juce::Rectangle<int> trackBounds,
                                                         const juce::Array<float>& positions);

/** The pixel offset of a thumb along a track `trackWidth` wide: (int) (trackWidth x position);
    0 for a position that is not a finite number, so damaged values cannot break the arithmetic. */
int markerOffset (int trackWidth, float position);

/** The outline of a value box: a rectangle whose one rounded corner (radius 5) lies away from both
    the marker line (the side it extends to) and the track (above or below). */
juce::Path createValueBoxPath (juce::Rectangle<float> box, bool extendsRight, bool belowTrack);

} // namespace Styles::Panel::Components::Slider
