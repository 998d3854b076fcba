#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulmar
{

/** JUCE's software renderer with one more operation: copying an image of opaque pixels into the
    target row by row. JUCE's own blit blends every pixel, even of an opaque image onto an image of
    the same format, which for an image the size of a view costs as much as painting it.

    The editor's look-and-feel makes every window paint through one of these; views that keep an
    opaque image draw it with `drawOpaqueImage`, which falls back to `juce::Graphics::drawImageAt`
    on any other context.

    @code
    // in a paint, for an image whose pixels are all opaque:
    tulmar::drawOpaqueImage (g, image, { 0, 0 });
    @endcode */
class PixelCopyingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    /** Copies `image` with its top-left corner at `topLeft` (in the context's coordinates) into
        what the clip holds of the target, taking its pixels as opaque. False, drawing nothing,
        when a copy would not be what `drawImageAt` draws: the context is transformed beyond a
        whole-pixel move, its clip is not a list of rectangles, its fill is not opaque (the
        opacity of a blit) or the image's pixel format is not the target's. */
    bool copyOpaqueImage (const juce::Image& image, juce::Point<int> topLeft);
};

/** Draws `image`, whose pixels are all opaque, at `topLeft`: copied where `g` paints through a
    `PixelCopyingRenderer` that can copy it, else with `juce::Graphics::drawImageAt`. */
void drawOpaqueImage (juce::Graphics& g, const juce::Image& image, juce::Point<int> topLeft);

} // namespace tulmar
