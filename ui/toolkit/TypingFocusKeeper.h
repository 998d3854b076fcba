#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulmar
{

/** Keeps the keys on a text field that is being typed into, inside a host's window too, until
    another control of the process takes the keyboard.

    Two things keep keys from a field in a plug-in's window that JUCE does not see to:
    - When its window gets the window system's focus back, JUCE gives the keyboard straight to the
      component that had it when the window last lost the focus, whatever took the keyboard in
      between, and without telling that one. On each click the window manager focuses the host's
      top-level window, the editor's window takes the focus back for the control clicked and then
      for a field opened by a double-click, and the late news of that hands the keyboard to the
      control clicked first: the field still shows its selected number, but its keys go elsewhere.
      The keeper hands the keyboard back to the field.
    - A host that keeps the keyboard to itself while it passes the keys on to the plug-in's window
      (Ardour's "grab keyboard") takes the window system's focus back as soon as the field takes
      it: then no component has the keyboard, and JUCE gives the keys to the window's outermost
      component. The keeper passes the keys that reach the window to the field.
    So a field's owner that hears of a lost focus closes the field only when another control has
    the keyboard (`anotherControlHasTheKeyboard`), not while it is with another window.

    Message thread. Owned by the field and deleted with it; attach it when the field is showing.

    @code
        addAndMakeVisible (field);
        field.grabKeyboardFocus();
        tulmar::TypingFocusKeeper::attachTo (field);
        field.onFocusLost = [this] { if (tulmar::TypingFocusKeeper::anotherControlHasTheKeyboard (field)) close(); };
    @endcode */
class TypingFocusKeeper : private juce::FocusChangeListener, private juce::TextEditor::Listener, private juce::KeyListener
{
public:
    /** Keeps the keys on `field` from now on; the field owns the keeper. */
    static void attachTo (juce::TextEditor& field);

    /** Whether a component other than `field` (and its parts) has the keyboard now. False while
        no component of this process has it (the window system's focus is with another window, an
        application's or the host's own) and once the field has it back. */
    static bool anotherControlHasTheKeyboard (const juce::TextEditor& field);

    ~TypingFocusKeeper() override;

private:
    explicit TypingFocusKeeper (juce::TextEditor& field);

    void globalFocusChanged (juce::Component* focused) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;
    /** Whether the field is to have the keys but has not got the keyboard. */
    bool keysAreMissing() const;

    juce::TextEditor& field;
    juce::Component::SafePointer<juce::Component> window; ///< the outermost component around the field
    bool anotherControlTookTheKeyboard = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TypingFocusKeeper)
    JUCE_DECLARE_NON_COPYABLE (TypingFocusKeeper)
};

} // namespace tulmar
