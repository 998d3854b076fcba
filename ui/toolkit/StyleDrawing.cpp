/*
 * Paints a small arrow and rectangular borders into a given graphics context, keeping no state
 * between calls. The arrow is built as one path, so the box behind it can take its size from the
 * path's own bounds. A border is first worked out as whole-pixel strips, then clipped and filled.
 */
#include "ui/toolkit/StyleDrawing.h"

namespace Styles
{

void drawDropDownArrow (juce::Graphics& g, juce::Colour boxFill, juce::Colour arrowColour,
                        juce::Rectangle<float> area, float insetFraction)
{
    // For a 20 x 10 area and a fraction of 0.4, d is 0.4 x 10 x 0.5 = 2: the inner area is 16 x 6
    // and the tip lies 8 below the area's top.
    const auto d = juce::jlimit (0.0f, 1.0f, insetFraction) * juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const juce::Rectangle<float> inner (area.getX() + d, area.getY() + d,
                                        juce::jmax (0.0f, area.getWidth() - 2.0f * d),
                                        juce::jmax (0.0f, area.getHeight() - 2.0f * d));
    const juce::Point<float> tip (inner.getCentreX(), inner.getBottom());

    juce::Path arrow;
    arrow.addLineSegment ({ inner.getTopLeft(), tip }, 1.0f);
    arrow.addLineSegment ({ inner.getTopRight(), tip }, 1.0f);

    if (boxFill.getAlpha() > 0)
    {
        g.setColour (boxFill);
        g.fillRect (arrow.getBounds().expanded (d));
    }
    g.setColour (arrowColour);
    g.fillPath (arrow);
}

juce::RectangleList<int> getBorderStrips (juce::Rectangle<int> area, juce::BorderSize<int> border)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Negative widths count as 0, so no strip reaches outside the area.
    const int t = juce::jlimit (0, juce::jmax (0, h), border.getTop());
    // The top takes its height first and the bottom gets what is left: in an area 10 high, widths
    // 7 and 6 become 7 and 3, and with a middle of 0 the side strips drop out.
    const int b = juce::jlimit (0, juce::jmax (0, h - t), border.getBottom());
    const int l = juce::jlimit (0, juce::jmax (0, w), border.getLeft());
    const int r = juce::jlimit (0, juce::jmax (0, w - l), border.getRight());
    const int middle = h - t - b;

    juce::RectangleList<int> strips;
    auto add = [&strips] (int sx, int sy, int sw, int sh)
    {
        if (sw > 0 && sh > 0)
            strips.add ({ sx, sy, sw, sh });
    };
    add (x, y, w, t);
    add (x, y + h - b, w, b);
    add (x, y + t, l, middle);
    add (x + w - r, y + t, r, middle);
    return strips;
}

void drawBorder (juce::Graphics& g, juce::Rectangle<int> clip, juce::Rectangle<int> area,
                 juce::Colour colour, juce::BorderSize<int> border)
{
    auto strips = getBorderStrips (area, border);
    // Clipping the list leaves the context's own clip region untouched; as the strips never
    // overlap, a translucent colour is blended once per pixel.
    strips.clipTo (clip);
    g.setColour (colour);
    for (const auto& strip : strips)
        g.fillRect (strip);
}

} // namespace Styles
