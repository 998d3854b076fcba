#include "ui/views/MouseMovementListener.h"

#include "engine/base/FailureReport.h"

MouseMovementListener::MouseMovementListener (int timeout, std::function<void()> cb)
    : timeoutMs (timeout), callback (std::move (cb))
{
    const juce::MessageManagerLock mml;
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

MouseMovementListener::~MouseMovementListener()
{
    const juce::MessageManagerLock mml;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();
}

void MouseMovementListener::mouseMove (const juce::MouseEvent&)
{
    if (isTimerRunning())
        return;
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
