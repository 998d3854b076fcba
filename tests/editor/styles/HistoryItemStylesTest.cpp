/*
 * Checks the fills that history items are drawn with, for curves, markers, regions and range bands
 * in their highlight states. Curve styles take their colours from a coloured scale held in a
 * ValueTree, but place the stops by the scale of the layer passed to each request, so the two
 * scales work together. The tests build a style directly, ask it for a fill with a layer and a
 * state, and compare the gradient stops or the flat colour.
 */
#include "editor/styles/HistoryItemStyles.h"

#include "GradientStops.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace Styles::History;
using State = HighlightState;
const juce::Identifier key { "colours" };
const juce::Colour low (0xff2060ff), mid (0xff40ff40), high (0xffff3030);

/** A curve layer on -60 .. 0 and a colour scale of three bands on -40, -30, -20, -10. */
struct HistoryStyles : testing::Test
{
    HistoryStyles()
    {
        orvala::test::ensureJuceStarted();
        colours.referTo (tree, key, nullptr);
        // The positions 0.3 and 0.6 are deliberately unlike those on the layer: -30 sits at 0.5 of
        // the layer's -60 to 0 scale, so a style that used the coloured scale's own positions
        // would fail the curve test.
        colours = ColoredScaleDescription ({ { { -40.0f, 0.0f }, { -30.0f, 0.3f }, { -20.0f, 0.6f }, { -10.0f, 1.0f } }, "LUFS" },
                                           { low, mid, high });
        layer.setBounds (0, 0, 300, 120);
        layer.setScaleDescription ({ { { -60.0f, 0.0f }, { 0.0f, 1.0f } }, "LUFS" });
    }

    static std::vector<std::pair<double, juce::Colour>> stops (const juce::FillType& fill) { return orvala::test::gradientStops (fill); }

    juce::ValueTree tree { "UI" };
    juce::CachedValue<ColoredScaleDescription> colours;
    TimeBasedValueLayer layer { "curve", nullptr };
};

TEST_F (HistoryStyles, CurveBandsCoverTheLayerFromBottomToTop)
{
    // Without fading no black overlay is applied, so the stops can be compared with the unmodified
    // colours.
    TimeBasedValueItem::LookAndFeel style (colours, false, 1.0f);
    const auto s = stops (style.getCurveFill (layer, State::normal));
    // The first band starts at -40, a third up the layer: its lower stop moves down to the
    // bottom, so the band's colour reaches from there to -30 (half-way up).
    ASSERT_EQ (s.size(), 7u);
    EXPECT_EQ (s[0], std::make_pair (0.0, low));
    EXPECT_NEAR (s[1].first, 0.5, 1.0e-4);
    EXPECT_EQ (s[1].second, low);
    EXPECT_EQ (s[3].second, mid);
    // The top boundary -10 lies at 50 / 60 of the layer. The extra stop at 1.0 carries the last
    // colour on from there, just as the first band is stretched down to the bottom.
    EXPECT_NEAR (s[5].first, 50.0 / 60.0, 1.0e-4);
    EXPECT_EQ (s[6], std::make_pair (1.0, high)) << "closed at the top";
    EXPECT_EQ (stops (style.getMarkerFill (layer, State::normal)), s);
}

TEST_F (HistoryStyles, ABrightnessBelowOneDesaturatesAllButTheHighlightedState)
{
    TimeBasedValueItem::LookAndFeel style (colours, false, 0.5f);
    // A brightness of 0.5 gives the normal state a saturation of 0.2 and that brightness. The
    // dimmed state is derived from this result, whereas the highlighted one starts from the full
    // colour and ignores the setting.
    const auto desaturated = high.withSaturation (0.2f).withBrightness (0.5f);
    EXPECT_EQ (stops (style.getCurveFill (layer, State::normal)).back().second, desaturated);
    EXPECT_EQ (stops (style.getCurveFill (layer, State::dimmed)).back().second,
               desaturated.withSaturation (0.0f).withBrightness (0.18f));
    EXPECT_EQ (stops (style.getCurveFill (layer, State::highlighted)).back().second, high.brighter (0.4f));
}

TEST_F (HistoryStyles, FadingDarkensBelowTheSecondPointByAtMostSeventyPercent)
{
    TimeBasedValueItem::LookAndFeel style (colours, true, 1.0f);
    const auto s = stops (style.getCurveFill (layer, State::normal));
    // From -30 (half-way up) upwards nothing; towards -40 (a third) darker, 70 % at most: the
    // bottom stop, below -40, is darkened by 70 %.
    const auto darkened = [] (juce::Colour c, float f) {
        // An alpha of 0 still costs a non-zero channel one unit, which is why unfaded bands are
        // compared with darkened (colour, 0) and not with the plain colour.
        return c.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) std::nearbyint (f * 255.0f)));
    };
    EXPECT_EQ (s[0].second, darkened (low, 0.7f));
    // Compared by brightness with a tolerance, since the fade at this point may round to a small
    // alpha instead of exactly 0.
    EXPECT_NEAR (s[1].second.getPerceivedBrightness(), low.getPerceivedBrightness(), 0.01f) << "the second point: at most a rounding";
    EXPECT_EQ (s[3].second, darkened (mid, 0.0f));
    EXPECT_EQ (s.back().second, darkened (high, 0.0f));
}

TEST_F (HistoryStyles, SingleColourCurvesFollowTheScalesLastColour)
{
    TimeBasedValueItem::SingleColorFromColoredScaleDescriptionLookAndFeel style (colours, false);
    const auto s = stops (style.getCurveFill (layer, State::normal));
    // The fill remains a gradient, with the same colour at both ends, so it is read through its
    // stops; the fixed-colour style further down yields a plain colour instead.
    ASSERT_EQ (s.size(), 2u);
    EXPECT_EQ (s[0].second, high);
    EXPECT_EQ (s[1].second, high);

    // The style already exists when the scale changes, so this also shows that the last colour is
    // looked up at each request and not kept from construction.
    colours = ColoredScaleDescription (colours.get().scale, { low, mid, juce::Colours::orange });
    EXPECT_EQ (stops (style.getCurveFill (layer, State::normal))[0].second, juce::Colours::orange);

    TimeBasedValueItem::SingleColorLookAndFeel white (juce::Colours::white);
    EXPECT_EQ (white.getCurveFill (layer, State::normal).colour, juce::Colours::white);
    EXPECT_EQ (white.getMarkerFill (layer, State::dimmed).colour, juce::Colours::white.withSaturation (0.0f).withBrightness (0.18f));
}

TEST_F (HistoryStyles, RegionsAndBandsPerHighlightState)
{
    TimeRegionsLayer regions ("regions", nullptr);
    TimeRegionItem::LookAndFeel region (juce::Colour (0x11ffffff));
    EXPECT_EQ (region.getRegionFill (regions, State::normal).colour.getAlpha(), 0x11);
    // Highlighting raises the alpha from 17 to 30 of 255, and the outline stands out from the fill
    // with 68.
    EXPECT_EQ (region.getRegionFill (regions, State::highlighted).colour.getAlpha(), 0x1e);
    EXPECT_EQ (region.getOutlineFill (regions, State::normal).colour.getAlpha(), 0x44);

    TimeBasedRangeLayer band ("band", nullptr);
    TimeBasedRangeItem::LookAndFeel variance;
    EXPECT_EQ (variance.getBandFill (band, State::normal).colour, juce::Colour (0x1a595c60));
    // Highlighting changes the grey itself as well as the alpha, which goes from about 10 % to 20
    // %; the normal outline has about 30 %.
    EXPECT_EQ (variance.getBandFill (band, State::highlighted).colour, juce::Colour (0x33888a8d));
    EXPECT_EQ (variance.getOutlineFill (band, State::normal).colour.getAlpha(), 0x4d);
}

} // namespace
