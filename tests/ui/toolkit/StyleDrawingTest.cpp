/*
 * Draws borders and drop-down arrows into small transparent images and judges them by the alpha or
 * colour of single pixels. The border cases form a table that runs through one parameterised test,
 * which counts pixels by alpha over the whole image. The arrow test samples chosen points instead,
 * and compares two complete images only where different insets must give the same picture.
 */
#include "ui/toolkit/StyleDrawing.h"

#include <gtest/gtest.h>

namespace
{

juce::Image blankImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    return image;
}

int countPixelsWithAlpha (const juce::Image& image, juce::uint8 alpha)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() == alpha ? 1 : 0;
    return n;
}

struct BorderCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    juce::Rectangle<int> area;
    juce::BorderSize<int> border;
    juce::Rectangle<int> clip;
    int expectedPixels; // pixels covered exactly once
};

class BorderDrawing : public testing::TestWithParam<BorderCase> {};

// A half-transparent colour shows overlaps: a pixel filled twice is darker than one filled once.
TEST_P (BorderDrawing, FillsEachStripPixelExactlyOnce)
{
    const auto& c = GetParam();
    auto image = blankImage (40, 40);
    {
        // The inner scope ends the Graphics object before any pixel is read, so drawing is
        // complete by then.
        juce::Graphics g (image);
        Styles::drawBorder (g, c.clip, c.area, juce::Colours::white.withAlpha ((juce::uint8) 0x80), c.border);
    }
    const int once = countPixelsWithAlpha (image, 0x80);
    EXPECT_EQ (once, c.expectedPixels);
    // A pixel blended twice has an alpha near 0xC0 and falls into neither count, so the sum would
    // drop below 1600.
    EXPECT_EQ (countPixelsWithAlpha (image, 0) + once, 40 * 40);
}

// BorderSize takes top, left, bottom, right. For "ring" that leaves an inner hole of 13 by 7, so
// 200 - 91 = 109 pixels are painted.
INSTANTIATE_TEST_SUITE_P (
    Table, BorderDrawing,
    testing::Values (
        BorderCase { "ring", { 5, 5, 20, 10 }, { 2, 3, 1, 4 }, { 0, 0, 40, 40 }, 20 * 10 - (20 - 3 - 4) * (10 - 2 - 1) },
        BorderCase { "largerThanAreaFillsItOnce", { 5, 5, 12, 8 }, { 30, 30, 30, 30 }, { 0, 0, 40, 40 }, 12 * 8 },
        BorderCase { "wideSidesOnly", { 0, 0, 10, 10 }, { 0, 8, 0, 8 }, { 0, 0, 40, 40 }, 100 },
        BorderCase { "clippedToTopLeft", { 0, 0, 20, 20 }, { 2, 2, 2, 2 }, { 0, 0, 10, 10 }, 10 * 2 + 2 * 8 },
        BorderCase { "clipMissesTheArea", { 0, 0, 10, 10 }, { 2, 2, 2, 2 }, { 20, 20, 5, 5 }, 0 },
        BorderCase { "zeroBorder", { 0, 0, 10, 10 }, { 0, 0, 0, 0 }, { 0, 0, 40, 40 }, 0 },
        BorderCase { "negativeWidthsCountAsZero", { 5, 5, 10, 10 }, { -3, 1, -3, 1 }, { 0, 0, 40, 40 }, 20 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DropDownArrow, InsetShapesTheVAndTransparentFillDrawsOnlyIt)
{
    const juce::Rectangle<float> area (0, 0, 40, 40);
    auto draw = [&] (juce::Colour fill, float inset)
    {
        auto image = blankImage (40, 40);
        juce::Graphics g (image);
        Styles::drawDropDownArrow (g, fill, juce::Colours::white, area, inset);
        return image;
    };

    // Inset 0.5: d = 10, so the V runs from (10, 10) and (30, 10) to (20, 30).
    const auto v = draw (juce::Colours::transparentBlack, 0.5f);
    EXPECT_GT (v.getPixelAt (20, 29).getAlpha(), 0x40);
    // Halfway down the left arm, which runs from (10, 10) to (20, 30).
    EXPECT_GT (v.getPixelAt (15, 20).getAlpha(), 0x40);
    EXPECT_EQ (v.getPixelAt (20, 15).getAlpha(), 0);  // inside the V
    EXPECT_EQ (v.getPixelAt (5, 5).getAlpha(), 0);    // outside the inset area
    EXPECT_EQ (v.getPixelAt (20, 35).getAlpha(), 0);

    // A visible fill covers the V's bounds grown by d.
    const auto boxed = draw (juce::Colours::red, 0.5f);
    // The V's bounds run from 10 to 30 both ways; grown by 10 they reach the image's edges, corner
    // included.
    EXPECT_EQ (boxed.getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (boxed.getPixelAt (20, 15), juce::Colours::red);

    // Fractions above 1 act as 1: everything collapses to the centre point.
    auto clamped = draw (juce::Colours::transparentBlack, 2.0f);
    auto one = draw (juce::Colours::transparentBlack, 1.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (clamped.getPixelAt (x, y), one.getPixelAt (x, y)) << x << "," << y;
    EXPECT_EQ (clamped.getPixelAt (10, 10).getAlpha(), 0);
}

} // namespace
