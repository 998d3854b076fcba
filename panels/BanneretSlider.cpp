/*
 * Narrows the slider's track to leave room for value boxes, and hit-tests the track first and the
 * boxes second, so that a press between them takes hold of no thumb.
 */
#include "panels/BanneretSlider.h"

#include "editor/styles/PanelSliderLookAndFeel.h"
#include "editor/styles/ValueSlider.h"

namespace tulmar
{

juce::Rectangle<int> BanneretSlider::getSliderArea()
{
    const int x = juce::roundToInt ((float) getWidth() * 0.15f);
    const int y = juce::roundToInt ((float) getHeight() * 0.38f);
    return { x, y, juce::jmax (0, getWidth() - 2 * x), juce::jmax (0, getHeight() - 2 * y) };
}

std::optional<int> BanneretSlider::getNearestThumbIndex (const juce::MouseEvent& event)
{
    const auto track = getSliderArea();
    const auto position = event.getPosition();
    if (track.contains (position))
        return Slider::getNearestThumbIndex (event);

    namespace SliderStyle = Styles::Panel::Components::Slider;
    // The boxes are computed afresh from the current thumb positions, so none are stored. Box i
    // belongs to thumb i, and where boxes overlap the lowest index wins.
    const auto boxes = SliderStyle::computeValueBoxBounds (getLocalBounds(), track, SliderStyle::thumbPositions (*this));
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes.getReference (i).contains (position))
            return i;
    return std::nullopt;
}

} // namespace tulmar
