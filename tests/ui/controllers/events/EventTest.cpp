/*
 * Checks how Event passes a notice to its subscriptions and when it drops them. A subscription
 * joins a callback with EventHook guards and ends as soon as one of them dies; without guards it
 * stays. Callbacks run in the order they were subscribed, and expired entries are gone after the
 * next notice.
 */
#include "ui/controllers/events/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Events::Event;
using Events::EventHook;

TEST (Event, CallsLiveSubscriptionsInOrderAndDropsThoseWhoseHookDied)
{
    Event<int> event;
    std::vector<std::string> calls;
    auto first = std::make_unique<EventHook> ("first");
    EventHook second ("second");

    event.subscribe ([&] (int v) { calls.push_back ("a" + std::to_string (v)); }, *first);
    event.subscribe ([&] (int v) { calls.push_back ("b" + std::to_string (v)); }, second);
    event.subscribe ([&] (int v) { calls.push_back ("c" + std::to_string (v)); }, *first);
    event.subscribe (Event<int>::Subscription ([&] (int v) { calls.push_back ("unguarded" + std::to_string (v)); }));

    event.notify (1);
    EXPECT_EQ (calls, (std::vector<std::string> { "a1", "b1", "c1", "unguarded1" }));

    // Ends "a" and "c" together, as both hang on this hook, which leaves two of the four
    // subscriptions.
    first.reset();
    calls.clear();
    event.notify (2);
    EXPECT_EQ (calls, (std::vector<std::string> { "b2", "unguarded2" }));
    EXPECT_EQ (event.getNumSubscriptions(), 2u);
}

TEST (Event, SubscriptionExpiresWhenAnyOfItsGuardsDies)
{
    Event<> event;
    EventHook a;
    auto b = std::make_unique<EventHook>();
    Event<>::Subscription subscription;
    int calls = 0;
    subscription.callback = [&] { ++calls; };
    subscription.addHook (a);
    subscription.addHook (*b);
    event.subscribe (subscription);

    event.notify();
    b.reset();
    event.notify();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (event.getNumSubscriptions(), 0u);
}

TEST (Event, CallbackThatKillsALaterHookStopsItsCallInTheSameNotice)
{
    Event<> event;
    auto victim = std::make_unique<EventHook>();
    EventHook killerHook;
    bool victimCalled = false;

    // Subscribed first, so it runs first. The victim's hook has to be tested right before its own
    // call, as a test at the start of the notice would still find it alive.
    event.subscribe ([&] { victim.reset(); }, killerHook);
    event.subscribe ([&] { victimCalled = true; }, *victim);
    event.notify();
    EXPECT_FALSE (victimCalled);
}

TEST (Event, NotifyCatchingReportsAFailingCallbackAndGoesOn)
{
    Event<> event;
    EventHook hook;
    int laterCalls = 0;
    event.subscribe ([] { throw std::runtime_error ("subscriber failed"); }, hook);
    event.subscribe ({}, hook); // an empty callback
    event.subscribe ([&] { ++laterCalls; }, hook);

    int errors = 0;
    event.notifyCatching ([&] (std::exception_ptr) { ++errors; });
    // The throwing callback and the empty one count as one error apiece.
    EXPECT_EQ (errors, 2);
    EXPECT_EQ (laterCalls, 1);

    EXPECT_THROW (event.notify(), std::runtime_error);
}

TEST (Event, SubscriptionsAddedDuringANoticeRunFromTheNextOne)
{
    Event<> event;
    EventHook hook;
    int lateCalls = 0;
    event.subscribe ([&] { event.subscribe ([&] { ++lateCalls; }, hook); }, hook);
    event.notify();
    EXPECT_EQ (lateCalls, 0);
    // This notice adds a second late callback but runs just the one from the first notice, so the
    // count is 1 and not 2.
    event.notify();
    EXPECT_EQ (lateCalls, 1);
}
