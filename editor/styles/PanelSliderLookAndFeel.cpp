/*
 * Turns a multi-thumb slider's state into the description that `drawValueSlider` paints, and lays
 * a text field over a thumb's value box so its number can be typed. Both paths take their
 * fractions from `thumbPositions`, which keeps the field on the same geometry as the painted box.
 * Creating a field also records its side of the marker and of the slider's middle; the field's
 * background painting reads those two flags later.
 */
#include "editor/styles/PanelSliderLookAndFeel.h"

#include "editor/styles/ValueSlider.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

namespace Styles::Panel::Components::Slider
{

namespace
{
const juce::Colour valueBoxColour { 0xffcbe4f9 };
} // namespace

juce::Array<float> thumbPositions (const tulmar::Slider& slider)
{
    const float start = slider.getRangeStart(), length = slider.getRangeEnd() - start;
    juce::Array<float> positions;
    // With a range of 10 to 30, a thumb at 15 gives (15 - 10) / 20 = 0.25. The zero check avoids a
    // division by an empty range.
    for (int i = 0; i < slider.getNumThumbs(); ++i)
        positions.add (length != 0.0f ? (slider.getThumbValue (i) - start) / length : 0.0f);
    return positions;
}

void LookAndFeel::drawSlider (juce::Graphics& g, tulmar::Slider& slider)
{
    Description description;
    description.fullBounds = slider.getLocalBounds();
    description.trackBounds = slider.getSliderArea();
    description.positions = thumbPositions (slider);
    for (int i = 0; i < slider.getNumThumbs(); ++i)
        description.texts.add (juce::String (slider.getThumbValue (i), 1) + slider.valueSuffix);
    description.minimumText = juce::String (slider.getRangeStart());
    description.maximumText = juce::String (slider.getRangeEnd());
    description.enabled = slider.isEnabled();

    const auto colours = colourScale.get().colours;
    // Three thumbs cut the track into four segments. If the scale holds only two colours, only two
    // fills are added and `drawValueSlider` paints the other segments black.
    const int segments = description.positions.size() + 1;
    for (int i = 0; i < segments; ++i)
    {
        if (colours.empty())
            description.fills.add (juce::FillType (slider.findColour (sliderColourId)));
        else if (i < (int) colours.size())
            description.fills.add (juce::FillType (colours[(std::size_t) i]));
    }
    drawValueSlider (g, description);
}

std::unique_ptr<juce::TextEditor> LookAndFeel::createThumbValueEditor (tulmar::Slider& slider, int thumbIndex)
{
    const auto positions = thumbPositions (slider);
    auto editor = std::make_unique<juce::TextEditor> (juce::String());
    // Routes the field's background painting to `fillTextEditorBackground` below, so this object
    // has to outlive the field.
    editor->setLookAndFeel (this);
    editor->setBorder ({});

    const auto track = slider.getSliderArea();
    const auto boxes = computeValueBoxBounds (slider.getLocalBounds(), track, positions);
    // There is one box per thumb, so this check also covers `positions[thumbIndex]` further down.
    if (! juce::isPositiveAndBelow (thumbIndex, boxes.size()))
        return editor;

    const auto box = boxes.getReference (thumbIndex);
    editor->setBounds (box);
    valueBoxAbove = box.getY() + box.getHeight() / 2 < slider.getHeight() / 2;
    valueBoxLeftOfMarker = box.getX() + box.getWidth() / 2 < track.getX() + markerOffset (track.getWidth(), positions[thumbIndex]);
    return editor;
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (valueBoxColour);
    g.fillPath (createValueBoxPath ({ 0.0f, 0.0f, (float) width, (float) height }, ! valueBoxLeftOfMarker, ! valueBoxAbove));
}

tulmar::Slider& applyTo (tulmar::Slider& slider)
{
    tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (slider, std::make_unique<LookAndFeel>());
    // Set on the slider itself, because the look-and-feel registers no default for this id and
    // `drawSlider` looks it up there.
    slider.setColour (LookAndFeel::sliderColourId, Palette::background);
    return slider;
}

} // namespace Styles::Panel::Components::Slider
