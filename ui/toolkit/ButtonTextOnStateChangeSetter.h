#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the text of a command button in line with its command's ticked state: at every command
    state announcement of the manager, the button shows one text while the command is ticked and
    another while it is not. Owned by the button (attach); the command manager must outlive it.
    Message thread.

    @code
        button.setCommandToTrigger (&commands, startStopCommandID, true);
        ButtonTextOnStateChangeSetter::attach (button, "Stop", "Start", commands);
    @endcode */
class ButtonTextOnStateChangeSetter : private juce::ApplicationCommandManagerListener
{
public:
    ButtonTextOnStateChangeSetter (juce::Button& button, const juce::String& textWhileTicked,
                                   const juce::String& textWhileNotTicked, juce::ApplicationCommandManager* manager);
    ~ButtonTextOnStateChangeSetter() override;

    /** Creates a setter owned by `button`. */
    static ButtonTextOnStateChangeSetter* attach (juce::Button& button, const juce::String& textWhileTicked,
                                                  const juce::String& textWhileNotTicked,
                                                  juce::ApplicationCommandManager& manager);

private:
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    void applicationCommandListChanged() override;

    juce::WeakReference<juce::Component> button;
    const juce::String textWhileTicked, textWhileNotTicked;
    juce::ApplicationCommandManager* manager;
};
