#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The mouse-recently-moved state of a view: on at the first mouse move after a quiet period,
    off `timeoutMs` later even while the mouse keeps moving; each change calls the callback. It
    hears every mouse move of the process as a global mouse listener of `juce::Desktop`, from its
    registration (under the message-manager lock, so any thread may build its owner) until its
    destruction. Callbacks run on the message thread; an exception from one is reported. */
class MouseMovementListener : public juce::MouseListener,
                              private juce::Timer
{
public:
    MouseMovementListener (int timeoutMs, std::function<void()> callback);
    ~MouseMovementListener() override;

    /** True while the state is on. */
    bool isOn() const { return isTimerRunning(); }

    void mouseMove (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void notify();

    int timeoutMs;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (MouseMovementListener)
};
