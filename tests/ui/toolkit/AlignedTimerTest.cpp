/*
 * Checks that timers of one period share their ticks, and that callbacks may stop or delete timers
 * during a tick. The callbacks record times or counts while the test pumps the message loop,
 * without which no timer fires.
 */
#include "ui/toolkit/AlignedTimer.h"

#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tulmar::AlignedTimer;

TEST (AlignedTimer, TimersOfOnePeriodTickInOneCallback)
{
    orvala::test::ensureJuceStarted();
    std::vector<double> a, b;
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    AlignedTimer first ([&] { a.push_back (now()); });
    AlignedTimer second ([&] { b.push_back (now()); });

    // Started 15 ms apart, they still tick together.
    first.startTimer (40);
    orvala::test::pumpMessages (15);
    second.startTimer (40);
    EXPECT_EQ (second.getTimerInterval(), 40);
    orvala::test::pumpUntil ([&] { return b.size() >= 3; });

    ASSERT_GE (b.size(), 3u);
    for (std::size_t i = 0; i < b.size(); ++i)
    {
        // The lists are matched from their ends, because the first timer may have ticked before
        // the second joined. With 5 entries in a and 3 in b, b[0] is compared with a[2].
        const auto sameTick = a.end() - (std::ptrdiff_t) (b.size() - i);
        EXPECT_LT (std::abs (*sameTick - b[i]), 2.0) << "tick " << i;
    }

    // Starting again with the running period keeps the phase; stopping ends the calls.
    first.startTimer (40);
    second.stopTimer();
    EXPECT_FALSE (second.isTimerRunning());
    EXPECT_EQ (second.getTimerInterval(), 0);
    const auto calls = b.size();
    orvala::test::pumpMessages (100);
    EXPECT_EQ (b.size(), calls);
}

TEST (AlignedTimer, ACallbackMayStopOrDeleteTimersOfItsOwnTick)
{
    orvala::test::ensureJuceStarted();
    int secondCalls = 0, selfCalls = 0, firstCalls = 0;
    std::unique_ptr<AlignedTimer> self;
    AlignedTimer second ([&] { ++secondCalls; });
    AlignedTimer first ([&] {
        ++firstCalls;
        second.stopTimer(); // joined later: not called in this tick any more
    });
    self = std::make_unique<AlignedTimer> ([&] {
        ++selfCalls;
        // Deletes the timer whose callback is running, so nothing may follow that still needs it.
        self.reset();
    });

    // The starting order matters: first must get its turn before second to stop it in the very
    // first tick.
    first.startTimer (10);
    second.startTimer (10);
    self->startTimer (10);
    orvala::test::pumpUntil ([&] { return firstCalls >= 3; });

    EXPECT_EQ (secondCalls, 0);
    EXPECT_EQ (selfCalls, 1);
    EXPECT_EQ (self, nullptr);
}
