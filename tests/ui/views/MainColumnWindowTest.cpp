
/*
 * Renders a whole column of read-outs and loudness bars in a desktop window and checks single
 * pixels and pixel counts of the picture. The style supplies flat colours for bars, background and
 * needles, the column fills in fixed values, and two helpers turn a value into the row where it
 * should appear. The style must be the default before the column is built, and must outlive it.
 * Most checks stay a row or more away from an edge, so that antialiasing cannot decide the result.
 */
#include "support/GuiTestSupport.h"
#include "support/MainColumnViews.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using IDs = StandardBarMeterView::ViewableIDs;

// The colours differ clearly from each other, so a pixel check with a tolerance of 4 cannot
// confuse fill, background and needle.
const juce::Colour windowBackground (0xff1b2028), barColour (0xff7fc241), barBackground (0xff22262e),
    needleColour (0xffffffff);

/** The grid and bar styles the plug-in's look-and-feel provides, in plain colours. */
struct MeterStyle : orvala::test::LatoTestLookAndFeel,
                    BarMeterGridView::LookAndFeelMethods,
                    StandardBarMeterView::LookAndFeelMethods
{
    // Grid colours are looked up by ID and set here, while the bar colours come from the fill
    // methods below.
    MeterStyle()
    {
        setColour (BarMeterGridView::scalePointLineColourId, juce::Colour (0xff3c3d43));
        setColour (BarMeterGridView::hotZoneLineColourId, juce::Colour (0xff2c2f36));
        setColour (BarMeterGridView::emphasisedLineColourId, juce::Colour (0xff3c3d43).brighter (0.4f));
        setColour (BarMeterGridView::referenceLineColourId, juce::Colour (0xff3c3d43).brighter (0.4f));
        setColour (BarMeterGridView::labelColourId, juce::Colour (0xff8f95a3));
    }
    juce::Font getLabelFont() override { return juce::Font ("lato", "medium", 12.0f); }
    juce::BorderSize<float> getGridMargins() override { return { 16.0f, 16.0f, 16.0f, 16.0f }; }
    juce::FillType getBarFill (const StandardBarMeterView&) override { return barColour; }
    juce::FillType getBackgroundFill (const StandardBarMeterView&) override { return barBackground; }
    juce::FillType getNeedleFill (const StandardBarMeterView&) override { return needleColour; }
};

/** The main column with the values of the picture. */
struct MainColumn : orvala::test::MainColumnViews
{
    // Sets every value before the window exists, so the first paint already shows the final state.
    MainColumn()
    {
        large.setValue (BaseNumericView::numberDisplayID, -23.04);
        large.setValue (LargeNumericView::sideNumberDisplayID, -19.4);
        large.setValue (BaseNumericView::unitNameID, "LUFS");
        large.setValue (BaseNumericView::parameterNameID, "Integrated");
        small.setValue (BaseNumericView::numberDisplayID, -14.2);
        small.setValue (BaseNumericView::unitNameID, "LUFS");
        small.setValue (BaseNumericView::parameterNameID, "Short Term");
        simple.setValue (BaseNumericView::numberDisplayID, -0.04);
        grade.setValue (BaseNumericView::numberDisplayID, 0.5);
        grade.setValue (BaseNumericView::parameterNameID, "LR Corr");

        const auto b = bars();
        // The first three bars get only a maximum and fill up from the bottom. The fourth gets a
        // minimum as well and floats between -6 and +2.
        b[0]->setValue (IDs::barMax, -3.0);
        b[0]->setValue (IDs::barNeedleMax, 3.0);
        b[1]->setValue (IDs::barMax, -9.0);
        b[2]->setValue (IDs::barMax, -1.0);
        b[3]->setValue (IDs::barMin, -6.0);
        b[3]->setValue (IDs::barMax, 2.0);
        momentary->getView (0)->setValue (BaseNumericView::numberDisplayID, -26.0);
        momentary->getView (1)->setValue (BaseNumericView::numberDisplayID, -20.1);
        shortTerm->getView (0)->setValue (BaseNumericView::numberDisplayID, -32.0);
    }

    void paint (juce::Graphics& g) override { g.fillAll (windowBackground); }
};

/** The row at which a bar's fill of `value` starts, in `bar`'s parent window coordinates. */
int rowOf (const juce::Component& window, const StandardBarMeterView& bar, double value)
{
    // The scale runs from -18 to +9, a span of 27. For -3 this gives 15 / 27 = 0.556, so a bar 270
    // px high starts its fill at row 120. Rounding up skips a row that is only partly covered.
    const float p = (float) (value + 18.0) / 27.0f;
    const int local = (int) std::ceil ((1.0f - p) * (float) bar.getHeight());
    return window.getLocalPoint (&bar, juce::Point<int> (0, local)).y;
}

/** The first row wholly covered by a needle at `value` (2 px centred on its position). */
int needleRowOf (const juce::Component& window, const StandardBarMeterView& bar, double value)
{
    // As in rowOf, but moved up by half the needle. At +3 in a bar 270 px high the position is 60,
    // so a 2 px needle covers rows 59 and 60.
    const float p = (float) (value + 18.0) / 27.0f;
    const int local = (int) std::ceil ((1.0f - p) * (float) bar.getHeight() - bar.getNeedleThickness() / 2.0f);
    return window.getLocalPoint (&bar, juce::Point<int> (0, local)).y;
}
} // namespace

TEST (MainColumnWindow, ShowsReadOutsAndLoudnessBarsOverTheirGrid)
{
    MeterStyle style;
    // Kept so that the default can be put back at the end; tests that run later in the same
    // process share it.
    auto* previous = &juce::LookAndFeel::getDefaultLookAndFeel();
    // JUCE caches typefaces by name and style. Without clearing, a face resolved under another
    // look-and-feel could be used here, and the one from here could leak into later tests.
    juce::Typeface::clearTypefaceCache();
    juce::LookAndFeel::setDefaultLookAndFeel (&style);
    {
        // The inner block destroys the column and its window while the style is still alive and
        // still the default.
        MainColumn column;
        orvala::test::ScopedDesktopWindow window (column);
        // Gives the window time to be shown and laid out before positions are read and the picture
        // is taken.
        orvala::test::pumpMessages (100);
        // The checks below use column coordinates directly as pixel positions in this image. The
        // enlarged picture of the large read-out that follows is not checked.
        const auto image = orvala::test::renderToPng (column);
        orvala::test::renderToPng (column.large, "large", 3.0f);

        // The grid is labelled -18 .. +9 in steps of 3, with the reference at 0.
        const auto& marks = column.meters.getGridView().getMarks();
        // Keeps only marks of the scale-point kind, in the order the grid holds them, so lines of
        // other kinds do not disturb the comparison.
        std::vector<std::string> labels;
        for (const auto& m : marks)
            if (m.kind == GridMark::scalePoint)
                labels.push_back (m.label);
        EXPECT_EQ (labels, (std::vector<std::string> { "-18", "-15", "-12", "-9", "-6", "-3", "0", "+3", "+6", "+9" }));

        // Top row of the momentary bar at -3 LU, the row above it still background.
        const auto bars = column.bars();
        const auto* momentary = bars[0];
        // Probes the middle column of the bar, away from its side edges.
        const int x = column.getLocalPoint (momentary, juce::Point<int> (momentary->getWidth() / 2, 0)).x;
        // One row below the start must be filled and three rows above it must not. The last row of
        // the bar is filled too, which shows that the fill reaches the bottom.
        const int top = rowOf (column, *momentary, -3.0);
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, top + 1 }, barColour, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, top - 3 }, barBackground, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, column.getLocalPoint (momentary, juce::Point<int> (0, momentary->getHeight() - 1)).y },
                                            barColour, 4));

        // The needle at +3 LU: two rows centred on its position.
        const int needle = needleRowOf (column, *momentary, 3.0);
        // At a fractional position the needle also tints the row before and the row after its full
        // rows. Offsets of +3 and -2 stay clear of both, and +3 LU lies above the fill, so
        // background is expected on either side.
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, needle }, needleColour, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, needle + 3 }, barBackground, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, needle - 2 }, barBackground, 4));

        // The range bar runs from -6 to +2 LU beside the integrated bar.
        const auto* range = bars[3];
        const int rx = column.getLocalPoint (range, juce::Point<int> (range->getWidth() / 2, 0)).x;
        EXPECT_TRUE (orvala::test::pixelIs (image, { rx, rowOf (column, *range, 2.0) + 1 }, barColour, 4));
        // The row for -6 is the lower end of this fill, so two rows further down the background
        // must show again.
        EXPECT_TRUE (orvala::test::pixelIs (image, { rx, rowOf (column, *range, -6.0) + 2 }, barBackground, 4));

        // Read-outs draw their numbers, units and names in their own areas.
        const auto inLarge = [&] (juce::Rectangle<float> r) { return r.toNearestInt() + column.large.getPosition(); };
        const auto layout = column.large.getLayout();
        // The counts ask only for a minimum of ink in each area, so they do not depend on exact
        // glyph shapes.
        EXPECT_GT (orvala::test::countPixelsUnlike (image, inLarge (layout.number), BaseNumericView::contentBackground), 50);
        EXPECT_GT (orvala::test::countPixelsUnlike (image, inLarge (layout.parameterName), BaseNumericView::contentBackground), 20);
        // Must be computed for the size the small read-out really has, or the unit area would be
        // looked for in the wrong place.
        const auto smallLayout = SmallNumericView::computeLayout (120, 60);
        EXPECT_GT (orvala::test::countPixelsUnlike (image, smallLayout.unit.toNearestInt() + column.small.getPosition(),
                                                    BaseNumericView::contentBackground), 10);
        // The marker area is relative to its view as well. The value 0.5 lies at (0.5 + 1) / 2 =
        // 0.75 of the range.
        const auto marker = column.grade.getMarkerArea() + column.grade.getPosition();
        // +0.5 lies three quarters along -1 .. +1: halfway between yellow and green.
        EXPECT_TRUE (orvala::test::pixelIs (image, marker.getCentre(), juce::Colour (0xff7fbf00), 4));
        EXPECT_GT (orvala::test::countPixels (image, column.simple.getBounds(), juce::Colour (0xfffbfafb), 60), 20);

    }
    // Runs after the column is gone and before the style is destroyed, so at no time does the
    // default point to a dead object.
    juce::LookAndFeel::setDefaultLookAndFeel (previous);
    juce::Typeface::clearTypefaceCache();
}
