#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button that triggers `command` of `commands`, with `tooltip` instead of the tooltip the
    command would generate. Its toggle state follows the command's ticked flag. Message thread. */
std::unique_ptr<juce::TextButton> createCommandButton (const juce::String& text, const juce::String& tooltip,
                                                       juce::ApplicationCommandManager& commands, juce::CommandID command);
