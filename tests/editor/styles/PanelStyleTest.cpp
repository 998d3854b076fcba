/*
 * Renders single controls under the panel look-and-feel and compares pixels, text extents, colours
 * and bounds with fixed numbers. The fixture makes its own look-and-feel the process-wide default,
 * so controls created in a test pick it up without being told, and its destructor takes it back.
 * Controls that paint no background are placed on a backdrop of known colour, and that parent is
 * what gets rendered.
 */
#include "editor/styles/PanelLookAndFeel.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvala::test;

struct PanelStyle : testing::Test
{
    PanelStyle()
    {
        ensureJuceStarted();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    ~PanelStyle() override
    {
        // The default is shared by the whole process while `lookAndFeel` dies with the fixture, so
        // it must be withdrawn here, before the member is destroyed. The typeface cache is shared
        // too and is emptied so that nothing cached here reaches the next test.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    Styles::Panel::LookAndFeel lookAndFeel;
};

/** A panel-coloured backdrop for controls that paint no background of their own. */
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (Palette::panelBackground); }
};

TEST_F (PanelStyle, ToggleButtonBoxAndTextPlacement)
{
    Backdrop backdrop;
    backdrop.setBounds (0, 0, 200, 20);
    juce::ToggleButton toggle ("Show history");
    toggle.setToggleState (true, juce::dontSendNotification);
    backdrop.addAndMakeVisible (toggle);
    toggle.setBounds (backdrop.getLocalBounds());
    const auto image = renderToPng (backdrop);

    // Box: (2.1, 2.1), 15.8 wide (20 - 4.2); when on, filled from 5.1 with the button-on colour.
    EXPECT_TRUE (pixelIs (image, { 10, 10 }, Palette::buttonOn, 2));
    EXPECT_TRUE (pixelIsNot (image, { 2, 10 }, Palette::panelBackground, 2));  // left outline
    EXPECT_TRUE (pixelIs (image, { 19, 10 }, Palette::panelBackground, 2));    // after the box

    // Text from 2.1 + 15.8 + 6.32 = 24.22, in the text-on colour of the panel.
    const auto text = boundsOfPixelsUnlike (image, { 19, 0, 181, 20 }, Palette::panelBackground, 30);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 24);
    // A few pixels of slack, since a glyph's ink may begin a little after the position where its
    // text starts.
    EXPECT_LE (text.getX(), 27);
    // Antialiasing blends the edges of the glyphs with the background, so only a handful of pixels
    // need the pure colour.
    EXPECT_GT (countPixels (image, text, Palette::panelForeground, 12), 5);

    toggle.setToggleState (false, juce::dontSendNotification);
    const auto off = renderToPng (backdrop, "off");
    // Off, the same spot keeps a faint tint: the button-on colour at alpha 0x0d, 13 of 255 or
    // about 5 %, over the panel background.
    EXPECT_TRUE (pixelIs (off, { 10, 10 }, Palette::panelBackground.overlaidWith (Palette::buttonOn.withAlpha ((juce::uint8) 0x0d)), 2));
}

TEST_F (PanelStyle, LabelTextColourAndEditingOutline)
{
    lookAndFeel.setColour (juce::Label::textColourId, juce::Colours::red); // not used unless set on the label
    Backdrop backdrop;
    backdrop.setBounds (0, 0, 160, 60);
    juce::Label plain ({}, "Interval"), edited ({}, "Log file");
    for (auto* label : { &plain, &edited })
        backdrop.addAndMakeVisible (label);
    plain.setBounds (0, 0, 160, 30);
    edited.setBounds (0, 30, 160, 30);
    edited.setEditable (true);
    Styles::Panel::Components::Label::applyTo (edited);

    // Must come before `showEditor`, which grabs the keyboard focus; JUCE expects a component to
    // be showing on the desktop for that.
    ScopedDesktopWindow window (backdrop);
    edited.showEditor();
    ASSERT_TRUE (edited.isBeingEdited());
    const auto image = renderToPng (backdrop);

    EXPECT_GT (countPixels (image, { 0, 0, 160, 30 }, Palette::panelText, 12), 5);
    EXPECT_EQ (countPixels (image, { 0, 0, 160, 30 }, juce::Colours::red, 60), 0);
    // While edited the label keeps no background of its own; its outline is the editing outline colour.
    EXPECT_TRUE (pixelIs (image, { 0, 45 }, Palette::panelForeground, 2));
    // Ends the editing and discards the text while the label and its window still exist.
    edited.hideEditor (true);
}

TEST_F (PanelStyle, ScrollBarThumbIsDrawnDownwardsWhateverTheOrientation)
{
    juce::ScrollBar bar (false);
    for (const bool vertical : { true, false })
    {
        // Starts out transparent, so alpha 0 afterwards proves that nothing was drawn at a spot.
        juce::Image image (juce::Image::ARGB, 7, 100, true);
        {
            juce::Graphics g (image);
            // A thumb from 30 with length 40 covers y 30 to 69: y = 50 is inside it, 20 and 75 are
            // outside. Both passes use the same tall area, so only the orientation flag differs.
            lookAndFeel.drawScrollbar (g, bar, 0, 0, 7, 100, vertical, 30, 40, true, true);
        }
        EXPECT_TRUE (pixelIs (image, { 3, 50 }, Palette::panelControl, 0)) << vertical;
        EXPECT_EQ (pixelAt (image, { 3, 20 }).getAlpha(), 0) << vertical;  // no track
        EXPECT_EQ (pixelAt (image, { 3, 75 }).getAlpha(), 0) << vertical;
    }
}

TEST_F (PanelStyle, PopupMenuRowsAreSixteenHighAndWideEnoughForTheirText)
{
    const juce::String text ("EBU R128 s1 (Streaming)");
    int width = 80, height = 0;
    // Width and height are written through references; the standard height of 30 passed in does
    // not win over the fixed 16.
    lookAndFeel.getIdealPopupMenuItemSize (text, false, 30, width, height);
    EXPECT_EQ (height, 16);
    // JUCE draws the text at the row height / 1.3; the row leaves room for all of it.
    EXPECT_GE (width, (int) lookAndFeel.getPopupMenuFont().withHeight (16.0f / 1.3f).getStringWidthFloat (text) + 16);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 16.0f);

    // The second argument marks a separator, which gets the same height as a text row.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 30, width, height);
    EXPECT_EQ (height, 16);
}

TEST_F (PanelStyle, ComboBoxRestyleAndPanelColours)
{
    juce::ComboBox box;
    Styles::Panel::Components::ComboBox::applyTo (box);
    // `findColour` on the box looks at colours set on the box first and then at its look-and-feel;
    // the checks further down ask the look-and-feel directly.
    EXPECT_EQ (box.findColour (juce::ComboBox::focusedOutlineColourId), juce::Colour (0xffafb3bd));
    EXPECT_EQ (box.findColour (juce::ComboBox::buttonColourId), juce::Colour (0xff101317));
    EXPECT_EQ (box.getJustificationType(), juce::Justification (juce::Justification::centred));

    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff101317));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId), Palette::panelBackground);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), Palette::panelForeground);
}

TEST_F (PanelStyle, FileChooserButtonAndLayout)
{
    // The look-and-feel hands over a raw pointer that the caller owns.
    std::unique_ptr<juce::Button> browse (lookAndFeel.createFilenameComponentBrowseButton ("..."));
    ASSERT_NE (dynamic_cast<juce::DrawableButton*> (browse.get()), nullptr);
    EXPECT_EQ (browse->getName(), "FileChooser");

    juce::FilenameComponent chooser ("log", {}, true, false, true, "*.log", {}, "choose");
    chooser.setLookAndFeel (&lookAndFeel);
    chooser.setBounds (0, 0, 300, 24);
    chooser.resized();
    juce::Button* button = nullptr;
    juce::ComboBox* fileBox = nullptr;
    // The component keeps its button and combo box private, so they are found by type among its
    // children.
    for (auto* child : chooser.getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child)) button = b;
        if (auto* c = dynamic_cast<juce::ComboBox*> (child)) fileBox = c;
    }
    ASSERT_NE (button, nullptr);
    ASSERT_NE (fileBox, nullptr);
    // The button is a square as high as the component, 24, at the right end: 300 - 24 = 276, which
    // leaves 276 for the file box.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (276, 0, 24, 24));
    EXPECT_EQ (fileBox->getBounds(), juce::Rectangle<int> (0, 0, 276, 24));
    chooser.setLookAndFeel (nullptr);
}

} // namespace
