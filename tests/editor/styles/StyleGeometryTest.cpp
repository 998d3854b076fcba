/*
 * Checks the geometry behind the styles mostly through numbers rather than rendered text: where
 * value boxes go, how their outline is shaped, how the logo is arranged and how a slider is laid
 * out. The value box functions are called directly with plain rectangles and positions, without a
 * slider component. Where drawing matters, single pixels of an image or a component snapshot are
 * read. Tests that build components start JUCE first.
 */
#include "editor/styles/BackgroundComponent.h"
#include "ui/toolkit/IconButton.h"
#include "editor/styles/PanelLookAndFeel.h"
#include "editor/styles/ProductLogo.h"
#include "editor/styles/ValueSlider.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace SliderStyle = Styles::Panel::Components::Slider;
using Boxes = std::vector<juce::Rectangle<int>>;

struct ValueBoxCase
{
    // Becomes the last part of the test's name, so it may hold only letters and digits and must be
    // unique in the table.
    const char* name;
    juce::Array<float> positions;
    Boxes expected;
};

class ValueBoxGeometry : public testing::TestWithParam<ValueBoxCase> {};

// Full bounds 200 x 40, track (40, 15, 120, 10): boxes are 40 wide, 15 high above or below.
TEST_P (ValueBoxGeometry, PlacesOneBoxPerThumb)
{
    const auto boxes = SliderStyle::computeValueBoxBounds ({ 0, 0, 200, 40 }, { 40, 15, 120, 10 }, GetParam().positions);
    // Copied into a plain vector so that both sides of the comparison have one type.
    EXPECT_EQ (Boxes (boxes.begin(), boxes.end()), GetParam().expected);
}

// A thumb stands at x = 40 + 120 * position. A box extending right starts there: 0.75 gives 130.
// One extending left ends one unit past it: 0.25 gives 70, so the box runs from 70 - 39 = 31 to
// 71. Above the track y is 0; below it is 25, the track's bottom. In the three-thumb case the
// thumb at exactly 0.5 extends left. A position that is not a number counts as 0: 40 - 39 = 1.
INSTANTIATE_TEST_SUITE_P (
    Table, ValueBoxGeometry,
    testing::Values (
        ValueBoxCase { "oneThumbLeftHalfExtendsLeft", { 0.25f }, { { 31, 0, 40, 15 } } },
        ValueBoxCase { "oneThumbRightHalfExtendsRight", { 0.75f }, { { 130, 0, 40, 15 } } },
        ValueBoxCase { "twoThumbsBothAboveFirstLeft", { 0.2f, 0.6f }, { { 25, 0, 40, 15 }, { 112, 0, 40, 15 } } },
        ValueBoxCase { "threeThumbsOuterBelowMiddleAbove", { 0.1f, 0.5f, 0.9f },
                       { { 13, 25, 40, 15 }, { 61, 0, 40, 15 }, { 148, 25, 40, 15 } } },
        ValueBoxCase { "noThumbs", {}, {} },
        ValueBoxCase { "notANumberSitsAtTheStart", { std::numeric_limits<float>::quiet_NaN() }, { { 1, 0, 40, 15 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ValueSliderDrawing, DamagedThumbPositionsDrawWithoutFault)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    SliderStyle::Description slider;
    slider.fullBounds = { 0, 0, 200, 40 };
    slider.trackBounds = { 40, 15, 120, 10 };
    // Neither value can be placed on the track as it stands, and the valid thumb between them must
    // not be upset by its neighbours.
    slider.positions = { std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::infinity() };
    slider.texts = { "a", "b", "c" };
    SliderStyle::drawValueSlider (g, slider);
    // One unit inside the track's left end at x = 40, and at half its height.
    EXPECT_EQ (image.getPixelAt (41, 20), juce::Colours::black); // segments without a fill are black
}

TEST (ValueBoxPath, RoundedCornerFacesAwayFromMarkerAndTrack)
{
    const juce::Rectangle<float> box (10, 10, 40, 20);
    const struct
    {
        bool extendsRight, belowTrack;
        juce::Point<float> roundedCorner;
    } cases[] = {
        { true, false, box.getTopRight() },
        { true, true, box.getBottomRight() },
        { false, false, box.getTopLeft() },
        { false, true, box.getBottomLeft() },
    };
    // The flags tell on which side of the marker and of the track the box lies. The one rounded
    // corner is at the far end in both directions: right and above the track gives the top right
    // one.
    for (const auto& c : cases)
    {
        const auto path = SliderStyle::createValueBoxPath (box, c.extendsRight, c.belowTrack);
        const auto bounds = path.getBounds();
        // Rounding a corner must not shrink the shape; it still reaches all four sides of the box.
        EXPECT_NEAR (bounds.getX(), box.getX(), 1.0e-3f);
        EXPECT_NEAR (bounds.getY(), box.getY(), 1.0e-3f);
        EXPECT_NEAR (bounds.getRight(), box.getRight(), 1.0e-3f);
        EXPECT_NEAR (bounds.getBottom(), box.getBottom(), 1.0e-3f);
        for (const auto corner : { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
        {
            // The half diagonal is (20, 10), so the step is (0.6, 0.3): near enough to the corner
            // to fall outside a rounded one, yet inside a square one.
            const auto inward = corner + (box.getCentre() - corner) * 0.03f; // about one unit inside the corner
            EXPECT_EQ (path.contains (inward), corner != c.roundedCorner)
                << c.extendsRight << c.belowTrack << " corner " << corner.toString();
        }
    }
}

TEST (ProductLogo, ArrangementsPlaceTheWordMark)
{
    const auto emblem = createProductLogoPath (ProductLogoArrangement::emblemOnly).getBounds();
    EXPECT_EQ (emblem.getPosition(), juce::Point<float>());
    EXPECT_GT (emblem.getWidth(), 0.0f);

    const auto right = createProductLogoPath (ProductLogoArrangement::wordMarkRight).getBounds();
    const auto below = createProductLogoPath (ProductLogoArrangement::wordMarkBelow).getBounds();
    // The word mark's size is not available directly; it is what remains of the width after the
    // emblem and the gap of 10.
    const float wordWidth = right.getWidth() - emblem.getWidth() - 10.0f;
    ASSERT_GT (wordWidth, emblem.getWidth()); // the name is wider than the emblem
    EXPECT_EQ (right.getPosition(), juce::Point<float>());
    EXPECT_FLOAT_EQ (right.getHeight(), emblem.getHeight()); // the word mark is lower than the emblem

    // Below: centred on the emblem, so it starts left of it by half the difference.
    EXPECT_NEAR (below.getX(), (emblem.getWidth() - wordWidth) * 0.5f, 0.01f);
    EXPECT_NEAR (below.getWidth(), wordWidth, 0.01f);
    // Stacked, the heights add up with the same gap of 10, and the rest is the word's height.
    const float wordHeight = below.getHeight() - emblem.getHeight() - 10.0f;
    EXPECT_GT (wordHeight, 0.0f);
    EXPECT_NEAR (right.getWidth(), emblem.getWidth() + 10.0f + wordWidth, 0.01f);
}

TEST (CloseButtonDrawable, StrokesOutlineAndColours)
{
    // The first flag adds the square outline and turns the fill white; the second only changes the
    // colour. The last argument is the side length.
    const auto over = Styles::Panel::createCloseButtonDrawable (true, false, 30.0f);
    const auto& path = over->getPath();
    EXPECT_TRUE (path.contains (15.0f, 15.0f));           // the crossing
    EXPECT_TRUE (path.contains (26.6f, 2.6f));            // the second stroke ends at (27, 2)
    EXPECT_TRUE (path.contains (0.2f, 15.0f));            // the square outline
    EXPECT_EQ (over->getFill().colour, juce::Colours::white);

    const auto normal = Styles::Panel::createCloseButtonDrawable (false, false, 30.0f);
    // The same point on the left edge as above, now without an outline to cover it.
    EXPECT_FALSE (normal->getPath().contains (0.2f, 15.0f));
    EXPECT_EQ (normal->getFill().colour, juce::Colour (0xff94a1ae));
    EXPECT_EQ (Styles::Panel::createCloseButtonDrawable (false, true, 30.0f)->getFill().colour, juce::Colour (0xff69737c));
}

TEST (IconButton, ShowsItsPathFittedWithoutIndent)
{
    orvala::test::ensureJuceStarted();
    juce::Path square;
    square.addRectangle (0, 0, 10, 10);
    auto button = Styles::createIconButton (square, juce::FillType (juce::Colours::red));
    EXPECT_EQ (button->getName(), "Icon");
    EXPECT_EQ (button->getEdgeIndent(), 0);
    button->setBounds (0, 0, 40, 40);
    // The drawable keeps its own 10 x 10 size; only the button scales it, by 4, to fill its 40 x
    // 40 area.
    EXPECT_EQ (button->getNormalImage()->getDrawableBounds(), juce::Rectangle<float> (0, 0, 10, 10));

    const auto image = button->createComponentSnapshot (button->getLocalBounds());
    // Opposite corners, one pixel in: any indent of two pixels or more would leave them unpainted.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (38, 38), juce::Colours::red);
}

TEST (BackgroundComponent, TakesNoClicksForItselfOrItsChildren)
{
    orvala::test::ensureJuceStarted();
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    // JUCE finds no component at a point unless the one asked is itself visible.
    parent.setVisible (true);
    BackgroundComponent background (juce::FillType (juce::Colours::blue), 4);
    juce::Component inside;
    parent.addAndMakeVisible (background);
    background.setBounds (parent.getLocalBounds());
    background.addAndMakeVisible (inside);
    inside.setBounds (10, 10, 20, 20);

    // The first point lies on `inside`, which covers 10 to 29, the second on the background alone;
    // both clicks must fall through to the parent.
    EXPECT_EQ (parent.getComponentAt (15, 15), &parent);
    EXPECT_EQ (parent.getComponentAt (50, 50), &parent);

    const auto image = background.createComponentSnapshot (background.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (50, 50), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded corner
}

TEST (PluginLookAndFeel, SliderLayoutKeepsEndTextMargins)
{
    orvala::test::ensureJuceStarted();
    PluginLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setSize (60, 20);
    // Margins of 40 on both sides need 80, more than the 60 there are, so the width stops at 0
    // instead of going negative. At 200 it is 200 - 80 = 120.
    EXPECT_EQ (lookAndFeel.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (40, 0, 0, 20));
    slider.setSize (200, 20);
    EXPECT_EQ (lookAndFeel.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (40, 0, 120, 20));
    EXPECT_TRUE (lookAndFeel.getSliderLayout (slider).textBoxBounds.isEmpty());
}

} // namespace
