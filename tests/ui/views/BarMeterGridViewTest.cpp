/*
 * These tests check a bar-meter grid from three sides: the mark, label and margin geometry it
 * reports, the pixels it paints into an off-screen image, and how both follow a change of input.
 * Marks come from stub converters, so a test knows each position, label and kind in advance.
 * Expected rows and columns are worked out again from the grid's own insets and margins, not
 * hard-coded, since label widths depend on the font. Each test starts JUCE before it builds a
 * component, and a grid gets its bounds before rows are read from it.
 */
#include "ui/views/BarMeterGridView.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Ignores the scale and hands out a copy of its marks, so repeated conversions give the same
// result.
struct FixedMarks : ScaleDescriptionToGridMarkConverterBase
{
    explicit FixedMarks (std::vector<GridMark> m) : marks (std::move (m)) {}
    std::vector<GridMark> convert (const tulmar::ScaleDescription&) override { return marks; }
    std::vector<GridMark> marks;
};

/** Gives the grid the margins and label font of the plug-in's style. */
struct GridStyle : juce::LookAndFeel_V4, BarMeterGridView::LookAndFeelMethods
{
    juce::Font getLabelFont() override { return juce::Font ("lato", "medium", 12.0f); }
    juce::BorderSize<float> getGridMargins() override { return { 16.0f, 16.0f, 16.0f, 16.0f }; }
};

// Covers every character of the numeric labels measured in these tests, including the signs.
const juce::Array<juce::juce_wchar> signedDigits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-' };

std::unique_ptr<FixedMarks> marksOf (std::vector<GridMark> marks)
{
    return std::make_unique<FixedMarks> (std::move (marks));
}

// Paints into a fresh, cleared ARGB image at one pixel per unit, so a pixel the grid leaves alone
// keeps alpha 0 and can be told from a drawn one.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (BarMeterGridView, PlacesMarksBetweenTheMarginsAndLabelRows)
{
    orvala::test::ensureJuceStarted();
    BarMeterGridView grid;
    grid.setBounds (0, 0, 120, 300);
    // The marks are deliberately out of order: results are looked up by index in this list, not by
    // position on the scale.
    grid.setMarkConverter (marksOf ({ { 0.0f, "-12", 2 }, { 1.0f, "+3", 2 }, { 0.5f, "0", 0 } }));

    const auto& glyphs = grid.getLabelGlyphs();
    const float widest = juce::jmax (glyphs.getStringWidth ("-12", signedDigits), glyphs.getStringWidth ("+3", signedDigits));
    const auto insets = grid.getLabelInsets();
    EXPECT_FLOAT_EQ (insets.getLeft(), widest);
    EXPECT_FLOAT_EQ (insets.getRight(), widest);
    EXPECT_FLOAT_EQ (insets.getTop(), glyphs.getFont().getHeight() / 2.0f);
    EXPECT_FLOAT_EQ (grid.getMargins().getTop(), 10.0f); // no grid style: 10 on every side

    // With 10 px glyphs the top inset is 5, so top is 15; with the same inset below, bottom is
    // 285. Position 0.5 then lands at 285 - 0.5 * 270 = 150. Position 0 would land on 285, just
    // outside the area, and is therefore expected one row higher at 284.
    const int top = juce::roundToInt (10.0f + insets.getTop());
    const int bottom = 300 - juce::roundToInt (10.0f + insets.getBottom());
    ASSERT_EQ (grid.getMarkPositions().size(), 3);
    EXPECT_FLOAT_EQ (grid.getMarkPositions()[0], (float) bottom - 1.0f); // position 0: last row
    EXPECT_FLOAT_EQ (grid.getMarkPositions()[1], (float) top);           // position 1: first row
    EXPECT_FLOAT_EQ (grid.getMarkPositions()[2], (float) bottom - 0.5f * (float) (bottom - top));

    // Index 1 is the mark at position 1. Its label areas reach the outer edges of the component,
    // so the margins lie between labels and lines, not outside the labels.
    const auto left = grid.getLeftLabelAreas()[1], right = grid.getRightLabelAreas()[1];
    EXPECT_FLOAT_EQ (left.getX(), 0.0f);
    EXPECT_FLOAT_EQ (right.getRight(), 120.0f);
    EXPECT_FLOAT_EQ (left.getWidth(), widest);
    EXPECT_FLOAT_EQ (left.getCentreY(), (float) top);

    // Without marks the label columns are sized for "-999".
    grid.setMarkConverter (marksOf ({}));
    EXPECT_FLOAT_EQ (grid.getLabelInsets().getLeft(), glyphs.getStringWidth ("-999", signedDigits));
}

TEST (BarMeterGridView, FollowsTheGridStyleOfItsLookAndFeel)
{
    orvala::test::ensureJuceStarted();
    GridStyle style;
    {
        // Built under the style: margins and label rows from the style at once, label insets from
        // the 10 px glyphs of the construction.
        juce::LookAndFeel::setDefaultLookAndFeel (&style);
        BarMeterGridView grid;
        grid.setBounds (0, 0, 120, 300);
        grid.setMarkConverter (marksOf ({ { 0.5f, "-18", 2 } }));
        EXPECT_FLOAT_EQ (grid.getMargins().getLeft(), 16.0f);
        EXPECT_FLOAT_EQ (grid.getLabelInsets().getTop(), 5.0f);
        EXPECT_FLOAT_EQ (grid.getLeftLabelAreas()[0].getHeight(), juce::Font ("lato", "medium", 12.0f).getHeight());
        // The default must stop pointing at the style before the style, a local of this test, is
        // destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    BarMeterGridView grid;
    grid.setBounds (0, 0, 120, 300);
    grid.setMarkConverter (marksOf ({ { 0.5f, "-18", 2 } }));
    // Without the style the glyphs are 10 px high, which gives half of that as the top inset. This
    // is the baseline for the change below.
    EXPECT_FLOAT_EQ (grid.getLabelInsets().getTop(), 5.0f);

    // Setting the style on a finished grid must rebuild the glyphs as well, unlike construction
    // under it: the top inset goes from 5 to 6, half of 12 px.
    grid.setLookAndFeel (&style);
    EXPECT_FLOAT_EQ (grid.getMargins().getTop(), 16.0f);
    EXPECT_FLOAT_EQ (grid.getLabelInsets().getTop(), 6.0f); // glyphs rebuilt at 12 px
    EXPECT_FLOAT_EQ (grid.getLabelGlyphs().getFont().getHeight(), 12.0f);
    grid.setLookAndFeel (nullptr);
}

TEST (BarMeterGridView, DrawsLinesInTheirKindsColoursAndLabelsAtBothEnds)
{
    orvala::test::ensureJuceStarted();
    BarMeterGridView grid;
    grid.setBounds (0, 0, 160, 200);
    const juce::Colour reference (0xffff0000), point (0xff00ff00), hot (0xff0000ff), label (0xffffffff);
    grid.setColour (BarMeterGridView::referenceLineColourId, reference);
    grid.setColour (BarMeterGridView::scalePointLineColourId, point);
    grid.setColour (BarMeterGridView::hotZoneLineColourId, hot);
    grid.setColour (BarMeterGridView::labelColourId, label);
    // The last number is the kind: 2 is a scale point, 0 the reference and 3 the hot zone, while 7
    // matches none of them. Two labels are empty so that lines and labels can be checked
    // independently.
    grid.setMarkConverter (marksOf ({ { 0.2f, "-8", 2 }, { 0.5f, "", 0 }, { 0.8f, "", 3 }, { 1.0f, "+8", 7 } }));

    const auto image = render (grid);
    // Lines cover the columns from x0 up to but not including x1. The loop probes the first,
    // middle and last column, and the checks after it find the neighbours on both sides
    // transparent.
    const int x0 = juce::roundToInt (grid.getLabelInsets().getLeft() + 10.0f);
    const int x1 = 160 - juce::roundToInt (grid.getLabelInsets().getRight() + 10.0f);
    const auto rowOf = [&] (int i) { return (int) grid.getMarkPositions()[i]; };
    for (int x : { x0, (x0 + x1) / 2, x1 - 1 })
    {
        EXPECT_EQ (image.getPixelAt (x, rowOf (0)), point);
        EXPECT_EQ (image.getPixelAt (x, rowOf (1)), reference);
        EXPECT_EQ (image.getPixelAt (x, rowOf (2)), hot);
        EXPECT_EQ (image.getPixelAt (x, rowOf (3)), point); // an unknown kind draws as a scale point
    }
    EXPECT_EQ (image.getPixelAt (x0 - 1, rowOf (1)).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (x1, rowOf (1)).getAlpha(), 0);

    const auto hasInk = [&] (juce::Rectangle<float> area)
    {
        // Widens a fractional label area to whole pixels and clips it to the image. The alpha
        // threshold of 128 then ignores faint antialiased edges.
        const auto a = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
        for (int y = a.getY(); y < a.getBottom(); ++y)
            for (int x = a.getX(); x < a.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasInk (grid.getLeftLabelAreas()[0]));
    EXPECT_TRUE (hasInk (grid.getRightLabelAreas()[0]));
    EXPECT_FALSE (hasInk (grid.getLeftLabelAreas()[1])); // no label

    // Narrower than both label columns and margins: labels but no lines.
    grid.setSize (2 * x0 - 4, 200);
    const auto narrow = render (grid);
    // With equal insets a line would run from x0 to x0 - 4, a negative length, so the middle of
    // the reference row must stay transparent.
    EXPECT_EQ (narrow.getPixelAt (grid.getWidth() / 2, (int) grid.getMarkPositions()[1]).getAlpha(), 0);
    EXPECT_TRUE (hasInk (grid.getLeftLabelAreas()[0]));
}

TEST (BarMeterGridView, EmptyOrUnsizedGridsDrawNothing)
{
    orvala::test::ensureJuceStarted();
    BarMeterGridView grid;
    EXPECT_FALSE (grid.isOpaque());
    EXPECT_TRUE (grid.getMarks().empty());

    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    grid.paintEntireComponent (g, true); // zero size, no marks

    // NaN fails every ordered comparison and 2.0 lies beyond the end of the scale, so neither
    // position can be relied on to fall inside the grid. The paint has to cope with both.
    grid.setMarkConverter (marksOf ({ { std::nanf (""), "1", 2 }, { 2.0f, "+9", 2 } }));
    grid.paintEntireComponent (g, true);
    // A height of 1 is less than the two 10 px margins, which puts the bottom of the mark range
    // above its top.
    grid.setBounds (0, 0, 50, 1);
    grid.paintEntireComponent (g, true);
    SUCCEED();
}

namespace
{
/** A labelled mark at each point of the scale. */
struct PointMarks : ScaleDescriptionToGridMarkConverterBase
{
    // Unlike FixedMarks this reads the scale, so a new scale description really moves the marks.
    // Labels are rounded to whole numbers, and mark i belongs to point i.
    std::vector<GridMark> convert (const tulmar::ScaleDescription& scale) override
    {
        std::vector<GridMark> marks;
        for (const auto& p : scale.getPoints())
            marks.push_back ({ p.position, juce::String (juce::roundToInt (p.value)).toStdString(), 2 });
        return marks;
    }
};

// Only the middle point moves. Its value stays -20, so its label and the label column widths stay
// the same while its row changes.
tulmar::ScaleDescription scaleWithPointAt (float relativePosition)
{
    tulmar::ScaleDescription scale;
    scale.addPoint ({ -60.0f, 0.0f });
    scale.addPoint ({ -20.0f, relativePosition });
    scale.addPoint ({ 0.0f, 1.0f });
    return scale;
}
} // namespace

TEST (BarMeterGridView, TheDrawnGridFollowsEveryInputItIsDrawnFrom)
{
    // The grid keeps what it drew: each input it is drawn from must draw it anew, which the
    // second paint after each change shows.
    orvala::test::ensureJuceStarted();
    BarMeterGridView grid;
    grid.setBounds (0, 0, 160, 200);
    const juce::Colour green (0xff00ff00), red (0xffff0000);
    grid.setColour (BarMeterGridView::scalePointLineColourId, green);
    grid.setMarkConverter (std::make_unique<PointMarks>());
    grid.setScaleDescription (scaleWithPointAt (0.5f));

    // Reads the row afresh on every call, so it follows each change of layout. A row needed after
    // a change has to be saved first, as atHalf is.
    const auto middle = [&grid] { return (int) grid.getMarkPositions()[1]; };
    const int x = 80;
    const int atHalf = middle();
    EXPECT_EQ (render (grid).getPixelAt (x, atHalf), green);

    // The scale.
    grid.setScaleDescription (scaleWithPointAt (0.25f));
    auto image = render (grid);
    // Guards the next checks: if the row had not moved, the old and the new line could not be told
    // apart. With 15 px kept free above and below, the line moves from row 100 to about row 142.
    ASSERT_NE (middle(), atHalf);
    EXPECT_EQ (image.getPixelAt (x, middle()), green);
    EXPECT_EQ (image.getPixelAt (x, atHalf).getAlpha(), 0) << "nothing left where the line was";

    // A colour of the grid.
    grid.setColour (BarMeterGridView::scalePointLineColourId, red);
    EXPECT_EQ (render (grid).getPixelAt (x, middle()), red);

    // The size.
    grid.setSize (240, 300);
    image = render (grid);
    // The end of a line is exclusive, hence the extra 1. Being beyond 160, this column did not
    // exist in the old size, so a kept picture of that size cannot satisfy the check.
    const int lastOfLine = 240 - juce::roundToInt (grid.getLabelInsets().getRight() + 10.0f) - 1;
    ASSERT_GT (lastOfLine, 160);
    EXPECT_EQ (image.getPixelAt (x, middle()), red);
    EXPECT_EQ (image.getPixelAt (lastOfLine, middle()), red) << "lines as long as the new size allows";

    // The look-and-feel (margins and label font).
    const int before = middle();
    GridStyle style;
    grid.setLookAndFeel (&style);
    ASSERT_NE (middle(), before);
    image = render (grid);
    EXPECT_EQ (image.getPixelAt (x, middle()), red);
    EXPECT_EQ (image.getPixelAt (x, before).getAlpha(), 0);
    // The style is declared after the grid and so is destroyed first; the grid must let go of it
    // before that. This also brings back the default margins, which the next check reads through
    // middle().
    grid.setLookAndFeel (nullptr);

    // Drawn at twice the density, the lines stay where they are.
    juce::Image twice (juce::Image::ARGB, 320, 600, true);
    {
        juce::Graphics g (twice);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        grid.paintEntireComponent (g, true);
    }
    // Each grid row now covers two image rows, and 2 * middle() is the first of them.
    EXPECT_EQ (twice.getPixelAt (2 * x, 2 * middle()), red);
}
