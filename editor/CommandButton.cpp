/*
 * Makes a button that takes its action, enabled state and tick from the command manager, and its
 * text and tooltip from the caller.
 */
#include "editor/CommandButton.h"

std::unique_ptr<juce::TextButton> createCommandButton (const juce::String& text, const juce::String& tooltip,
                                                       juce::ApplicationCommandManager& commands, juce::CommandID command)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setCommandToTrigger (&commands, command, false);
    button->setTooltip (tooltip);
    return button;
}
