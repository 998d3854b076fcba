#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tulmar::PanelPalette
{

/** The fixed colours that dialogs, panels and their menu bars paint with. */
inline const juce::Colour background { 0xff1b2028 };
/** Header strips, separator lines, the menu bar and the progress background. */
inline const juce::Colour strip { 0xff171b21 };
/** Titles, messages, headlines, icons and separators between pages. */
inline const juce::Colour text { 0xff8f95a3 };

} // namespace tulmar::PanelPalette
