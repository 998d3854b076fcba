#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** A `juce::Timer` that calls a stored function on every tick, on the message thread. Start it
    with a period in milliseconds (at least 1); its destructor stops it before the function goes.
    An empty function makes a tick throw `std::bad_function_call`: callers install one. */
class NestedTimer : public juce::Timer
{
public:
    explicit NestedTimer (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~NestedTimer() override { stopTimer(); }

    void timerCallback() override { callback(); }

private:
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (NestedTimer)
};
