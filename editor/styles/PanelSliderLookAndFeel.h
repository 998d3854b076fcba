#pragma once

#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/toolkit/Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Styles::Panel::Components::Slider
{

/** The panel style of the toolkit's multi-thumb slider: a value slider whose track segments are
    coloured from `colourScale` (or all in the slider's own colour when the scale has no colours),
    with each thumb's number (one decimal, plus the slider's value suffix) in a box beside the
    track; a thumb's number is typed into a field shaped like its box. Message thread. */
class LookAndFeel : public tulmar::Slider::LookAndFeelMethods,
                    public juce::LookAndFeel_V3
{
public:
    /** The slider's own colour, used for every segment when the colour scale has none. */
    static constexpr int sliderColourId = 0xff00bb00;

    LookAndFeel() = default;

    void drawSlider (juce::Graphics&, tulmar::Slider&) override;
    /** A borderless field over the thumb's value box (empty bounds for an unknown thumb). */
    std::unique_ptr<juce::TextEditor> createThumbValueEditor (tulmar::Slider&, int thumbIndex) override;

    /** The field's background: the value box's shape in the box colour. */
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    /** Segment colours; unbound unless the creator binds it to a settings property. */
    juce::CachedValue<ColoredScaleDescription> colourScale;

private:
    bool valueBoxAbove = true;         ///< of the box the last value field was made for
    bool valueBoxLeftOfMarker = false;
};

/** Each thumb's value as a fraction of the slider's range, in thumb order (0 for an empty range). */
juce::Array<float> thumbPositions (const tulmar::Slider& slider);

/** Gives the slider a panel-style look-and-feel of its own (deleted with it) and sets its colour
    to the editor background. Returns the same slider. */
tulmar::Slider& applyTo (tulmar::Slider& slider);

} // namespace Styles::Panel::Components::Slider
