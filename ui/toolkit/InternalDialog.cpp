/*
 * Presents a message with one button per option and runs the chosen option's action, then
 * `onOptionChosen`. A click goes through the button's lambda into `choose`, which accepts one
 * answer and allows for the action deleting the dialog. `resized` builds the text layout and
 * `textArea`, which `paint` then draws from, so painting does no text layout of its own.
 */
#include "ui/toolkit/InternalDialog.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/ProductConstants.h"

namespace Dialog
{

InternalDialog::InternalDialog (const std::string& text, const std::vector<SelectOption>& options)
    : message (text)
{
    for (const auto& option : options)
    {
        auto* button = buttons.add (std::make_unique<juce::TextButton> (juce::String (option.text)));
        button->setButtonText (juce::String (option.text));
        button->setToggleable (true);
        if (option.triggeredByEscape)
            button->addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
        button->onClick = [this, action = option.action] {
            // Copied: an action may delete the dialog, and this lambda with its button.
            const auto actionToRun = action;
            choose (actionToRun);
        };
        addAndMakeVisible (*button);
    }
}

InternalDialog::~InternalDialog()
{
    buttons.clear();
}

void InternalDialog::choose (const std::function<void()>& action)
{
    // One answer per dialog: a second click before the dialog has gone does nothing.
    if (chosen)
        return;
    // Set before the action runs, so an action that runs a nested message loop or clicks another
    // button cannot cause a second answer.
    chosen = true;

    // The action may delete this dialog. The safe pointer then turns null, and the test below
    // avoids touching `onOptionChosen` in a destroyed object. An empty action is skipped, but
    // `onOptionChosen` still runs.
    const SafePointer<InternalDialog> self (this);
    if (action)
        Audio::guarded ("a dialog option", action);
    if (self != nullptr && onOptionChosen)
        onOptionChosen();
}

juce::Font InternalDialog::getMessageFont()
{
    return juce::Font (30.0f);
}

// Runs again whenever the parent chain changes, since the inherited look-and-feel can change with
// it. The colours are read from the look-and-feel and not from the buttons, so repeated calls do
// not swap them back.
void InternalDialog::parentHierarchyChanged()
{
    // The dialog's buttons show the look-and-feel's "on" colours when off, and the other way round.
    auto& laf = getLookAndFeel();
    // `findColour` on a look-and-feel asserts for an id that was never set, so such ids give black
    // without asking it.
    auto colour = [&laf] (int id) { return laf.isColourSpecified (id) ? laf.findColour (id) : juce::Colours::black; };
    const auto button = colour (juce::TextButton::buttonColourId);
    const auto buttonOn = colour (juce::TextButton::buttonOnColourId);
    const auto textOff = colour (juce::TextButton::textColourOffId);
    const auto textOn = colour (juce::TextButton::textColourOnId);

    for (auto* b : buttons)
    {
        b->setColour (juce::TextButton::buttonOnColourId, button);
        b->setColour (juce::TextButton::buttonColourId, buttonOn);
        b->setColour (juce::TextButton::textColourOnId, textOff);
        b->setColour (juce::TextButton::textColourOffId, textOn);
    }
}

void InternalDialog::resized()
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
    text.append (juce::String (message), getMessageFont(), Palette::dialogText);
    layout.createLayout (text, (float) (getWidth() - 40));

    const auto lines = layout.getNumLines();
    const auto h = layout.getHeight();
    // Adds two average line heights of space to the text: two lines with a total height of 72 give
    // 72 + 2 * 72 / 2 = 144. The test for no lines avoids a division by zero with an empty
    // message.
    int textHeight = lines > 0 ? juce::roundToInt (h + 2.0f * h / (float) lines) : 0;
    textHeight = std::max (textHeight, 0);

    const int innerWidth = getWidth() > 20 ? getWidth() - 20 : 0;
    textArea = { 10, 32, innerWidth, textHeight };

    const int rest = getHeight() - textHeight;
    // Keeps 10 px free below the buttons, which start at textHeight + 42. A rest of 116 gives the
    // full 30, a rest of 60 gives 8, and 52 or less gives 0.
    const int buttonHeight = rest - 32 > 20 ? std::min (30, rest - 52) : 0;

    const int n = buttons.size();
    if (n == 0)
        return;
    // The row takes 60% of the width and ends at the right margin. At width 400 with two buttons,
    // the row is 240 and each button (240 - 10) / 2 = 115, placed at x = 150 and x = 275, ending
    // at 390.
    const int rowWidth = std::min (innerWidth, juce::roundToInt (0.6 * getWidth()));
    const int nominal = (rowWidth - 10 * (n - 1)) / n;

    int x = 10 + innerWidth - rowWidth;
    // Counts down the unused row width so that gaps and buttons cannot run past its end. Pixels
    // lost in the integer division stay free on the right.
    int remaining = rowWidth;
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            const int gap = std::min (10, remaining);
            x += gap;
            remaining -= gap;
        }
        const int w = std::min (nominal, remaining);
        buttons[i]->setBounds (x, textHeight + 42, w, buttonHeight);
        x += w;
        remaining -= w;
    }
}

void InternalDialog::paint (juce::Graphics& g)
{
    g.setColour (Palette::dialogBackground);
    g.fillRect (0, 0, getWidth(), 32);

    const juce::Rectangle<float> own (0.0f, 0.0f, layout.getWidth(), layout.getHeight());
    layout.draw (g, juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (own, textArea.toFloat()));

    if (getWidth() > 20)
    {
        g.setColour (Palette::dialogBackground);
        g.fillRect (10, textArea.getBottom(), getWidth() - 20, 1);
    }
}

} // namespace Dialog
