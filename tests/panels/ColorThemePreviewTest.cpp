/*
 * Renders a preview of three pure primaries into an image and reads single pixels back to check
 * band order, widths, shading and the clear strip at the bottom. The pulse is checked apart from
 * that, through a static function that maps a time to a level, so it needs no component or message
 * loop.
 */
#include "panels/ColorThemePreviewComponent.h"
#include "panels/PanelMetrics.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvala::test;

TEST (ColorThemePreview, BandsNarrowFromLeftToRightAndDarkenTowardsTheLeft)
{
    ensureJuceStarted();
    const std::vector<juce::Colour> colours { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff) };
    ColorThemePreviewComponent preview ("Theme", colours);
    int w = 0, h = 0;
    preview.getIdealSize (w, h);
    EXPECT_EQ (w, 100);
    EXPECT_EQ (h, getDefaultRowHeight());
    preview.setSize (100, 20);
    const auto image = renderToPng (preview);

    // Which colour dominates each column: the band edges lie at log2 (4/3), log2 (5/3) of the width.
    const auto bandAt = [&] (int x) {
        // Pure primaries make the strongest channel name the band, even where shading has darkened
        // it. A column with no leading channel falls through to 2.
        const auto c = pixelAt (image, { x, 9 });
        return c.getRed() > c.getGreen() && c.getRed() > c.getBlue() ? 0 : c.getGreen() > c.getBlue() ? 1 : 2;
    };
    std::vector<int> edges;
    for (int x = 1; x < 100; ++x)
        if (bandAt (x) != bandAt (x - 1))
            edges.push_back (x);
    // Exactly two changes are required, so a stray column of another colour fails as well.
    ASSERT_EQ (edges.size(), 2u);
    EXPECT_NEAR (edges[0], 41.5, 1.0);
    EXPECT_NEAR (edges[1], 73.7, 1.0);

    // Columns 2 and 38 both lie left of the first edge at 41.5, so this compares shades of one
    // band.
    EXPECT_LT (pixelAt (image, { 2, 9 }).getRed(), pixelAt (image, { 38, 9 }).getRed()) << "darker towards the left";
    EXPECT_EQ (pixelAt (image, { 50, 19 }).getAlpha(), 0) << "the lowest two rows stay clear";
}

TEST (ColorThemePreview, ThePulseRunsBetweenHalfAndWhole)
{
    EXPECT_FLOAT_EQ (ColorThemePreviewComponent::getPulseLevel (0), 0.5f);
    EXPECT_FLOAT_EQ (ColorThemePreviewComponent::getPulseLevel (500), 1.0f);
    // 37 shares no factor with 500, so the samples drift through the pulse instead of hitting the
    // same phases.
    for (juce::int64 t = 0; t < 2000; t += 37)
    {
        const float level = ColorThemePreviewComponent::getPulseLevel (t);
        EXPECT_GE (level, 0.5f);
        EXPECT_LE (level, 1.0f);
    }
}

} // namespace
