#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The styles of the main view's control rows: the two image buttons (lock to host, reset), drawn
    on the product's flat button background with their glyph inset by 3 pixels, and the combo-box
    style shared by the profile selector and the history's time-window and time-mode boxes.
    Message thread. */
namespace Styles::ControlSection::Components
{

namespace ImageButton
{
/** Gives `button` a look-and-feel of its own (owned by the button, deleted after it) that draws
    the product's button background (the "on" colour while toggled on, hover tint and outline
    under the mouse) and the button's image inset by 3 pixels. Returns the same button. */
juce::ImageButton& applyTo (juce::ImageButton& button);

/** The "SyncToHost" button: two interlocked chain links, light grey, dark while pressed. */
std::unique_ptr<juce::ImageButton> createSyncToHostButton();

/** The "ResetAll" button: a diagonal cross, light grey, dark while pressed. */
std::unique_ptr<juce::ImageButton> createResetAllButton();
} // namespace ImageButton

namespace ComboBox
{
/** Dark background, panel-grey text and arrow, a brighter focus outline and a dark button; the
    outline stays the look-and-feel's. The text is centred. Returns the same box. */
juce::ComboBox& applyTo (juce::ComboBox& box);
} // namespace ComboBox

} // namespace Styles::ControlSection::Components
