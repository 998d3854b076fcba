/*
 * Pins down how the listener turns a rate into a timer period, when its callbacks run and what
 * counts as a change. Two of the tests let the timer itself fire by pumping messages or read its
 * period; the others call poll() directly, which keeps the number of calls exact because no timer
 * callback arrives while the message loop stands still. Parameters are declared before the
 * listener that watches them, so they outlive it.
 */
#include "ui/controllers/RealtimeParameterChangeListener.h"

#include "engine/base/Time.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
RealtimeParameter<float> floatParameter (float initial)
{
    return { RealtimeParameterIdentifier (juce::String ("Integrated Loudness;IL")), initial };
}
} // namespace

TEST (RealtimeParameterChangeListener, RatesBecomeTimerPeriods)
{
    using Listener = RealtimeParameterChangeListener<float>;
    struct Case
    {
        unsigned rate;
        int periodMs;
    };
    // Periods are whole milliseconds: 1000 / 30 gives 33, and 1000 / 5000 gives 0.
    for (const auto& c : { Case { 30, 33 }, Case { 50, 20 }, Case { 1000, 1 }, Case { 5000, 0 }, Case { 1, 1000 },
                           Case { 0, 33 } }) // not known yet: polled at 30 Hz
        EXPECT_EQ (Listener::periodForRate (c.rate), c.periodMs) << c.rate;

    orvala::test::ensureJuceStarted();
    auto p = floatParameter (1.0f);
    Listener listener;
    // The period for 5000 comes out as 0, yet the timer has to run: it reports 1 ms before and
    // after the first poll.
    listener.listenTo (p, [] {}, false, 5000);
    EXPECT_EQ (listener.getTimerPeriodMs(), 1);
    listener.poll();
    EXPECT_EQ (listener.getTimerPeriodMs(), 1);
}

TEST (RealtimeParameterChangeListener, FiresOnceAtTheNextTickThenAtItsPeriod)
{
    orvala::test::ensureJuceStarted();
    auto p = floatParameter (-23.0f);
    int calls = 0;
    // With the third argument true the callback runs at the first tick although the value has not
    // changed. That tick comes after 1 ms, and then the timer goes over to the 33 ms of rate 30.
    RealtimeParameterChangeListener<float> listener (p, [&] { ++calls; }, true, 30);
    EXPECT_EQ (listener.getTimerPeriodMs(), 1);

    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return calls == 1; }));
    EXPECT_EQ (listener.getTimerPeriodMs(), 33);
    // Long enough for about three periods of 33 ms.
    orvala::test::pumpMessages (120);
    EXPECT_EQ (calls, 1); // unchanged: no more calls

    p.value = -22.0f;
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return calls == 2; }));
}

TEST (RealtimeParameterChangeListener, AFireOnceRegistrationFollowedByAPlainOneRunsAtTheNormalPeriod)
{
    orvala::test::ensureJuceStarted();
    auto a = floatParameter (1.0f), b = floatParameter (2.0f);
    RealtimeParameterChangeListener<float> listener;
    listener.listenTo (a, [] {}, true, 30);
    // The later registration sets the period, 1000 / 50 = 20, at once; the first call still due
    // for the other parameter does not hold the timer at 1 ms.
    listener.listenTo (b, [] {}, false, 50);
    EXPECT_EQ (listener.getTimerPeriodMs(), 20);
    EXPECT_EQ (listener.getNormalPeriodMs(), 20);
}

TEST (RealtimeParameterChangeListener, ChangeTestsPerValueType)
{
    orvala::test::ensureJuceStarted();
    {
        auto p = floatParameter (std::numeric_limits<float>::quiet_NaN());
        int calls = 0;
        RealtimeParameterChangeListener<float> listener (p, [&] { ++calls; }, false, 30);
        for (int i = 0; i < 3; ++i)
            listener.poll();
        EXPECT_EQ (calls, 3); // NaN never equals itself
    }
    {
        RealtimeParameter<Audio::Time> p ({}, Audio::Time (4800, 48000.0));
        int calls = 0;
        RealtimeParameterChangeListener<Audio::Time> listener (p, [&] { ++calls; }, false, 30);
        listener.poll();
        EXPECT_EQ (calls, 0);
        // Still 4800 samples, but 4800 / 48000 is 0.1 s and 4800 / 44100 about 0.109 s, so the
        // comparison has to include the rate.
        p.value = Audio::Time (4800, 44100.0); // same position, other rate
        listener.poll();
        EXPECT_EQ (calls, 1);
    }
    {
        RealtimeParameter<bool> p ({}, false);
        int calls = 0;
        RealtimeParameterChangeListener<bool> listener (p, [&] { ++calls; }, false, 30);
        p.value = true;
        listener.poll();
        // The first poll has taken over the new value, so this one finds no difference.
        listener.poll();
        EXPECT_EQ (calls, 1);
    }
}

TEST (RealtimeParameterChangeListener, TheFirstRegistrationOfAParameterWins)
{
    orvala::test::ensureJuceStarted();
    auto p = floatParameter (0.0f);
    int first = 0, second = 0;
    RealtimeParameterChangeListener<float> listener;
    listener.listenTo (p, [&] { ++first; }, true, 30);
    // Registering the same parameter again neither replaces the first callback nor adds a second
    // one.
    listener.listenTo (p, [&] { ++second; }, true, 30);
    listener.poll();
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
}

TEST (RealtimeParameterChangeListener, FailingOrDeletingCallbacksNeverEscapeThePoll)
{
    orvala::test::ensureJuceStarted();
    auto a = floatParameter (0.0f), b = floatParameter (0.0f), c = floatParameter (0.0f);
    int calls = 0;
    {
        RealtimeParameterChangeListener<float> listener;
        // What is thrown is a character pointer, not a std::exception, so a handler for that class
        // alone would let it out. The callback registered next must still be reached.
        listener.listenTo (a, [] { throw "cant find value for identifier"; }, true, 30);
        listener.listenTo (b, [&] { ++calls; }, true, 30);
        listener.listenTo (c, RealtimeParameterChangeListener<float>::Callback(), true, 30); // empty
        EXPECT_NO_THROW (listener.poll());
        EXPECT_EQ (calls, 1);
    }

    // A callback that deletes its own listener ends the poll.
    auto listener = std::make_unique<RealtimeParameterChangeListener<float>>();
    // The reset destroys the listener while its poll() is still on the stack, so poll() must not
    // touch a member after this callback returns.
    listener->listenTo (a, [&] { listener.reset(); }, true, 30);
    listener->listenTo (b, [&] { ++calls; }, true, 30);
    listener->poll();
    EXPECT_EQ (listener, nullptr);
}
