#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The mouse-recently-moved state of a view: on at the first mouse move after a quiet period,
    off `timeoutMs` later even while the mouse keeps moving; each change calls the callback. It
    hears the mouse moves over one component and everything inside it, the top-level component of
    its view (the editor's window), as that component's mouse listener: a global mouse listener of
    `juce::Desktop` would have JUCE ask the window system for the pointer position a hundred times
    a second for as long as it lives. Callbacks run on the message thread; an exception from one is
    reported. */
class MouseMovementListener : public juce::MouseListener,
                              private juce::Timer
{
public:
    MouseMovementListener (int timeoutMs, std::function<void()> callback);
    ~MouseMovementListener() override;

    /** Hears the moves over `component` and its nested children from now on, and no longer those
        over the component heard before; null hears none. Message thread (or under the
        message-manager lock). */
    void listenTo (juce::Component* component);

    /** True while the state is on. */
    bool isOn() const { return isTimerRunning(); }

    void mouseMove (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void notify();

    int timeoutMs;
    std::function<void()> callback;
    juce::Component::SafePointer<juce::Component> watched;

    JUCE_DECLARE_NON_COPYABLE (MouseMovementListener)
};
