// The drawing helpers every GUI test stands on: Lato through the look-and-feel, PNG output,
// pixel probes and mouse events through a real window.

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
// At the 320 x 60 size used below, the right-hand band is 80 px wide and covers x = 240 to 319,
// while the text box runs from x = 10 to 209. The gap between them lets probes tell text,
// background and band apart.
struct TwoBoxes : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1b2028));
        g.setColour (juce::Colour (0xffadff2f));
        g.fillRect (getLocalBounds().removeFromRight (getWidth() / 4));
        g.setColour (juce::Colour (0xff8f95a3));
        g.setFont (juce::Font ("lato", 20.0f, juce::Font::plain));
        g.drawText (text, 10, 10, 200, 30, juce::Justification::centredLeft);
    }
    juce::String text = "Loudness 0123";
};
} // namespace

TEST (GuiTestSupport, LatoResolvesInAnyCaseAndUnknownStylesFallBackToRegular)
{
    // Has to exist before the first typeface lookup, because the names below resolve through it.
    ScopedLatoLookAndFeel lato;
    const auto regular = juce::Font ("Lato", "Regular", 16.0f).getTypefacePtr();
    ASSERT_NE (regular, nullptr);
    EXPECT_EQ (regular->getName(), "Lato");

    for (const char* name : { "lato", "LATO", "Lato" })
        EXPECT_EQ (juce::Font (name, "Regular", 16.0f).getTypefacePtr(), regular) << name;
    // "reqular" matches no style, so the lookup yields the very same typeface object as Regular
    // instead of null.
    EXPECT_EQ (juce::Font ("lato", "reqular", 16.0f).getTypefacePtr(), regular);
    EXPECT_EQ (juce::Font (16.0f).getTypefacePtr(), regular); // the default sans serif

    const auto light = juce::Font ("lato", "light", 30.0f).getTypefacePtr();
    const auto bold = juce::Font ("LATO", 16.0f, juce::Font::bold).getTypefacePtr();
    EXPECT_NE (light, regular);
    EXPECT_NE (bold, regular);
    EXPECT_EQ (bold->getStyle(), "Bold");
}

TEST (GuiTestSupport, RendersToPngAndProbesAtComputedPoints)
{
    ScopedLatoLookAndFeel lato;
    TwoBoxes c;
    c.setBounds (0, 0, 320, 60);
    const auto image = renderToPng (c);

    // renderToPng is given just the component, so the file is named after the running test.
    // Renaming the test means changing this string too.
    EXPECT_TRUE (testOutputFolder().getChildFile ("RendersToPngAndProbesAtComputedPoints.png").existsAsFile());
    ASSERT_EQ (image.getWidth(), 320);
    EXPECT_TRUE (pixelIs (image, { 2, 58 }, juce::Colour (0xff1b2028)));
    // The band starts at 320 * 3 / 4 = 240, so x = 241 is inside it and x = 239 in the next check
    // is outside.
    EXPECT_TRUE (pixelIs (image, { 320 * 3 / 4 + 1, 30 }, juce::Colour (0xffadff2f)));
    EXPECT_TRUE (pixelIsNot (image, { 320 * 3 / 4 - 1, 30 }, juce::Colour (0xffadff2f)));
    EXPECT_FALSE (pixelIs (image, { 400, 30 }, juce::Colour (0xff1b2028))); // outside the image

    // The text lands where the font says it does: its ink starts at x = 10 and ends within its width.
    const auto width = juce::Font ("lato", 20.0f, juce::Font::plain).getStringWidthFloat (c.text);
    // The search area ends at x = 230, short of the band at 240. A wider area would count the band
    // as ink and stretch the bounds.
    const auto ink = boundsOfPixelsUnlike (image, { 0, 0, 230, 60 }, juce::Colour (0xff1b2028), 24);
    EXPECT_NEAR (ink.getX(), 10, 2);
    EXPECT_NEAR (ink.getRight(), 10 + width, 3);
    EXPECT_GT (countPixels (image, ink, juce::Colour (0xff8f95a3), 10), 20);
    // Columns 225 to 234 lie between the end of the text box and the band, so nothing but
    // background may show there.
    EXPECT_EQ (countPixelsUnlike (image, { 225, 0, 10, 60 }, juce::Colour (0xff1b2028)), 0);
}

TEST (GuiTestSupport, MouseClicksReachTheComponentUnderThePointer)
{
    juce::Component root;
    juce::TextButton left ("left"), right ("right");
    int leftClicks = 0, rightClicks = 0;
    left.onClick = [&] { ++leftClicks; };
    right.onClick = [&] { ++rightClicks; };
    root.addAndMakeVisible (left);
    root.addAndMakeVisible (right);
    root.setSize (200, 100);
    left.setBounds (0, 0, 100, 100);
    right.setBounds (100, 0, 100, 100);

    ScopedDesktopWindow window (root);
    MouseDriver mouse (root);
    EXPECT_EQ (mouse.componentAt ({ 150, 50 }), &right);
    mouse.click ({ 150, 50 });
    mouse.click ({ 20, 20 });
    mouse.click ({ 20, 20 });
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (leftClicks, 2);

    // Pressed on one button and released over the other: neither clicks.
    mouse.press ({ 20, 20 });
    // A JUCE button clicks when the mouse is released over the button that was pressed. The left
    // one holds the press but loses the pointer, and the right one was not pressed.
    mouse.dragTo ({ 150, 20 });
    mouse.release();
    EXPECT_EQ (leftClicks, 2);
    EXPECT_EQ (rightClicks, 1);
}
