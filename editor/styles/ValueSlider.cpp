/*
 * Paints a value slider from a plain description: coloured track segments, end texts, and a marker
 * line with a value box for each thumb. `segmentBounds` turns thumb fractions into segments, while
 * `markerOffset` and `computeValueBoxBounds` turn them into pixels. `drawValueSlider` reads each
 * box's side back from its rectangle and passes it to `createValueBoxPath` for the shape.
 * Positions are expected in ascending order.
 */
#include "editor/styles/ValueSlider.h"

#include <algorithm>
#include <cmath>

namespace Styles::Panel::Components::Slider
{

namespace
{
const juce::Colour labelColour { 0xff9da3b3 }, labelColourDisabled { 0xff70747f };
const juce::Colour markerColour { 0xffcbe4f9 }, markerColourDisabled { 0xff91a2b1 };
const juce::Colour boxTextColour { 0xff3c454e }, boxTextColourDisabled { 0xff2a3137 };

/** The positions with 0 and 1 added at their ascending places; consecutive entries bound the segments. */
juce::Array<float> segmentBounds (const juce::Array<float>& positions)
{
    std::vector<float> bounds (positions.begin(), positions.end());
    // `upper_bound` needs sorted input. {0.25, 0.5} becomes {0, 0.25, 0.5, 1}. A thumb at 0 gives
    // {0, 0, ...}, an empty first segment that keeps segment i paired with fill i.
    for (const float end : { 0.0f, 1.0f })
        bounds.insert (std::upper_bound (bounds.begin(), bounds.end(), end), end);
    return juce::Array<float> (bounds.data(), (int) bounds.size());
}
} // namespace

int markerOffset (int trackWidth, float position)
{
    const float offset = (float) trackWidth * position;
    if (! std::isfinite (offset))
        return 0;
    // Limited before the cast, because converting a float outside the range of int is undefined.
    // The limit also leaves room to add the track's x. The cast drops the fraction: 66.6 becomes
    // 66.
    return (int) juce::jlimit (-1.0e9f, 1.0e9f, offset);
}

juce::Array<juce::Rectangle<int>> computeValueBoxBounds (juce::Rectangle<int> full, juce::Rectangle<int> track,
                                                         const juce::Array<float>& positions)
{
    const int n = positions.size();
    const int boxWidth = std::max (track.getX(), full.getRight() - track.getRight());
    const int belowHeight = full.getHeight() - track.getY() - track.getHeight();

    juce::Array<juce::Rectangle<int>> boxes;
    for (int i = 0; i < n; ++i)
    {
        // One or two boxes all sit above the track. From three on, the first and last go below and
        // the rest stay above, so neighbours have more room.
        const bool above = n <= 2 || (i != 0 && i != n - 1);
        const int offset = markerOffset (track.getWidth(), positions[i]);
        // With several thumbs the index decides: of three, boxes 0 and 1 extend left and box 2
        // right. A single box extends left in the left half of the track and right otherwise.
        const bool extendsLeft = n > 1 ? (double) i < n * 0.5 : offset < track.getWidth() / 2;
        // The box shares the marker's pixel column. With the marker at 90 and a width of 40, a box
        // extending left covers 51 to 90 and one extending right covers 90 to 129.
        const int x = track.getX() + offset + (extendsLeft ? 1 - boxWidth : 0);
        // The y values count from 0, so `full` has to start at the top of the component, as local
        // bounds do.
        boxes.add (above ? juce::Rectangle<int> (x, 0, boxWidth, track.getY())
                         : juce::Rectangle<int> (x, full.getHeight() - belowHeight, boxWidth, belowHeight));
    }
    return boxes;
}

juce::Path createValueBoxPath (juce::Rectangle<float> box, bool extendsRight, bool belowTrack)
{
    const float w = box.getWidth(), h = box.getHeight();
    juce::Path path;
    // Drawn around the origin with only the top right corner rounded, so that flipping and turning
    // leave the centre in place; the move to the box comes last.
    path.startNewSubPath (-w / 2, -h / 2);
    path.lineTo (w / 2 - 5, -h / 2);
    path.quadraticTo (w / 2, -h / 2, w / 2, -h / 2 + 5);
    path.lineTo (w / 2, h / 2);
    path.lineTo (-w / 2, h / 2);
    path.closeSubPath();

    auto transform = juce::AffineTransform();
    // The rounded corner ends up away from both marker and track. Right and above needs no change,
    // right and below is flipped to the bottom right. Left and above is flipped and then turned to
    // the top left; left and below is only turned, to the bottom left.
    if (extendsRight == belowTrack)
        transform = transform.scaled (1.0f, -1.0f);
    if (! extendsRight)
        transform = transform.rotated (juce::MathConstants<float>::pi);
    path.applyTransform (transform.translated (box.getCentreX(), box.getCentreY()));
    return path;
}

void drawValueSlider (juce::Graphics& g, Description s)
{
    const auto& full = s.fullBounds;
    const auto& track = s.trackBounds;
    const float trackWidth = (float) track.getWidth();

    // A position that is not a number (a damaged thumb value) is drawn at the start.
    for (auto& p : s.positions)
        if (! std::isfinite (p))
            p = 0.0f;
    // Has to follow the clean-up above: a NaN compares false with everything and would upset the
    // sorted insertion.
    const auto bounds = segmentBounds (s.positions);
    for (int i = 0; i + 1 < bounds.size(); ++i)
    {
        g.setFillType (i < s.fills.size() ? s.fills[i] : juce::FillType (juce::Colours::black));
        g.fillRect (juce::Rectangle<float> ((float) track.getX() + bounds[i] * trackWidth, (float) track.getY(),
                                            (bounds[i + 1] - bounds[i]) * trackWidth, (float) track.getHeight()));
    }

    g.setColour (s.enabled ? labelColour : labelColourDisabled);
    g.drawText (s.minimumText, juce::Rectangle<int> (std::min (track.getX(), full.getX()), full.getY(),
                                                     std::max (0, track.getX() - full.getX()), full.getHeight()),
                juce::Justification::centred, true);
    g.drawText (s.maximumText, juce::Rectangle<int> (track.getRight(), full.getY(),
                                                     std::max (0, full.getRight() - track.getRight()), full.getHeight()),
                juce::Justification::centred, true);
    g.drawRect (track);

    const auto boxes = computeValueBoxBounds (full, track, s.positions);
    const int trackCentreY = track.getY() + track.getHeight() / 2;
    for (int j = 0; j < boxes.size(); ++j)
    {
        const auto& box = boxes.getReference (j);
        const int markerX = track.getX() + markerOffset (track.getWidth(), s.positions[j]);
        g.setColour (s.enabled ? markerColour : markerColourDisabled);

        const bool above = box.getY() + box.getHeight() / 2 < trackCentreY;
        // The marker line runs from the far edge of the box across the whole track, so it joins
        // the two.
        const int spanStart = above ? box.getY() : track.getY();
        const int spanEnd = above ? track.getBottom() : box.getBottom();
        if (spanEnd > spanStart)
            g.fillRect (juce::Rectangle<float> ((float) markerX, (float) spanStart, 1.0f, (float) (spanEnd - spanStart)));

        const bool extendsRight = box.getX() + box.getWidth() / 2 >= markerX;
        g.fillPath (createValueBoxPath (box.toFloat(), extendsRight, ! above));

        // The text is one pixel lower than its box and, when it would not fit the box's width,
        // smaller still, so a value is never cut short.
        g.setColour (s.enabled ? boxTextColour : boxTextColourDisabled);
        // The height is set afresh for each box, since the graphics context still holds the font
        // shrunk for the previous one.
        auto font = g.getCurrentFont().withHeight ((float) box.getHeight() - 1.0f);
        const float textWidth = font.getStringWidthFloat (s.texts[j]);
        // Text 60 pixels wide in a 40 pixel box takes a 19 pixel font down to 19 * 40 / 60, about
        // 12.7.
        if (textWidth > (float) box.getWidth() && textWidth > 0.0f)
            font = font.withHeight (font.getHeight() * (float) box.getWidth() / textWidth);
        g.setFont (font);
        g.drawText (s.texts[j], box, juce::Justification::centred, true);
    }
}

} // namespace Styles::Panel::Components::Slider
