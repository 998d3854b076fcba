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

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool pumpQueuedMessages (int timeoutMs)
{
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return pumpUntil ([reached] { return *reached; }, timeoutMs);
}

} // namespace orvala::test
