#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Styles
{

/** An icon-only button: a `juce::DrawableButton` named "Icon", image-fitted with no edge indent,
    whose normal image is the path filled with `fill` (the other states have no image of their
    own). The caller owns it. Message thread. */
std::unique_ptr<juce::DrawableButton> createIconButton (const juce::Path& path, const juce::FillType& fill);

} // namespace Styles
