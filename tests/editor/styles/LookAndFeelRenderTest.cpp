#include "editor/styles/PluginLookAndFeel.h"
#include "editor/styles/ProductLogo.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvala::test;

/** Fonts resolve through the default look-and-feel, so the tests install theirs as the editor does. */
struct RenderFixture : testing::Test
{
    RenderFixture()
    {
        ensureJuceStarted();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    ~RenderFixture() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    PluginLookAndFeel lookAndFeel;
};

/** The largest difference of any colour channel between two colours. */
int difference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

TEST_F (RenderFixture, TextButtonNormalAndHover)
{
    juce::TextButton button ("LUFS");
    button.setBounds (0, 0, 90, 30);

    const auto normal = renderToPng (button, "normal");
    button.setState (juce::Button::buttonOver);
    const auto hover = renderToPng (button, "hover");

    // Inside, away from the text: the button colour, tinted by white at alpha 0x12 when hovered.
    const juce::Point<int> inside (4, 4);
    EXPECT_TRUE (pixelIs (normal, inside, Palette::button, 1));
    EXPECT_TRUE (pixelIs (hover, inside, Palette::button.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x12)), 2));
    // The frame: the text-on colour (black) normally, near-white when hovered.
    EXPECT_TRUE (pixelIs (normal, { 0, 15 }, Palette::buttonTextOn, 1));
    EXPECT_GT (pixelAt (hover, { 0, 15 }).getBrightness(), 0.75f);

    // The text is centred and drawn in the off colour.
    const auto textBounds = boundsOfPixelsUnlike (normal, { 2, 2, 86, 26 }, Palette::button, 40);
    ASSERT_FALSE (textBounds.isEmpty());
    const auto font = lookAndFeel.getTextButtonFont (button, 30);
    EXPECT_NEAR (textBounds.getCentreX(), 45, 2);
    EXPECT_NEAR (textBounds.getWidth(), font.getStringWidthFloat ("LUFS"), 4);
}

TEST_F (RenderFixture, ComboBoxEnabledAndDisabled)
{
    juce::ComboBox box;
    box.addItemList ({ "EBU R128", "ATSC A/85" }, 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setColour (juce::ComboBox::backgroundColourId, Palette::comboBoxBackground);
    box.setColour (juce::ComboBox::textColourId, Palette::panelForeground);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setBounds (0, 0, 180, 28);

    const auto enabled = renderToPng (box, "enabled");
    box.setEnabled (false);
    const auto disabled = renderToPng (box, "disabled");

    // The arrow button is the square right of the text label; the V is inset by 0.7 of half its side.
    const int h = box.getHeight(), w = box.getWidth();
    const float buttonX = (float) (w + 4 - h), side = (float) (h - 4);
    const juce::Rectangle<float> area (buttonX, 2.0f, side, side);
    const float d = 0.7f * side * 0.5f;
    const juce::Line<float> leftArm (area.getX() + d, area.getY() + d, area.getCentreX(), area.getBottom() - d);

    int strongestEnabled = 0, strongestDisabled = 0;
    for (float t = 0.1f; t <= 0.9f; t += 0.05f)
    {
        const auto p = leftArm.getPointAlongLineProportionally (t).toInt();
        strongestEnabled = std::max (strongestEnabled, difference (pixelAt (enabled, p), Palette::comboBoxBackground));
        strongestDisabled = std::max (strongestDisabled, difference (pixelAt (disabled, p), Palette::comboBoxBackground));
    }
    ASSERT_GT (strongestEnabled, 120);
    EXPECT_NEAR ((float) strongestDisabled / (float) strongestEnabled, 0.3f, 0.06f);

    // Background and outline; the item text is drawn left of the arrow.
    EXPECT_TRUE (pixelIs (enabled, { 3, h - 3 }, Palette::comboBoxBackground, 1));
    EXPECT_TRUE (pixelIs (enabled, { 0, h / 2 }, Palette::background, 1));
    EXPECT_GT (countPixelsUnlike (enabled, { 2, 2, (int) buttonX - 4, h - 4 }, Palette::comboBoxBackground, 40), 20);
}

TEST_F (RenderFixture, ComboBoxShowsTheSelectedItemsImage)
{
    juce::ComboBox box;
    juce::DrawableRectangle swatch;
    swatch.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 40, 20)));
    swatch.setFill (juce::Colours::orange);
    juce::PopupMenu::Item item; // no text: the image alone shows
    item.itemID = 7;
    item.image = swatch.createCopy();
    box.getRootMenu()->addItem (item);
    box.setSelectedId (7, juce::dontSendNotification);
    box.setBounds (0, 0, 120, 30);

    const auto image = renderToPng (box);
    // Stretched over the whole box, under the frame and the arrow.
    EXPECT_TRUE (pixelIs (image, { 20, 15 }, juce::Colours::orange, 2));
    EXPECT_TRUE (pixelIs (image, { 60, 25 }, juce::Colours::orange, 2));
}

TEST_F (RenderFixture, LabelsInEachLatoWeight)
{
    struct Row
    {
        const char* typeface;
        const char* style;
        const char* text;
    };
    const Row rows[] = { { "lato", "thin", "Lato Hairline 250" }, { "lato", "light", "Lato Light 300" },
                         { "lato", "regular", "Lato Regular 400" }, { "lato", "bold", "Lato Bold 700" },
                         { "orvala", "medium", "ORVALA display 500" } };

    juce::Component panel;
    panel.setBounds (0, 0, 320, 40 * (int) std::size (rows));
    juce::OwnedArray<juce::Label> labels;
    for (const auto& row : rows)
    {
        auto* label = labels.add (new juce::Label ({}, row.text));
        label->setFont (juce::Font (row.typeface, row.style, 28.0f));
        label->setColour (juce::Label::backgroundColourId, Palette::background);
        label->setColour (juce::Label::textColourId, Palette::readoutText);
        label->setBounds (0, 40 * labels.indexOf (label), 320, 40);
        panel.addAndMakeVisible (label);
    }
    const auto image = renderToPng (panel);

    // Heavier faces put more ink on the same glyphs: compare the shared word "Lato".
    int previousInk = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto font = juce::Font (rows[i].typeface, rows[i].style, 28.0f);
        const auto border = lookAndFeel.getLabelBorderSize (*labels[i]);
        const int wordWidth = (int) std::ceil (font.getStringWidthFloat ("Lato"));
        const int ink = countPixelsUnlike (image, { border.getLeft(), 40 * i + 2, wordWidth, 36 }, Palette::background, 60);
        EXPECT_GT (ink, previousInk) << rows[i].style;
        previousInk = ink;
    }
    // Every row drew its text within the label.
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_GT (countPixelsUnlike (image, { 0, 40 * i, 320, 40 }, Palette::background, 60), 50) << rows[i].text;
}

TEST_F (RenderFixture, LinearSliderShowsThumbMarkersOnlyForHorizontalStyles)
{
    const juce::Colour marker (0xffcbe4f9);
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0, 1.0);
    slider.setValue (2.0);
    slider.setBounds (0, 0, 240, 40);
    const auto horizontal = renderToPng (slider, "horizontal");

    // The slider area spans the whole height, so the thumb shows as its marker line across it.
    const auto layout = lookAndFeel.getSliderLayout (slider).sliderBounds;
    EXPECT_EQ (layout, juce::Rectangle<int> (40, 0, 160, 40));
    EXPECT_GT (countPixels (horizontal, { 40, 0, 160, 40 }, marker, 4), 20);

    slider.setSliderStyle (juce::Slider::LinearVertical);
    const auto vertical = renderToPng (slider, "vertical");
    EXPECT_EQ (countPixels (vertical, { 0, 0, 240, 40 }, marker, 4), 0);
    EXPECT_GT (countPixelsUnlike (vertical, { 0, 0, 40, 40 }, juce::Colours::transparentBlack, 30), 5); // the minimum text
}

TEST_F (RenderFixture, ProductLogo)
{
    struct LogoView : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (Palette::background);
            auto logo = createProductLogoPath (ProductLogoArrangement::wordMarkRight);
            transform = logo.getTransformToScaleToFit (getLocalBounds().reduced (10).toFloat(), true);
            g.setColour (Palette::productLogo);
            g.fillPath (logo, transform);
        }
        juce::AffineTransform transform;
    } view;
    view.setBounds (0, 0, 480, 120);
    const auto image = renderToPng (view);

    // The emblem is a ring of width 10 around bars, 128 units across.
    auto at = [&view] (float x, float y) { return juce::Point<float> (x, y).transformedBy (view.transform).toInt(); };
    EXPECT_TRUE (pixelIs (image, at (64, 5), Palette::productLogo, 2));   // the ring
    EXPECT_TRUE (pixelIs (image, at (64, 20), Palette::background, 2));   // inside the ring, above the bars
    EXPECT_TRUE (pixelIs (image, at (64, 80), Palette::productLogo, 2));  // the middle bar
    EXPECT_TRUE (pixelIs (image, at (40, 60), Palette::background, 2));   // beside the second bar's top
    // The word mark fills the rest, right of the emblem.
    EXPECT_GT (countPixels (image, { at (150, 0).x, 0, 480 - at (150, 0).x, 120 }, Palette::productLogo, 2), 2000);
}

} // namespace
