/*
 * Paints one scene twice through the same renderer type, once with drawOpaqueImage and once with
 * JUCE's drawImageAt, and requires the two targets to match pixel for pixel, first unscaled and
 * then at 1.5 times. Unscaled, one pixel is also compared with the source, so two equally blank
 * targets would not pass.
 */
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/PixelCopyingRenderer.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
// Walks the bounds of a, so the count covers the whole of b only when both images have the same
// size.
int pixelsUnlike (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;
    return count;
}
} // namespace

TEST (PixelCopyingRenderer, CopiesWhatDrawImageAtBlendsForAnOpaqueImage)
{
    ensureJuceStarted();
    // Created without clearing, so the loops must write each pixel. A colour made from three
    // channels has full alpha, which makes the source opaque although its format is ARGB.
    juce::Image source (juce::Image::ARGB, 60, 40, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 6), (juce::uint8) 90));

    // A clip of two rectangles, an origin moved by whole pixels, the image partly off the target.
    const auto paint = [&] (bool copy, bool scaled)
    {
        juce::Image target (juce::Image::ARGB, 80, 50, true);
        juce::RectangleList<int> clip ({ 5, 5, 30, 30 });
        clip.add ({ 50, 10, 30, 40 });
        tulmar::PixelCopyingRenderer renderer (target, { 3, -2 }, clip);
        juce::Graphics g (renderer);
        if (scaled)
            g.addTransform (juce::AffineTransform::scale (1.5f));
        if (copy)
            tulmar::drawOpaqueImage (g, source, { 30, 4 });
        else
            g.drawImageAt (source, 30, 4);
        return target;
    };

    for (const bool scaled : { false, true })
    {
        const auto copied = paint (true, scaled), blended = paint (false, scaled);
        EXPECT_EQ (pixelsUnlike (copied, blended), 0) << "scaled " << scaled;
        // Pixel (55, 20) lies in the second clip rectangle: 55 - 33 = 22 and 20 - 2 = 18 give the
        // source position.
        if (! scaled)
        {
            // The image's top-left lands at (33, 2).
            EXPECT_TRUE (pixelIs (copied, { 55, 20 }, source.getPixelAt (22, 18)));
        }
    }
}
