#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Styles::Panel
{

/** The close icon of a panel header: an "X" of two 2-pixel strokes, from (3, 3) to (s - 3, s - 3)
    and from (3, s - 3) to (s - 3, 2); over or down adds the 1-pixel outline of the square (0, 0, s, s).
    White when over, else the close-button colour, darkened by 0.4 when down. */
std::unique_ptr<juce::DrawablePath> createCloseButtonDrawable (bool over, bool down, float size);

} // namespace Styles::Panel
