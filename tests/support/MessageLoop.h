#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace orvala::test
{

/** The test programs of the JUCE layers start JUCE in main(); this makes the calling thread
    the message thread (call it from the test's own thread only). */
void ensureJuceStarted();

/** How long a test waits for something that is bound to happen: a timer's tick, an asynchronous
    call, a thread's delivery, an X event. Long enough for a sanitizer build on a machine that is
    busy with other builds and tests; a wait ends as soon as its condition holds, so the figure
    costs time only when the test fails. */
constexpr int conditionTimeoutMs = 30000;

/** Runs the message loop of the calling (message) thread for the given time. Waits for nothing
    in particular: use it where a test shows that something does NOT happen (see also pumpWhile),
    never as the time something takes. */
void pumpMessages (int milliseconds);

/** Runs the message loop until every message posted before the call has been delivered (JUCE
    delivers them in order): an asynchronous update triggered so far, such as a value-tree
    property listener's delivery, has then run. Returns false when that takes conditionTimeoutMs. */
bool drainMessages();

/** Runs the message loop until `condition` holds or `timeoutMs` passes; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = conditionTimeoutMs);

/** Runs the message loop for `milliseconds` while `condition` holds: true when it held all that
    time, false as soon as it does not. A test that something does not happen. */
bool pumpWhile (const std::function<bool()>& condition, int milliseconds);

} // namespace orvala::test
