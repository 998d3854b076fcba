/*
 * Builds the close icon as a single path with one fill, so strokes and outline share a colour.
 */
#include "ui/toolkit/CloseButtonDrawable.h"

#include "ui/toolkit/ProductConstants.h"

namespace Styles::Panel
{

std::unique_ptr<juce::DrawablePath> createCloseButtonDrawable (bool over, bool down, float size)
{
    juce::Path path;
    path.addLineSegment ({ 3.0f, 3.0f, size - 3.0f, size - 3.0f }, 2.0f);
    path.addLineSegment ({ 3.0f, size - 3.0f, size - 3.0f, 2.0f }, 2.0f);
    if (over || down)
    {
        path.addLineSegment ({ 0.0f, 0.0f, 0.0f, size }, 1.0f);
        path.addLineSegment ({ 0.0f, size, size, size }, 1.0f);
        path.addLineSegment ({ size, size, size, 0.0f }, 1.0f);
        path.addLineSegment ({ size, 0.0f, 0.0f, 0.0f }, 1.0f);
    }

    auto drawable = std::make_unique<juce::DrawablePath>();
    // Non-zero winding keeps the crossing of the two strokes filled; even-odd filling would leave
    // a hole there.
    path.setUsingNonZeroWinding (true);
    drawable->setPath (path);
    // Over is tested first, so a pressed button under the mouse is white.
    drawable->setFill (over ? juce::Colours::white : down ? Palette::closeButton.darker (0.4f) : Palette::closeButton);
    return drawable;
}

} // namespace Styles::Panel
