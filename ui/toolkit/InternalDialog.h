#pragma once

#include "ui/toolkit/Dialog.h"

namespace Dialog
{

/** The content of a message dialog: the message over a separator line and a right-aligned row of
    buttons, one per option. Message thread. */
class InternalDialog : public juce::Component
{
public:
    InternalDialog (const std::string& message, const std::vector<SelectOption>& options);
    ~InternalDialog() override;

    /** Run after the first chosen option's action. */
    std::function<void()> onOptionChosen;

    juce::TextButton* getButton (int index) const { return buttons[index]; }
    int getNumButtons() const noexcept { return buttons.size(); }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    const std::string& getMessage() const noexcept { return message; }

    /** The message's font: the default typeface, 30 px. */
    static juce::Font getMessageFont();

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void choose (const std::function<void()>& action);

    juce::TextLayout layout;
    const std::string message;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Rectangle<int> textArea;
    bool chosen = false;
};

} // namespace Dialog
