#include "ui/toolkit/TypingFocusKeeper.h"

#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

namespace tulmar
{

void TypingFocusKeeper::attachTo (juce::TextEditor& field)
{
    ComponentOwnedObjectDeleteHelper<TypingFocusKeeper>::attach (field, std::unique_ptr<TypingFocusKeeper> (new TypingFocusKeeper (field)));
}

bool TypingFocusKeeper::anotherControlHasTheKeyboard (const juce::TextEditor& field)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && focused != &field && ! field.isParentOf (focused);
}

TypingFocusKeeper::TypingFocusKeeper (juce::TextEditor& f) : field (f), window (f.getTopLevelComponent())
{
    field.addListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    if (window != nullptr && window != &field)
        window->addKeyListener (this);
}

TypingFocusKeeper::~TypingFocusKeeper()
{
    // Deleted while the field goes: its listener list is gone already.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (window != nullptr)
        window->removeKeyListener (this);
}

bool TypingFocusKeeper::keysAreMissing() const
{
    return ! anotherControlTookTheKeyboard && field.isShowing() && ! field.hasKeyboardFocus (true);
}

void TypingFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    // No component focused: the window lost the focus to another window, whose keys are its own
    // (or which passes them on, see keyPressed); taking the focus back would fight it.
    if (anotherControlTookTheKeyboard || focused == nullptr || focused == &field)
        return;

    // A control that takes the keyboard the usual way has told the field, whose notice of it is
    // queued already: this check runs after that notice.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<TypingFocusKeeper> (this)] {
        if (weak != nullptr && weak->keysAreMissing() && juce::Component::getCurrentlyFocusedComponent() != nullptr)
            weak->field.grabKeyboardFocus();
    });
}

void TypingFocusKeeper::textEditorFocusLost (juce::TextEditor&)
{
    if (anotherControlHasTheKeyboard (field))
        anotherControlTookTheKeyboard = true;
}

bool TypingFocusKeeper::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keysAreMissing() && field.keyPressed (key);
}

} // namespace tulmar
