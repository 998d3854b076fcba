/*
 * Checks a cache of glyph outlines and sizes that measures and draws short number texts as paths.
 * Expected widths come from outlines drawn by the cache itself, one glyph at a time, so the tests
 * hold for whatever font is in use. They cover fixed-width cells for chosen characters, scaling
 * and justification within an area, texts without drawable glyphs, and filling the cache anew.
 */
#include "ui/toolkit/GlyphMetricsCache.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Besides digits and signs this holds the letters of "inf". The digits below form the subset that
// the tests give a common cell width.
const juce::Array<juce::juce_wchar> numberCharacters { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-', '.', 'i', 'n', 'f' };
const juce::Array<juce::juce_wchar> digits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };

GlyphMetricsCache makeCache()
{
    // JUCE has to be running before the font is created.
    orvala::test::ensureJuceStarted();
    return GlyphMetricsCache (juce::Font ("lato", "regular", 16.0f), numberCharacters);
}

// Draws a single glyph unscaled and without fixed-width characters, so the path's bounds give the
// width of its ink alone.
float outlineWidth (const GlyphMetricsCache& cache, juce::juce_wchar c)
{
    juce::Path path;
    cache.drawText (juce::String::charToString (c), { 0, 0, 100, 100 }, juce::Justification::topLeft, false, {}, path);
    return path.getBounds().getWidth();
}
} // namespace

TEST (GlyphMetricsCache, WidthsFollowTheFontWithFixedAdvancesAndOneUnitGaps)
{
    const auto cache = makeCache();
    ASSERT_GT (cache.getMaxGlyphWidth(), 0.0f);
    EXPECT_LE (cache.getMinGlyphWidth(), cache.getMaxGlyphWidth());
    EXPECT_GT (cache.getMaxGlyphHeight(), 0.0f);

    const float one = outlineWidth (cache, '1'), dot = outlineWidth (cache, '.');
    EXPECT_FLOAT_EQ (cache.getStringWidth ("1", {}), one);
    // Three glyphs have two gaps of one unit each, hence the 2.0.
    EXPECT_FLOAT_EQ (cache.getStringWidth ("1.1", {}), one + dot + one + 2.0f);
    // The two digits take the widest glyph's width, while the dot is not in the list and keeps its
    // own.
    EXPECT_FLOAT_EQ (cache.getStringWidth ("1.1", digits), 2.0f * cache.getMaxGlyphWidth() + dot + 2.0f);

    // A character outside the set has no width but still takes its gap; empty text gives -1.
    EXPECT_FLOAT_EQ (cache.getStringWidth ("1x1", digits), 2.0f * cache.getMaxGlyphWidth() + 2.0f);
    // Follows from counting gaps as characters minus one: 0 - 1 = -1.
    EXPECT_FLOAT_EQ (cache.getStringWidth ("", digits), -1.0f);
}

TEST (GlyphMetricsCache, FixedWidthDigitsShareACellAndNarrowOnesSitCentred)
{
    const auto cache = makeCache();
    juce::Path one, eight;
    const juce::Rectangle<int> area (0, 0, 200, 40);
    const auto sizeOne = cache.drawText ("1", area, juce::Justification::topLeft, false, digits, one);
    const auto sizeEight = cache.drawText ("8", area, juce::Justification::topLeft, false, digits, eight);

    // The returned width is that of the cell, not of the ink, so a changing digit does not shift
    // its neighbours.
    EXPECT_FLOAT_EQ (sizeOne.first, sizeEight.first);
    const auto b = one.getBounds();
    EXPECT_NEAR (b.getCentreX(), cache.getMaxGlyphWidth() / 2.0f, 0.01f);
    EXPECT_NEAR (b.getY(), 0.0f, 0.01f); // placed at the top of the area

    juce::Path none;
    // There is nothing to measure here, so scaling to fit has no size to divide by; the result is
    // a zero size and an untouched path.
    EXPECT_EQ (cache.drawText ("", area, juce::Justification::centred, true, digits, none), std::make_pair (0.0f, 0.0f));
    EXPECT_TRUE (none.isEmpty());
    // A space is not in the character set, so it behaves like empty text.
    EXPECT_EQ (cache.drawText (" ", area, juce::Justification::centred, true, digits, none), std::make_pair (0.0f, 0.0f));
}

TEST (GlyphMetricsCache, ScaleToFitFillsTheAreaAndJustificationPlacesTheText)
{
    const auto cache = makeCache();
    const juce::Rectangle<int> area (10, 20, 120, 40);

    struct Case
    {
        juce::Justification justification;
        // Fractions of the free space to the left of and above the text. With a text 100 wide in
        // the area of 120 and a fraction of 0.5, the left edge is expected at 10 + 0.5 * 20 = 20.
        float expectedLeft, expectedTop; // relative to the free space in the area
    };
    for (const auto& c : { Case { juce::Justification::topLeft, 0.0f, 0.0f },
                           Case { juce::Justification::centredRight, 1.0f, 0.5f },
                           Case { juce::Justification::centred, 0.5f, 0.5f },
                           Case { juce::Justification::bottomRight, 1.0f, 1.0f } })
    {
        juce::Path path;
        const auto [width, height] = cache.drawText ("-23.0", area, c.justification, true, digits, path);
        const auto b = path.getBounds();
        EXPECT_LE (width, (float) area.getWidth() + 0.01f);
        EXPECT_LE (height, (float) area.getHeight() + 0.01f);
        // The proportions are kept, so just one side needs to reach the area's edge; which one
        // depends on the font.
        EXPECT_TRUE (std::abs (width - (float) area.getWidth()) < 1.0f || std::abs (height - (float) area.getHeight()) < 2.0f)
            << "scaled to touch one side: " << width << " x " << height;
        // Unlike the width, the returned height matches the drawn ink.
        EXPECT_NEAR (b.getHeight(), height, 0.01f);
        EXPECT_NEAR (b.getY(), (float) area.getY() + c.expectedTop * ((float) area.getHeight() - height), 0.01f);
        // The text starts where its first glyph's cell starts; that cell begins at the left edge.
        EXPECT_NEAR (b.getX(), (float) area.getX() + c.expectedLeft * ((float) area.getWidth() - width), 0.6f);
    }
}

TEST (GlyphMetricsCache, AShortGlyphKeepsItsSizeRelativeToDigits)
{
    const auto cache = makeCache();
    const juce::Rectangle<int> area (0, 0, 300, 60);
    juce::Path minus, digitsOnly;
    // Both texts use the same area and settings, so their heights can be compared directly.
    cache.drawText ("-", area, juce::Justification::centred, true, digits, minus);
    cache.drawText ("8", area, juce::Justification::centred, true, digits, digitsOnly);

    // A stretched minus would fill the area's height; scaled by the tallest glyph it stays a dash.
    EXPECT_LT (minus.getBounds().getHeight(), digitsOnly.getBounds().getHeight() * 0.5f);
    EXPECT_GT (minus.getBounds().getWidth(), 0.0f);
}

TEST (GlyphMetricsCache, RebuildingReplacesFontAndCharacters)
{
    auto cache = makeCache();
    const float small = cache.getMaxGlyphHeight();
    cache.addGlyphs (juce::Font ("lato", "regular", 32.0f), digits);
    // Going from size 16 to 32 doubles the tallest glyph; the tolerance leaves room for rounding
    // in the outlines.
    EXPECT_NEAR (cache.getMaxGlyphHeight(), 2.0f * small, 1.0f);
    EXPECT_EQ (cache.getCharacters(), digits);
    // The minus was in the first set, so a width of 0 shows that the old glyphs were dropped and
    // not merged with the new ones.
    EXPECT_FLOAT_EQ (cache.getStringWidth ("-", {}), 0.0f); // no longer in the set
}
