/*
 * Builds a button from a path and a fill; `setImages` copies the drawable it is given, so the
 * local image may go out of scope.
 */
#include "ui/toolkit/IconButton.h"

namespace Styles
{

std::unique_ptr<juce::DrawableButton> createIconButton (const juce::Path& path, const juce::FillType& fill)
{
    auto button = std::make_unique<juce::DrawableButton> ("Icon", juce::DrawableButton::ImageFitted);
    button->setEdgeIndent (0);
    juce::DrawablePath image;
    image.setPath (path);
    image.setFill (fill);
    button->setImages (&image);
    return button;
}

} // namespace Styles
