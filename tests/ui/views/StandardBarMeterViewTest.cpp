/*
 * Paints bar meters into images with flat test colours and counts the rows of each colour, which
 * turns the drawing into exact numbers. A value passes through the scale to a row, and the bar,
 * background and needles come from fill layers that depend on size and style. Other tests read the
 * stored values and the pending repaint area, which a change below one pixel must leave alone. The
 * collection tests check how a row of meters divides its width.
 */
#include "ui/views/SimpleStandardBarMeterCollectionView.h"
#include "ui/views/StandardBarMeterView.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using IDs = StandardBarMeterView::ViewableIDs;

// Three different opaque colours, so that the colour of a pixel tells which layer it came from.
const juce::Colour barColour (0xffff0000), backgroundColour (0xff000010), needleColour (0xffffffff);

// One object is both the JUCE look and feel that a component accepts and the source of the meter's
// fills.
struct BarStyle : juce::LookAndFeel_V4, StandardBarMeterView::LookAndFeelMethods
{
    juce::FillType getBarFill (const StandardBarMeterView&) override { return barColour; }
    juce::FillType getBackgroundFill (const StandardBarMeterView&) override { return background; }
    juce::FillType getNeedleFill (const StandardBarMeterView&) override { return needleColour; }
    // Can be changed by a test. The style has to be set on the view again afterwards for the new
    // fill to count.
    juce::Colour background = backgroundColour;
};

tulmar::ScaleDescription linearScale (float low, float high)
{
    tulmar::ScaleDescription scale;
    scale.addPoint ({ low, 0.0f });
    scale.addPoint ({ high, 1.0f });
    return scale;
}

/** A 20 x 100 bar over -60 .. 0: value v lies at row (-v / 60) * 100. */
struct Bar
{
    // Style and scale are set before the bounds, so the first layout already has both.
    Bar()
    {
        orvala::test::ensureJuceStarted();
        view.setLookAndFeel (&style);
        view.setScaleDescription (linearScale (-60.0f, 0.0f));
        view.setBounds (0, 0, 20, 100);
    }
    // JUCE expects that no component still uses a look and feel when it is destroyed, so the view
    // lets go of the style first.
    ~Bar() { view.setLookAndFeel (nullptr); }

    // Paints at once into a transparent image of the view's size, with no window or message loop
    // involved.
    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        return image;
    }

    /** The colour of each row at the bar's centre, top to bottom. */
    std::vector<juce::Colour> column()
    {
        const auto image = render();
        std::vector<juce::Colour> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            rows.push_back (image.getPixelAt (10, y));
        return rows;
    }

    // Compares colours exactly, so a row with blended colours counts for neither layer.
    static int countOf (const std::vector<juce::Colour>& rows, juce::Colour c)
    {
        return (int) std::count (rows.begin(), rows.end(), c);
    }

    BarStyle style;
    StandardBarMeterView view;
};
} // namespace

TEST (StandardBarMeterView, DrawsTheBarBetweenItsValuesOverTheBackground)
{
    struct Case
    {
        const char* what;
        juce::var barMax, barMin;
        int barRows, firstBarRow;
    };
    const juce::var none;
    // On this scale -30 is row 50, -15 row 25 and -45 row 75. Maximum -15 with minimum -45 fills
    // rows 25 to 74, and the swapped pair leaves rows 75 and 76. A first row of -1 means that no
    // bar is expected.
    for (const auto& c : { Case { "no values: background only", none, none, 0, -1 },
                           Case { "max alone: from the bottom up to it", -30.0, none, 50, 50 },
                           Case { "max and min", -15.0, -45.0, 50, 25 },
                           Case { "min above max: a 2 px strip at max", -45.0, -15.0, 2, 75 },
                           Case { "at or beyond the last point: full", 10.0, none, 100, 0 },
                           Case { "at the first point: empty", -60.0, none, 0, -1 },
                           Case { "minus infinity: empty", -std::numeric_limits<double>::infinity(), none, 0, -1 },
                           Case { "NaN: empty", std::numeric_limits<double>::quiet_NaN(), none, 0, -1 } })
    {
        // A new bar for each case, so no value is left over from the one before.
        Bar bar;
        // A void entry is not set at all, which tests the state before any value and not a stored
        // void.
        if (! c.barMax.isVoid())
            bar.view.setValue (IDs::barMax, c.barMax);
        if (! c.barMin.isVoid())
            bar.view.setValue (IDs::barMin, c.barMin);

        const auto rows = bar.column();
        EXPECT_EQ (Bar::countOf (rows, barColour), c.barRows) << c.what;
        // Bar and background must add up to all 100 rows, which also rules out blended rows at the
        // edges of the bar.
        EXPECT_EQ (Bar::countOf (rows, backgroundColour), 100 - c.barRows) << c.what;
        if (c.firstBarRow >= 0)
        {
            EXPECT_EQ (rows[(size_t) c.firstBarRow], barColour) << c.what;
        }
    }
}

TEST (StandardBarMeterView, NeedlesAreDrawnOnlyWithValuesAboveTheScaleStart)
{
    Bar bar;
    EXPECT_EQ (Bar::countOf (bar.column(), needleColour), 0);

    bar.view.setValue (IDs::barNeedleMin, -60.0); // at the first point: hidden
    EXPECT_EQ (Bar::countOf (bar.column(), needleColour), 0);

    bar.view.setValue (IDs::barNeedleMax, -30.0);
    const auto rows = bar.column();
    // The minimum needle still holds -60.0 and stays hidden, so both rows belong to the maximum.
    // They lie on either side of the edge at row 50.
    EXPECT_EQ (Bar::countOf (rows, needleColour), 2);
    EXPECT_EQ (rows[49], needleColour);
    EXPECT_EQ (rows[50], needleColour);
}

TEST (StandardBarMeterView, SubPixelChangesAreNeitherStoredNorRepainted)
{
    Bar bar;
    auto& optimiser = bar.view.getRepaintAreaOptimizer();
    optimiser.setRate (0.0f);

    bar.view.setValue (IDs::barMax, -30.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int> (0, 0, 20, 100)); // first change: everything
    // Works off the first full repaint, so that the next check starts with nothing pending.
    optimiser.updateNamedAreas (bar.view.getLocalBounds());

    // The old value stays stored, so it remains the base for the next comparison and getValue
    // returns what is drawn, not what was last set.
    bar.view.setValue (IDs::barMax, -30.2); // 0.33 px
    EXPECT_EQ ((double) bar.view.getValue (IDs::barMax), -30.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int>());

    bar.view.setValue (IDs::barMax, -36.0); // rows 50 .. 60
    EXPECT_EQ ((double) bar.view.getValue (IDs::barMax), -36.0);
    // Drops the area of the step to -36.0, so that only the step back is measured.
    optimiser.clear();
    bar.view.setValue (IDs::barMax, -30.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int> (0, 50, 20, 10)); // only the band

    // A needle's band is widened by its thickness on both sides.
    bar.view.setValue (IDs::barNeedleMax, -30.0);
    optimiser.clear();
    // -33.0 lies at row 55. The band from 50 to 55 grows by 2 px on each side to 48 to 57, which
    // is 9 rows.
    bar.view.setValue (IDs::barNeedleMax, -33.0); // 5 px
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int> (0, 48, 20, 9));
}

TEST (StandardBarMeterView, ValuesArrivingBeforeTheFirstLayoutAreKept)
{
    orvala::test::ensureJuceStarted();
    StandardBarMeterView view;
    view.setScaleDescription (linearScale (-60.0f, 0.0f));
    view.setValue (IDs::barMax, -40.0);
    // Without a height every change measures 0 px, so the sub-pixel rule alone would discard this
    // value and keep -40.0.
    view.setValue (IDs::barMax, -20.0);
    EXPECT_EQ ((double) view.getValue (IDs::barMax), -20.0);
}

TEST (StandardBarMeterView, FillLayersFollowSizeAndStyle)
{
    Bar bar;
    const auto& layer = bar.view.getBarLayer();
    // The layer image is one row taller than the view.
    EXPECT_EQ (layer.image.getBounds(), juce::Rectangle<int> (0, 0, 20, 101));
    EXPECT_TRUE (bar.view.isOpaque());

    // A juce::Image copy shares its pixels and compares equal only to the same pixel data, so the
    // check below fails if the layer was rendered anew.
    const auto image = layer.image;
    bar.view.setSize (0, 0);
    EXPECT_EQ (bar.view.getBarLayer().image, image); // nothing to render: the old layers stay

    bar.view.setSize (20, 100);
    juce::LookAndFeel_V4 plain;
    // This style offers no meter fills, yet the layers must still be built at full size.
    bar.view.setLookAndFeel (&plain);
    EXPECT_EQ (bar.view.getBarLayer().image.getBounds(), juce::Rectangle<int> (0, 0, 20, 101));

    bar.style.background = juce::Colours::transparentBlack;
    // Also releases `plain`, which is declared after the bar and destroyed before it.
    bar.view.setLookAndFeel (&bar.style);
    // The view is opaque only as long as its background fill is.
    EXPECT_FALSE (bar.view.isOpaque());

    bar.view.addScaleMark (0.5f);
    bar.view.addScaleMark (0.5f);
    // The two ends are part of the list, and a mark added twice is kept twice.
    EXPECT_EQ (bar.view.getScaleMarks(), (std::vector<float> { 0.0f, 0.5f, 0.5f, 1.0f }));
    bar.view.setValue (IDs::barMax, 0.0);
    EXPECT_EQ (Bar::countOf (bar.column(), barColour), 100); // the empty middle segment adds nothing

    bar.view.resetScaleMarks();
    bar.view.addScaleMark (0.25f);
    bar.view.addScaleMark (0.75f);
    bar.view.resetScaleMarks();
    EXPECT_EQ (bar.view.getScaleMarks(), (std::vector<float> { 0.0f, 1.0f }));
}

TEST (StandardBarMeterView, WithoutAStyleTheDefaultLookAndFeelDraws)
{
    orvala::test::ensureJuceStarted();
    StandardBarMeterView view;
    view.setBounds (0, 0, 10, 10);
    // With no look and feel set, the view must supply one of its own that has the meter fills.
    EXPECT_NE (dynamic_cast<StandardBarMeterView::DefaultLookAndFeel*> (&view.getLookAndFeel()), nullptr);
    EXPECT_EQ (view.getBackgroundLayer().fill.colour, juce::Colour (0xff000000));
    EXPECT_EQ (view.getBarLayer().fill.colour, juce::Colour (0xff008000));
    EXPECT_EQ (view.getNeedleLayer().fill.colour, juce::Colour (0xff808080));
}

TEST (SimpleStandardBarMeterCollectionView, SharesTheWidthByRelativeWidths)
{
    orvala::test::ensureJuceStarted();
    struct Case
    {
        std::vector<float> shares;
        int width;
        std::vector<int> widths;
    };
    // Widths are whole pixels: 30 px split by 0.866667 and 0.133333 gives 26 and 4, while three
    // equal shares of 10 px get 3 each and leave 1 px unused.
    for (const auto& c : { Case { { 0.866667f, 0.133333f }, 30, { 26, 4 } },
                           Case { { 1.0f, 1.0f, 1.0f }, 10, { 3, 3, 3 } },
                           Case { { 1.0f, 2.0f }, 0, { 0, 0 } } })
    {
        SimpleStandardBarMeterCollectionView collection;
        for (float share : c.shares)
            collection.addMeter (std::make_unique<StandardBarMeterView>(), share);
        // Must change neither the number of meters nor the sum of the shares, or the widths below
        // would be smaller.
        collection.addMeter (nullptr, 5.0f); // ignored
        collection.setBounds (0, 0, c.width, 40);

        ASSERT_EQ (collection.getNumMeters(), (int) c.widths.size());
        // Adds up the expected widths, so the meters must lie side by side without gaps.
        int x = 0;
        for (int i = 0; i < collection.getNumMeters(); ++i)
        {
            const auto* bar = collection.getMeter (i);
            EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (x, 0, c.widths[(size_t) i], 40)) << i;
            EXPECT_TRUE (bar->isVisible());
            x += c.widths[(size_t) i];
        }
    }

    SimpleStandardBarMeterCollectionView late;
    late.setBounds (0, 0, 30, 40);
    late.addMeter (std::make_unique<StandardBarMeterView>(), 1.0f);
    // Adding a meter does not lay out the collection, so the meter stays empty although the
    // collection already has a size.
    EXPECT_EQ (late.getMeter (0)->getBounds(), juce::Rectangle<int>()); // placed at the next resize
    EXPECT_FALSE (late.isOpaque());
}

TEST (StandardBarMeterView, DegenerateSizesAndValuesDrawWithoutFailing)
{
    orvala::test::ensureJuceStarted();
    StandardBarMeterView bar;
    SimpleStandardBarMeterCollectionView pair;
    pair.addMeter (std::make_unique<StandardBarMeterView>(), 1.0f);
    juce::Image image (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (image);

    bar.paintEntireComponent (g, true); // before the first resize: no fill images yet
    // Empty, a single pixel, and a width without a height, each following the paint without any
    // layout.
    for (const auto& size : { juce::Rectangle<int>(), juce::Rectangle<int> (0, 0, 1, 1), juce::Rectangle<int> (0, 0, 3, 0) })
    {
        bar.setBounds (size);
        pair.setBounds (size);
        // Every id receives every value at each size, so the pixel arithmetic meets NaN, infinity,
        // text and a number beyond the float range. Painting follows once per size.
        for (const auto& value : { juce::var (std::numeric_limits<double>::quiet_NaN()), juce::var (1.0e300),
                                   juce::var (-std::numeric_limits<double>::infinity()), juce::var ("text") })
            for (auto id : { IDs::barMax, IDs::barMin, IDs::barNeedleMax, IDs::barNeedleMin })
                bar.setValue (id, value);
        bar.paintEntireComponent (g, true);
        pair.paintEntireComponent (g, true);
    }
    SUCCEED();
}
