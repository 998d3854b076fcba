/*
 * Checks the colours that bar meter views are painted with: which band covers which stretch of the
 * bar, and how the lowest band fades. The fixture stores a coloured scale in a ValueTree through a
 * CachedValue and passes that value to a view factory; a test then gets the style back from the
 * view and reads its fills as gradient stops. Where a band lands depends on the coloured scale,
 * the view's own scale and marks, and a value transform if one was added. The view must therefore
 * be set up before its fill is requested, while an edit of the coloured scale shows at the next
 * request.
 */
#include "editor/styles/BarMeterStyles.h"

#include "GradientStops.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/controllers/ApplyReferenceAndRoundTransformation.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace Styles::BarMeterView;
// Property name that ties the cached value to the tree. The theme edit test writes to the tree
// under the same key, so both uses must agree.
const juce::Identifier key { "colours" };
// No channel of these colours is 0, so a pass through the black overlay changes all three channels
// and an exact comparison can tell an overlaid colour from a raw one.
const juce::Colour low (0xff2060ff), mid (0xff40ff40), high (0xffff3030);

/** Three bands on -60, -40, -20, 0 (LUFS), on a view whose scale runs from -60 to 0 with a mark
    at every point. */
struct BarStyles : testing::Test
{
    BarStyles()
    {
        orvala::test::ensureJuceStarted();
        // The cached value has to be bound before it is assigned: the assignment on the next
        // statement then writes into the tree, and later edits of the tree come back through the
        // same binding.
        colours.referTo (tree, key, nullptr);
        colours = ColoredScaleDescription ({ { { -60.0f, 0.0f }, { -40.0f, 1.0f / 3.0f }, { -20.0f, 2.0f / 3.0f }, { 0.0f, 1.0f } }, "LUFS" },
                                           { low, mid, high });
    }

    // Gives the view inner marks at 1/3 and 2/3 of a -60 to 0 scale, which are -40 and -20, the
    // inner boundaries of the fixture's bands. The marks are positions, not values, so a test that
    // replaces the scale afterwards changes what they stand for.
    void prepare (StandardBarMeterView& view)
    {
        view.setBounds (0, 0, 12, 300);
        view.setScaleDescription ({ { { -60.0f, 0.0f }, { 0.0f, 1.0f } }, "LUFS" });
        view.resetScaleMarks();
        view.addScaleMark (1.0f / 3.0f);
        view.addScaleMark (2.0f / 3.0f);
    }

    static std::vector<std::pair<double, juce::Colour>> stops (const juce::FillType& fill) { return orvala::test::gradientStops (fill); }

    /** JUCE's overlay of black: even an alpha of 0 takes one unit off each channel. */
    static juce::Colour darkened (juce::Colour c, float fraction)
    {
        // For 0.7 the product is about 178.5 and becomes an alpha of 178, leaving roughly 30 % of
        // a channel: the 255 blue of the low colour drops to about 76.
        return c.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) std::nearbyint (fraction * 255.0f)));
    }

    juce::ValueTree tree { "UI" };
    juce::CachedValue<ColoredScaleDescription> colours;
};

TEST_F (BarStyles, BandsChangeAtTheMarksAndFadeBelowTheSecondPoint)
{
    auto view = StandardMutable::createView (colours);
    prepare (*view);
    // The cast to a reference throws std::bad_cast if the factory installed another style, so a
    // wrong type fails the test here.
    auto& style = dynamic_cast<StandardMutable::LookAndFeel&> (view->getLookAndFeel());

    const auto s = stops (style.getBarFill (*view));
    // The band below -40 fades from nothing at its top to 70 % at its bottom; the rest is untouched.
    const auto none = [] (juce::Colour c) { return darkened (c, 0.0f); };
    // Position 0 is the bottom of the bar. Two stops share the position 1/3, and two share 2/3,
    // which makes the colour jump there instead of blending from one band to the next. The last
    // colour is repeated at 1.0 to close the gradient.
    const std::vector<std::pair<double, juce::Colour>> expected {
        { 0.0, darkened (low, 0.7f) }, { 1.0 / 3.0, none (low) }, { 1.0 / 3.0, none (mid) }, { 2.0 / 3.0, none (mid) },
        { 2.0 / 3.0, none (high) },    { 1.0, none (high) },      { 1.0, none (high) }
    };
    // Must stop the test on a mismatch, because the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ (s.size(), expected.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        EXPECT_NEAR (s[i].first, expected[i].first, 1.0e-3) << i;
        EXPECT_EQ (s[i].second.getARGB(), expected[i].second.getARGB()) << i;
    }
    EXPECT_EQ (stops (style.getNeedleFill (*view)), s) << "the needle is drawn like the bar";
    EXPECT_TRUE (view->isOpaque());

    // The rendered bar, where the bands sit.
    view->setValue (StandardBarMeterView::ViewableIDs::barMax, 0.0);
    // With the value at the top of the scale the bar fills the full 300 pixels, so a row y shows
    // the position 1 - y / 300. Row 20 is about -4 (high), row 150 is -30 (mid) and row 201 is
    // just under -40, where the fade has barely begun; the tolerance of 12 leaves room for it.
    const auto image = orvala::test::renderToPng (*view);
    EXPECT_TRUE (orvala::test::pixelIs (image, { 6, 20 }, high));
    EXPECT_TRUE (orvala::test::pixelIs (image, { 6, 150 }, mid));
    EXPECT_TRUE (orvala::test::pixelIs (image, { 6, 201 }, low, 12));
    EXPECT_TRUE (orvala::test::pixelIs (image, { 6, 299 }, darkened (low, 0.7f), 12));
}

TEST_F (BarStyles, RelativeDisplayShiftsTheBandsWithItsReference)
{
    auto view = StandardMutable::createView (colours);
    prepare (*view);
    // Shown relative to -30: every value appears 30 higher; the scale is in those units.
    view->setScaleDescription ({ { { -30.0f, 0.0f }, { 30.0f, 1.0f } }, "LU" });
    // The transform adds 30 to absolute values, so the band boundary -40 is shown as -10, which
    // lies at (-10 + 30) / 60 = 1/3 of the new scale.
    view->addValueTransform (std::make_unique<ApplyReferenceAndRoundTransformation> (30.0f, std::vector<juce::Identifier> {}));
    auto& style = dynamic_cast<StandardMutable::LookAndFeel&> (view->getLookAndFeel());

    const auto s = stops (style.getBarFill (*view));
    ASSERT_EQ (s.size(), 7u);
    // Marks at 1/3 and 2/3 show -10 and +10, that is -40 and -20 absolute: the same bands as before.
    EXPECT_EQ (s[1].second.getARGB(), darkened (low, 0.0f).getARGB());
    // Indices 1 and 2 are the two sides of the lower boundary, and index 4 is where the top band
    // begins.
    EXPECT_EQ (s[2].second.getARGB(), darkened (mid, 0.0f).getARGB());
    EXPECT_EQ (s[4].second.getARGB(), darkened (high, 0.0f).getARGB());
    EXPECT_EQ (s[0].second.getARGB(), darkened (low, 0.7f).getARGB());
}

TEST_F (BarStyles, EachBandTakesItsOwnColourWhereverFloatPutsItsBoundaries)
{
    // Boundaries that float holds only approximately (a theme spaces them evenly, the scale editor
    // moves them in tenths), marked where the scale controller marks them, in absolute display
    // and in relative display around -23: above the faded lowest band, band k is colour k.
    const std::vector<juce::Colour> palette { juce::Colour (0xff2060ff), juce::Colour (0xff40ff40), juce::Colour (0xffffff30),
                                              juce::Colour (0xffff3030), juce::Colour (0xffff30ff) };
    // Six boundaries enclose five bands. The outer ones may lie below, inside or exactly on the
    // ends of the view's -60 to 6 scale; the four inner ones get marks.
    const std::vector<std::vector<float>> boundarySets { { -70.0f, -49.2f, -25.3f, -13.1f, -7.7f, 0.0f },
                                                         { -59.0f, -48.2f, -37.4f, -26.6f, -15.8f, -5.0f },
                                                         { -60.0f, -41.9f, -23.1f, -20.3f, -9.9f, 6.0f } };
    for (const float reference : { 0.0f, -23.0f })
    {
        for (const auto& boundaries : boundarySets)
        {
            std::vector<tulmar::ScaleDescription::Point> points;
            for (std::size_t i = 0; i < boundaries.size(); ++i)
                points.push_back ({ boundaries[i], (float) i / (float) (boundaries.size() - 1) });
            colours = ColoredScaleDescription ({ points, "LUFS" }, palette);

            auto view = StandardMutable::createView (colours);
            view->setBounds (0, 0, 12, 400);
            // Subtracting the reference from both ends keeps a boundary at the same height in
            // either display: -49.2 lies at 10.8 / 66 on the -60 to 6 scale, and as -26.2 at 10.8
            // / 66 on the -37 to 29 scale.
            const tulmar::ScaleDescription scale ({ { -60.0f - reference, 0.0f }, { 6.0f - reference, 1.0f } }, reference == 0.0f ? "LUFS" : "LU");
            view->setScaleDescription (scale);
            if (reference != 0.0f)
                view->addValueTransform (std::make_unique<ApplyReferenceAndRoundTransformation> (-reference, std::vector<juce::Identifier> {}));
            view->resetScaleMarks();
            for (std::size_t i = 1; i + 1 < boundaries.size(); ++i)
                view->addScaleMark (juce::jlimit (0.0f, 1.0f, scale.interpolate (boundaries[i] - reference)));

            auto& style = dynamic_cast<StandardMutable::LookAndFeel&> (view->getLookAndFeel());
            const auto fill = style.getBarFill (*view);
            ASSERT_NE (fill.gradient, nullptr);
            const auto& marks = view->getScaleMarks();
            // Four marks were added, so the expected six include the two ends of the scale that
            // remain after a reset. The loop relies on this when it reads marks[band + 1].
            ASSERT_EQ (marks.size(), palette.size() + 1);
            // Band 0 is skipped because its fade changes the colour along its length.
            for (std::size_t band = 1; band < palette.size(); ++band)
            {
                // Samples half-way between neighbouring marks, clear of the colour jumps. The
                // tolerance of 2 absorbs the unit lost to the overlay.
                const auto shown = fill.gradient->getColourAtPosition ((marks[band] + marks[band + 1]) * 0.5);
                EXPECT_TRUE (orvala::test::coloursClose (shown, palette[band], 2))
                    << "band from " << boundaries[band] << " relative to " << reference << ": " << shown.toString();
            }
        }
    }
}

TEST_F (BarStyles, IntegratedBarIsFlatAndItsNeedleCarriesTheBands)
{
    auto view = Integrated::createView (colours);
    prepare (*view);
    auto& style = dynamic_cast<Integrated::LookAndFeel&> (view->getLookAndFeel());

    EXPECT_EQ (style.getBarFill (*view).colour, Palette::curveNeutral.darker (0.4f));
    EXPECT_EQ (style.getBarFill (*view).colour, juce::Colour (0xff6e7381));
    const auto s = stops (style.getNeedleFill (*view));
    // Two stops for each of the three bands, one fewer than the standard bar's seven.
    ASSERT_EQ (s.size(), 6u);
    EXPECT_EQ (s[1].second.getARGB(), darkened (low, 0.0f).getARGB());
    EXPECT_EQ (s[2].second.getARGB(), darkened (mid, 0.0f).getARGB());
    EXPECT_EQ (s[5].second.getARGB(), darkened (high, 0.0f).getARGB());
    EXPECT_FALSE (view->isOpaque());

    // Fewer colours than mark intervals: only as many bands.
    colours = ColoredScaleDescription (colours.get().scale, { low });
    // The same style object is asked again after the assignment; one colour yields one band and
    // thus two stops, although the marks still form three intervals.
    EXPECT_EQ (stops (style.getNeedleFill (*view)).size(), 2u);
}

TEST_F (BarStyles, RangeViewsShareOneStyle)
{
    auto a = Range::createView();
    auto b = Range::createView();
    a->setBounds (0, 0, 4, 100);
    EXPECT_EQ (&a->getLookAndFeel(), &b->getLookAndFeel());
    auto& style = dynamic_cast<Range::LookAndFeel&> (a->getLookAndFeel());
    EXPECT_EQ (style.getNeedleFill (*a).colour, Palette::curveNeutral);
    EXPECT_FALSE (a->isOpaque());
    // Both views are destroyed before the messages are pumped, so work that their destruction
    // leaves pending on the message loop runs inside this test.
    a.reset();
    b.reset();
    orvala::test::pumpMessages (10);
}

TEST_F (BarStyles, ThemeEditsReachTheStyleWithoutListeners)
{
    auto view = StandardMutable::createView (colours);
    prepare (*view);
    auto& style = dynamic_cast<StandardMutable::LookAndFeel&> (view->getLookAndFeel());
    // Writes to the tree directly, bypassing the cached value's assignment, as an edit from
    // elsewhere would. The style was fetched beforehand and must still give the new colours.
    tree.setProperty (key, juce::VariantConverter<ColoredScaleDescription>::toVar (
                               ColoredScaleDescription (colours.get().scale, { high, high, low })), nullptr);
    const auto s = stops (style.getBarFill (*view));
    ASSERT_FALSE (s.empty());
    // The last stop belongs to the top band, whose colour has changed from high to low.
    EXPECT_EQ (s.back().second.getARGB(), darkened (low, 0.0f).getARGB());
}

} // namespace
