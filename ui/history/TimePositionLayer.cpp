/*
 * Converts the line's time to a pixel column whenever a value or the size changes, and keeps only
 * that column for painting. valueChanged and a resize share one computation in afterResized;
 * paintView and getRepaintArea read its result. A column outside the layer is kept as it is, and
 * painting checks for it.
 */
#include "ui/history/TimePositionLayer.h"

#include <cmath>

const juce::Identifier TimePositionLayer::ViewableIDs::verticalTimePosition { "verticalTimePosition" };

TimePositionLayer::TimePositionLayer (const juce::Identifier& identifier) : LayerBaseView (identifier)
{
    addViewableIDs ({ ViewableIDs::verticalTimePosition });
    setColour (lineColourId, juce::Colour (0xffffffff));
}

void TimePositionLayer::valueChanged (ViewValueIdentifier)
{
    afterResized();
}

void TimePositionLayer::afterResized()
{
    const auto position = juce::VariantConverter<Audio::Time>::fromVar (getValue (ViewableIDs::verticalTimePosition));
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();

    // Positions are subtracted as plain sample counts, so the time must have the rate of the
    // range's start.
    if (! hasValue (LayerBaseView::ViewableIDs::timeRange) || range.end.samples == range.start.samples || ! range.start.isValid()
        || ! range.end.isValid() || ! position.isValid() || range.start.sampleRate != position.sampleRate)
    {
        linePosition = -1;
        return;
    }

    const float fraction = (float) (position.samples - range.start.samples) / (float) (range.end.samples - range.start.samples);
    // The limit keeps a time far outside a short range convertible to int. Sample 12000 in a range
    // of 0 to 48000 on 800 pixels gives x = 200.
    const int x = (int) std::nearbyint (juce::jlimit (-1.0e8f, 1.0e8f, (float) w * fraction));

    if (x == linePosition)
        return;

    linePosition = x;

    if (x < 0 || x >= w)
        return;

    // At x = 5 the strip covers columns 4 to 6; at x = 0 it starts at 0.
    const int left = std::max (x, 1) - 1;
    const int right = std::min (x + 2, w);
    requestRepaint (right - left < 0 || h < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, 0, right - left, h));
}

juce::Rectangle<int> TimePositionLayer::getRepaintArea()
{
    const int left = std::max (linePosition, 1) - 1;
    const int right = std::min (linePosition + 2, getWidth());

    if (right - left < 0 || getHeight() < 0)
        return {};

    return { left, 0, right - left, getHeight() };
}

void TimePositionLayer::paintView (juce::Graphics& g)
{
    if (linePosition < 0 || linePosition >= getWidth() || getHeight() < 1)
        return;

    g.setColour (findColour (lineColourId));
    g.fillRect (linePosition, 0, 1, getHeight());
}
