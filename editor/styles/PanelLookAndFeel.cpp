/*
 * Supplies the flat panel look in two ways: a look-and-feel whose constructor fills in default
 * colours that its drawing methods and JUCE's look up later, and applyTo functions that set
 * colours on a single combo box or label. Colours set on a component win over those of the
 * look-and-feel, so the applyTo results hold under another look-and-feel too. It also creates the
 * browse button of a file chooser and lays out the chooser's two parts.
 */
#include "editor/styles/PanelLookAndFeel.h"

#include "ui/toolkit/ProductConstants.h"

namespace Styles::Panel
{

namespace
{
// References and not copies: the palette's values are read when a function runs, so the order in
// which source files initialise their globals does not matter here.
const juce::Colour& panelBackground = Palette::panelBackground;
const juce::Colour& panelForeground = Palette::panelForeground;

/** Sets the justification of a label and repaints only when it changes. */
void centreText (juce::Label& label)
{
    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);
}

/** A right-pointing arrow filling (0, 3) to (26, 23): a 4-unit shaft and two 2-unit arms meeting at
    the tip, corners rounded by about one unit. */
const char* const browseArrowPath =
    "M1 11H18.5L15.3 4.7Q14.8 3.7 15.8 3.2Q16.7 2.8 17.2 3.7L25.6 12.1Q26.4 13 25.6 13.9L17.2 22.3"
    "Q16.7 23.2 15.8 22.8Q14.8 22.3 15.3 21.3L18.5 15H1Q0 15 0 14V12Q0 11 1 11Z";
} // namespace

LookAndFeel::LookAndFeel()
{
    const auto darkBackground = panelBackground.darker (0.4f);
    setColour (juce::PopupMenu::backgroundColourId, panelBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, panelForeground);
    setColour (juce::PopupMenu::textColourId, panelForeground);
    setColour (juce::PopupMenu::highlightedTextColourId, panelBackground);
    setColour (juce::Label::textColourId, panelForeground);
    setColour (juce::Label::textWhenEditingColourId, panelForeground);
    setColour (juce::Label::backgroundColourId, panelBackground);
    setColour (juce::Label::backgroundWhenEditingColourId, panelForeground);
    setColour (juce::Label::outlineWhenEditingColourId, darkBackground);
    setColour (juce::TextButton::textColourOnId, panelForeground);
    setColour (juce::TextButton::textColourOffId, panelForeground);
    // The text editors follow the label colours just set.
    setColour (juce::TextEditor::backgroundColourId, findColour (juce::Label::backgroundColourId));
    // These lookups copy the present values. They must stay below the label colours, and a label
    // colour changed later does not carry over to the text editors.
    setColour (juce::TextEditor::focusedOutlineColourId, findColour (juce::Label::outlineWhenEditingColourId));
    setColour (juce::TextEditor::textColourId, findColour (juce::Label::textColourId));
    setColour (juce::TextEditor::highlightedTextColourId, findColour (juce::Label::textWhenEditingColourId));
    setColour (juce::ComboBox::backgroundColourId, panelBackground);
    setColour (juce::ComboBox::textColourId, panelForeground);
    setColour (juce::ComboBox::outlineColourId, darkBackground);
    setColour (juce::ComboBox::buttonColourId, darkBackground);
    setColour (juce::ComboBox::arrowColourId, darkBackground);
}

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int, int, int width, int, bool,
                                 int thumbStart, int thumbSize, bool, bool)
{
    // The thumb's start serves as y and its size as height, across the full width.
    g.setColour (Palette::panelControl);
    g.fillRect (0, thumbStart, width, thumbSize);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Leaves a margin of 2.1 on each side, clamped at 0 for tiny buttons. A button of 100 by 20
    // gives w = 95.8 and h = side = 15.8.
    const float w = juce::jmax (0.0f, (float) button.getWidth() - 4.2f);
    const float h = juce::jmax (0.0f, (float) button.getHeight() - 4.2f);
    const float side = juce::jmin (w, h);
    // Asks the look-and-feel itself and not the button, so a colour set on one button has no
    // effect here.
    const auto c = findColour (juce::TextButton::buttonOnColourId);

    // The box takes the full height h, so it is square as long as the button is at least as wide
    // as it is high.
    const juce::Rectangle<float> box (2.1f, 2.1f, side, h);
    g.setColour (c.withAlpha ((juce::uint8) 0x0d));
    g.fillRect (box);
    g.setColour (c.withAlpha ((juce::uint8) 0x4c));
    g.drawRect (box, 1.0f);

    if (button.getToggleState())
    {
        g.setColour (c);
        // The mark sits 3 inside the box on every side (5.1 = 2.1 + 3). In the 100 by 20 example
        // it measures 9.8 by 9.8.
        g.fillRect (juce::Rectangle<float> (5.1f, 5.1f, juce::jmax (0.0f, side - 6.0f), juce::jmax (0.0f, h - 6.0f)));
    }

    // Limiting the gap to the room beside the box keeps the text width from going negative. In the
    // example the gap is 6.32, so the text starts at x = 24.22, is 73.68 wide and uses an 11.85
    // font.
    const float gap = juce::jmin (w - side, side * 0.4f);
    g.setColour (findColour (juce::TextButton::textColourOnId));
    g.setFont (juce::Font (juce::jmin (15.0f, h * 0.75f)));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (2.1f + side + gap, 2.1f, w - side - gap, h),
                juce::Justification::centredLeft, true);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return juce::Font (16.0f);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    // JUCE's width for the text (a fixed width would cut long entries), every row 16 pixels high.
    PluginLookAndFeel::getIdealPopupMenuItemSize (text, isSeparator, 16, idealWidth, idealHeight);
    juce::ignoreUnused (standardMenuItemHeight);
    // Overwrites the height from the base call, since JUCE makes separators lower than the other
    // rows.
    idealHeight = 16;
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setFont (label.getFont());
    // isColourSpecified looks at the label alone, so the text colour this class sets in its
    // constructor does not count and such a label gets panelText.
    g.setColour (label.isColourSpecified (juce::Label::textColourId) ? label.findColour (juce::Label::textColourId)
                                                                     : Palette::panelText);
    g.drawText (label.getText(), label.getLocalBounds(), label.getJustificationType(), true);

    // findColour, by contrast, falls back to the look-and-feel when the label has no colour of its
    // own.
    g.setColour (label.findColour (label.isBeingEdited() ? juce::Label::outlineWhenEditingColourId
                                                         : juce::Label::outlineColourId));
    g.drawRect (label.getLocalBounds());
}

juce::Button* LookAndFeel::createFilenameComponentBrowseButton (const juce::String&)
{
    // Returned as a raw pointer because JUCE's FilenameComponent takes ownership of the button.
    auto* button = new juce::DrawableButton ("FileChooser", juce::DrawableButton::ImageOnButtonBackground);
    const auto arrow = juce::Drawable::parseSVGPath (browseArrowPath);

    juce::DrawablePath normal, over, down;
    for (auto* image : { &normal, &over, &down })
        image->setPath (arrow);
    normal.setFill (Palette::buttonOn);
    over.setFill (Palette::buttonOn);
    down.setFill (Palette::buttonOn.darker (0.4f));
    // setImages copies the drawables, so the three locals may go out of scope. Normal and over
    // look alike; the arrow darkens on a press.
    button->setImages (&normal, &over, &down);
    button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    return button;
}

void LookAndFeel::layoutFilenameComponent (juce::FilenameComponent& component, juce::ComboBox* fileBox, juce::Button* browseButton)
{
    const int w = component.getWidth(), h = component.getHeight();
    // The smaller dimension keeps the button within the component. At 200 by 24 the box is 176
    // wide and the button starts at x = 176; if the component is narrower than high, the box
    // shrinks to width 0.
    const int side = juce::jmin (w, h);
    if (fileBox != nullptr)
    {
        if (fileBox->getJustificationType() != juce::Justification::centred)
            fileBox->setJustificationType (juce::Justification::centred);
        fileBox->setBounds (0, 0, w - side, h);
    }
    if (browseButton != nullptr)
        browseButton->setBounds (w - side, 0, side, h);
}

namespace Components
{
// ComboBox names a namespace here, so JUCE's class needs its juce:: prefix. The qualified
// definition must match the header's declaration, or it does not compile.
juce::ComboBox& ComboBox::applyTo (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, panelBackground);
    box.setColour (juce::ComboBox::textColourId, panelForeground);
    box.setColour (juce::ComboBox::outlineColourId, panelForeground);
    box.setColour (juce::ComboBox::focusedOutlineColourId, panelForeground.brighter (0.4f));
    box.setColour (juce::ComboBox::buttonColourId, panelBackground.darker (0.4f));
    box.setColour (juce::ComboBox::arrowColourId, panelForeground);
    if (box.getJustificationType() != juce::Justification::centred)
        box.setJustificationType (juce::Justification::centred);
    return box;
}

juce::Label& Label::applyTo (juce::Label& label)
{
    // Sets the outline that drawLabel uses outside editing, in the same colour as the editing
    // outline below, so the frame does not change when editing starts. textColourId is left alone,
    // so drawLabel still falls back to panelText.
    label.setColour (juce::Label::outlineColourId, panelForeground);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label.setColour (juce::Label::backgroundWhenEditingColourId, panelForeground);
    label.setColour (juce::Label::outlineWhenEditingColourId, panelForeground);
    centreText (label);
    return label;
}
} // namespace Components

} // namespace Styles::Panel
