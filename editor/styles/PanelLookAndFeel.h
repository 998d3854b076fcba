#pragma once

#include "editor/styles/PluginLookAndFeel.h"
#include "ui/toolkit/CloseButtonDrawable.h"

#include <memory>

namespace Styles::Panel
{

/** The darker, flatter style of the setup and export panels and of the dialog frames: panel
    colours for menus, labels, text buttons, text editors and combo boxes, slim scroll bars, check
    boxes for toggle buttons, labels that keep their text while edited, 16-pixel menu rows and a
    right-arrow browse button for file choosers. Message thread; components using it must not
    outlive it. */
class LookAndFeel : public PluginLookAndFeel
{
public:
    LookAndFeel();

    bool areScrollbarButtonsVisible() override { return false; }
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) override {}
    /** The thumb alone, as a vertical bar from the thumb start, in the panel control colour. */
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool over, bool down) override;
    juce::ImageEffectFilter* getScrollbarEffect() override { return nullptr; }
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return getDefaultScrollbarWidth(); }
    int getDefaultScrollbarWidth() override { return 7; }
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 7; }

    /** A check box (square of the button height less 4.2) with the text beside it. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** 16 pixels, default typeface (Lato Regular). */
    juce::Font getPopupMenuFont() override;
    /** Every row, separators included, is 16 pixels high; the width stays as JUCE gives it. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    /** The label's text in its own text colour, or the panel text colour when none is set on it;
        no background; the text stays visible while editing. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Button* createFilenameComponentBrowseButton (const juce::String& text) override;
    /** The browse button is a square at the right end, the file box fills the rest. */
    void layoutFilenameComponent (juce::FilenameComponent&, juce::ComboBox* fileBox, juce::Button* browseButton) override;
};

namespace Components
{
namespace ComboBox
{
/** Restyles one combo box in the panel colours and centres its text. Returns the same box. */
juce::ComboBox& applyTo (juce::ComboBox& box);
} // namespace ComboBox

namespace Label
{
/** Restyles one label's outline and editing colours and centres its text. Returns the same label. */
juce::Label& applyTo (juce::Label& label);
} // namespace Label
} // namespace Components

} // namespace Styles::Panel
