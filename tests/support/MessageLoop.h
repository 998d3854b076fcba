#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace orvala::test
{

/** The test programs of the JUCE layers start JUCE in main(); this makes the calling thread
    the message thread (call it from the test's own thread only). */
void ensureJuceStarted();

/** Runs the message loop of the calling (message) thread for the given time. */
void pumpMessages (int milliseconds);

/** Runs the message loop until `condition` holds or `timeoutMs` passes; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop until every message posted before the call has been handled (messages
    are handled in the order they were posted); returns false when that took over `timeoutMs`. */
bool pumpQueuedMessages (int timeoutMs = 30000);

} // namespace orvala::test
