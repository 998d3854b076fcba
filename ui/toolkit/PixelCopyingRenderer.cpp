/*
 * Copies opaque images into the software renderer's target with one memcpy per row of each clip
 * rectangle. copyOpaqueImage() makes its checks before it writes, so a false result leaves the
 * target untouched. drawOpaqueImage() relies on that: it tries the copy when the context allows it
 * and otherwise lets JUCE draw the image.
 */
#include "ui/toolkit/PixelCopyingRenderer.h"

#include <cstring>

namespace tulmar
{

bool PixelCopyingRenderer::copyOpaqueImage (const juce::Image& image, juce::Point<int> topLeft)
{
    using RectangleListRegion = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;
    auto& state = *stack;

    if (state.clip == nullptr)
        return true; // nothing of the target is left to draw into

    const auto* rectangles = dynamic_cast<const RectangleListRegion*> (state.clip.get());
    const auto format = image.getFormat();

    if (rectangles == nullptr || ! state.transform.isOnlyTranslated || state.fillType.colour.getAlpha() != 255
        || format != state.image.getFormat() || (format != juce::Image::ARGB && format != juce::Image::RGB) || ! image.isValid())
        return false;

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);

    // Rows are copied as raw bytes, so the bytes per pixel must agree as well as the formats.
    if (source.pixelStride != target.pixelStride)
        return false;

    // The clip is in the target's pixels; the image lands at its top-left moved by the origin.
    const auto at = topLeft + state.transform.offset;
    // A 100 by 50 image at (10, 5) with an origin offset of (20, 0) covers (30, 5, 100, 50). A
    // clip rectangle (0, 0, 60, 20) cuts that to (30, 5, 30, 15), whose first row is read from
    // source pixel (0, 0).
    const auto area = image.getBounds().translated (at.x, at.y).getIntersection (state.image.getBounds());

    for (auto r : rectangles->clip)
    {
        r = r.getIntersection (area);

        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::memcpy (target.getPixelPointer (r.getX(), y), source.getPixelPointer (r.getX() - at.x, y - at.y),
                         (size_t) r.getWidth() * (size_t) target.pixelStride);
    }

    return true;
}

void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, juce::Point<int> topLeft)
{
    if (auto* renderer = dynamic_cast<PixelCopyingRenderer*> (&g.getInternalContext()))
        if (renderer->copyOpaqueImage (image, topLeft))
            return;

    g.drawImageAt (image, topLeft.x, topLeft.y);
}

} // namespace tulmar
