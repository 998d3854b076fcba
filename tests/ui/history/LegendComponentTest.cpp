#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/history/LegendComponent.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;

namespace
{
/** A legend with the three rows of the loudness history, inside a 300 x 200 parent. */
struct Legend
{
    Legend()
    {
        ensureJuceStarted();
        parent.setBounds (0, 0, 300, 200);
        parent.addAndMakeVisible (legend);
        legend.setRow ("momentary", "M", " -23.4", "LUFS", juce::Colours::white);
        legend.setRow ("shorterm", "S", " -22.0", "LUFS", juce::Colours::white);
        legend.setRow ("truepeak", "TP", "  -1.2", "dBTP", juce::Colours::white);
    }

    juce::MouseEvent click (juce::Point<int> at, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return { source, at.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &legend, &legend, now, at.toFloat(), now, 1, false };
    }

    ScopedLatoLookAndFeel lato;
    juce::Component parent;
    LegendComponent legend;
};
} // namespace

TEST (LegendComponent, SizesItsColumnsFromItsHeight)
{
    Legend l;
    auto& legend = l.legend;

    // Three rows at 60 pixels: rows of 20; the labels, the "-999.9" value column and the units at
    // 0.7 of the row height, with two margins of 10.
    const auto label = std::max (legend.relativeWidthOf ("TP:"), legend.relativeWidthOf ("M:"));
    const auto value = legend.relativeWidthOf ("-999.9");
    const auto unit = std::max (legend.relativeWidthOf ("dBTP"), legend.relativeWidthOf ("LUFS"));
    const auto expected = (int) std::ceil (20.0f * (label + value) + 14.0f * unit + 20.0f);
    EXPECT_EQ (legend.computeLayout (60), std::make_pair (expected, 60));
    EXPECT_EQ (legend.getBounds(), juce::Rectangle<int> (0, 0, expected, 60)) << "back at the top left with the content's width";

    // A row set again unchanged changes nothing; a new one widens the legend and brings it back.
    legend.setTopLeftPosition (50, 40);
    legend.setRow ("truepeak", "TP", "  -1.2", "dBTP", juce::Colours::white);
    EXPECT_EQ (legend.getPosition(), juce::Point<int> (50, 40));
    legend.setRow ("dialog", "Dialogue", " -24.0", "LUFS", juce::Colours::white);
    EXPECT_EQ (legend.getPosition(), juce::Point<int> (0, 0));
    EXPECT_GT (legend.getWidth(), expected);

    // Without rows there is nothing to lay out.
    LegendComponent empty;
    EXPECT_EQ (empty.computeLayout (60), std::make_pair (0, 60));
}

TEST (LegendComponent, TheConstrainerKeepsTheAspectAndThePlace)
{
    Legend l;
    auto& legend = l.legend;
    auto& constrainer = legend.getConstrainer();
    const auto at60 = legend.computeLayout (60);

    // Resized through the corner to 30 pixels high: laid out for the 60 minimum.
    constrainer.setBoundsForComponent (&legend, { 0, 0, 40, 30 }, false, false, true, true);
    EXPECT_EQ (legend.getBounds(), juce::Rectangle<int> (0, 0, at60.first, 60));

    // Twice as high: twice as wide, unless the parent's right edge cuts it.
    const auto at120 = legend.computeLayout (120);
    constrainer.setBoundsForComponent (&legend, { 0, 0, 10, 120 }, false, false, true, true);
    EXPECT_EQ (legend.getBounds(), juce::Rectangle<int> (0, 0, at120.first, 120));
    constrainer.setBoundsForComponent (&legend, { 250, 0, 10, 120 }, false, false, true, true);
    EXPECT_EQ (legend.getWidth(), 50);
    EXPECT_EQ (legend.getHeight(), (int) std::nearbyint (50.0f * 120.0f / (float) at120.first));

    // Moved past an edge: stopped at it.
    legend.setBounds (0, 0, at60.first, 60);
    constrainer.setBoundsForComponent (&legend, { 500, -30, at60.first, 60 }, false, false, false, false);
    EXPECT_EQ (legend.getPosition(), juce::Point<int> (300 - at60.first, 0));

    // Without rows a corner drag keeps the bounds (there is no content to keep the ratio of).
    LegendComponent empty;
    l.parent.addAndMakeVisible (empty);
    empty.setBounds (10, 10, 80, 60);
    empty.getConstrainer().setBoundsForComponent (&empty, { 10, 10, 200, 90 }, false, false, true, true);
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int> (10, 10, 80, 60));
}

TEST (LegendComponent, ControlClicksStepTheOpacity)
{
    Legend l;
    auto& legend = l.legend;
    const float expected[] = { 0.8f, 0.6f, 0.4f, 0.2f, 1.0f };

    for (float alpha : expected)
    {
        legend.mouseDown (l.click ({ 40, 30 }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier)));
        EXPECT_NEAR (legend.getAlpha(), alpha, 0.005f);
    }
}

TEST (LegendComponent, ShowsItsGripAndCornerWhileTheMouseIsOverIt)
{
    Legend l;
    ScopedDesktopWindow window (l.parent);
    MouseDriver mouse (l.parent);
    const juce::Colour frame (0xff555b64);

    EXPECT_FALSE (l.legend.isResizeCornerVisible());
    EXPECT_FALSE (pixelIs (render (l.legend), { 4, 30 }, frame, 4));

    mouse.moveTo ({ 40, 30 });
    EXPECT_TRUE (l.legend.isResizeCornerVisible());
    const auto image = renderToPng (l.legend);
    EXPECT_TRUE (pixelIs (image, { 1, 30 }, frame, 4)) << "the grip strip";
    EXPECT_GT (countPixelsUnlike (image, { 20, 2, 60, 56 }, juce::Colour (0xff1b2028), 40), 50) << "the rows";

    mouse.moveTo ({ 250, 150 });
    EXPECT_FALSE (l.legend.isResizeCornerVisible());
}

TEST (LegendComponent, TheGripMovesItUnderTheMoveCursor)
{
    // On a display, so that a cursor made here is made for real (and checked by the sanitizers).
    Legend l;
    ScopedDesktopWindow window (l.parent);
    MouseDriver mouse (l.parent);
    ASSERT_EQ (l.legend.getPosition(), juce::Point<int> ());

    mouse.moveTo ({ 40, 30 }); // over the rows
    EXPECT_TRUE (l.legend.getMouseCursor() == juce::MouseCursor::NormalCursor);
    mouse.moveTo ({ 4, 30 }); // over the grip
    EXPECT_TRUE (l.legend.getMouseCursor() == juce::MouseCursor (Cursors::move));

    mouse.press ({ 5, 30 }); // still on the grip: a press where the pointer is would wait for a move
    mouse.dragTo ({ 55, 80 });
    mouse.release();
    EXPECT_EQ (l.legend.getPosition(), juce::Point<int> (50, 50));

    // A press beside the grip moves nothing.
    mouse.press ({ 90, 100 });
    mouse.dragTo ({ 120, 120 });
    mouse.release();
    EXPECT_EQ (l.legend.getPosition(), juce::Point<int> (50, 50));
}
