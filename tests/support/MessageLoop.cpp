/*
 * Dispatches JUCE messages in short turns so that a test can wait for asynchronous work. The
 * condition loops alternate between testing, checking a deadline and dispatching for 5 ms, and
 * drainMessages() builds on pumpUntil().
 */
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvala::test
{

void ensureJuceStarted()
{
    // JuceTestMain.cpp starts JUCE on the main thread; this only checks that it did.
    jassert (juce::MessageManager::getInstanceWithoutCreating() != nullptr);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool drainMessages()
{
    // Shared ownership keeps the flag alive if the callback runs after the wait has timed out.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        // A timeout of 0 still tests the condition, but dispatches nothing.
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool pumpWhile (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (condition())
    {
        // True means the condition held at every check until the deadline; changes within a 5 ms
        // turn can go unnoticed.
        if (juce::Time::getMillisecondCounter() >= end)
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return false;
}

} // namespace orvala::test
