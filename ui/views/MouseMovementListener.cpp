/*
 * Turns a stream of mouse moves into paired callbacks, using the timer itself as the on/off state:
 * starting it means on, its first tick means off.
 */
#include "ui/views/MouseMovementListener.h"

#include "engine/base/FailureReport.h"

MouseMovementListener::MouseMovementListener (int timeout, std::function<void()> cb)
    : timeoutMs (timeout), callback (std::move (cb))
{
}

MouseMovementListener::~MouseMovementListener()
{
    // Removing the listener needs the message thread or its lock, and the destructor may run
    // elsewhere.
    const juce::MessageManagerLock mml;
    listenTo (nullptr);
    stopTimer();
}

void MouseMovementListener::listenTo (juce::Component* component)
{
    if (component == watched.getComponent())
        return;

    if (auto* previous = watched.getComponent())
        previous->removeMouseListener (this);

    watched = component;

    if (component != nullptr)
        component->addMouseListener (this, true);
}

void MouseMovementListener::mouseMove (const juce::MouseEvent&)
{
    if (isTimerRunning())
        return;
    // Starting the timer before notifying makes isOn() already true inside the callback.
    startTimer (juce::jmax (1, timeoutMs));
    notify();
}

void MouseMovementListener::timerCallback()
{
    stopTimer();
    notify();
}

void MouseMovementListener::notify()
{
    if (callback)
        Audio::guardedOnce ("mouse movement", callback);
}
