/*
 * Draws a three-thumb slider over a plain backdrop and checks single pixels of the result, then
 * compares the value editors with the banners they cover. Three thumbs cut the track into four
 * segments, so four sample points are needed. Both tests take their expected boxes from
 * `computeValueBoxBounds`, fed with the slider's own bounds, track area and thumb positions, so
 * drawing and editing are held to one geometry.
 */
#include "editor/styles/PanelSliderLookAndFeel.h"
#include "editor/styles/ValueSlider.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvala::test;
namespace SliderStyle = Styles::Panel::Components::Slider;

/** A three-thumb slider on the panel background, its track in the middle third. */
struct TestSlider : tulmar::Slider
{
    TestSlider()
    {
        setRange (-60.0f, 0.0f);
        for (const float value : { -40.0f, -23.0f, -10.0f })
            addThumb() = value;
        setSize (300, 60);
    }
    // Fixed, so that the tests can name pixels: the track covers x 40 to 259 and y 20 to 39, with
    // y = 30 in its middle.
    juce::Rectangle<int> getSliderArea() override { return { 40, 20, 220, 20 }; }
};

struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (Palette::panelBackground); }
};

TEST (PanelSlider, SegmentsTakeTheColourScaleOrTheSlidersColour)
{
    ensureJuceStarted();
    Backdrop backdrop;
    backdrop.setSize (300, 60);
    TestSlider slider;
    backdrop.addAndMakeVisible (slider);
    SliderStyle::applyTo (slider);
    // `applyTo` installs the style on the slider; the cast gets it back because the colour scale
    // is reached only through the concrete type.
    auto* style = dynamic_cast<SliderStyle::LookAndFeel*> (&slider.getLookAndFeel());
    ASSERT_NE (style, nullptr);

    // Segment centres along the track (positions 1/3, 37/60 and 5/6).
    const int y = 30;
    // The thumbs stand at about x = 113, 176 and 223 (40 + 220 * position), so the four points
    // fall into four different segments.
    const juce::Point<int> segments[] = { { 60, y }, { 150, y }, { 210, y }, { 250, y } };
    const auto plain = renderToPng (backdrop, "plain");
    for (const auto p : segments)
        EXPECT_TRUE (pixelIs (plain, p, Palette::background, 2)) << p.toString();

    juce::ValueTree tree ("UI");
    const std::vector<juce::Colour> colours { juce::Colours::green, juce::Colours::yellow, juce::Colours::red };
    // Tied to a tree property before the assignment below gives it a value; no undo manager takes
    // part.
    style->colourScale.referTo (tree, "bands", nullptr);
    style->colourScale = ColoredScaleDescription ({}, colours);
    const auto coloured = renderToPng (backdrop, "coloured");
    EXPECT_TRUE (pixelIs (coloured, segments[0], juce::Colours::green, 2));
    EXPECT_TRUE (pixelIs (coloured, segments[1], juce::Colours::yellow, 2));
    EXPECT_TRUE (pixelIs (coloured, segments[2], juce::Colours::red, 2));
    EXPECT_TRUE (pixelIs (coloured, segments[3], juce::Colours::black, 2)); // a fourth segment has no colour

    // Each banner shows its value with one decimal, whole: the text stays clear of the box's ends.
    const auto boxes = SliderStyle::computeValueBoxBounds (slider.getLocalBounds(), slider.getSliderArea(), SliderStyle::thumbPositions (slider));
    // With three thumbs the middle banner goes above the track and the outer two below.
    EXPECT_EQ (boxes[1].getY(), 0);
    for (const auto& box : boxes)
    {
        const auto text = boundsOfPixelsUnlike (coloured, box.reduced (0, 2), juce::Colour (0xffcbe4f9), 60);
        ASSERT_FALSE (text.isEmpty());
        EXPECT_GE (text.getX(), box.getX());
        EXPECT_LE (text.getRight(), box.getRight());
    }
}

TEST (PanelSlider, ValueFieldCoversTheThumbsBanner)
{
    ensureJuceStarted();
    TestSlider slider;
    SliderStyle::LookAndFeel style;
    const auto boxes = SliderStyle::computeValueBoxBounds (slider.getLocalBounds(), slider.getSliderArea(), SliderStyle::thumbPositions (slider));

    for (int i = 0; i < 3; ++i)
    {
        const auto editor = style.createThumbValueEditor (slider, i);
        EXPECT_EQ (editor->getBounds(), boxes[i]) << i;
        EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (0));
        editor->setLookAndFeel (nullptr);
    }
    // An index without a thumb still yields an editor, never null, but one with empty bounds.
    const auto unknown = style.createThumbValueEditor (slider, 7);
    EXPECT_TRUE (unknown->getBounds().isEmpty());
    unknown->setLookAndFeel (nullptr);
}

} // namespace
