#pragma once

#include <juce_graphics/juce_graphics.h>

/** Small drawing routines shared by the styles and by the views that draw read-out frames
    themselves. Message thread, like all painting. */
namespace Styles
{

/** Draws a downward "V" of two 1-pixel line segments inside `area` inset on every side by
    d = clamp (insetFraction, 0, 1) x min (width, height) / 2: from the inset area's top corners to
    the middle of its bottom edge. When `boxFill` is not fully transparent, the V's bounds grown by
    d are filled with it first. An inset fraction of 1 or more collapses the V to the centre. */
void drawDropDownArrow (juce::Graphics& g, juce::Colour boxFill, juce::Colour arrowColour,
                        juce::Rectangle<float> area, float insetFraction);

/** Fills the four edge strips of `area` whose thicknesses are the border's top, left, bottom and
    right widths, limited to `clip`. Top and bottom strips span the whole width, the side strips
    the height between them; a border wider than the area fills it exactly once (no strip overlaps
    another). */
void drawBorder (juce::Graphics& g, juce::Rectangle<int> clip, juce::Rectangle<int> area,
                 juce::Colour colour, juce::BorderSize<int> border);

/** The strips `drawBorder` fills, before clipping: top, bottom, left, right, leaving out the
    empty ones. */
juce::RectangleList<int> getBorderStrips (juce::Rectangle<int> area, juce::BorderSize<int> border);

} // namespace Styles
