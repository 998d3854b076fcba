#pragma once

#include <functional>

namespace tulmar
{

/** A message-thread timer that calls a function, ticking in step with every other aligned timer
    of the same period: one `juce::Timer` per period runs all of them in a single callback.
    Timers of their own each keep the phase of the moment they were started, so that the work of
    one tick (polls, repaints) would wake the message thread and reach the window many times
    over; in step, it comes once.

    Starting joins the tick of that period, so the first call comes within one period (at the
    period's next tick) rather than exactly one period later; starting again with the running
    period changes nothing. A callback may start, stop or delete any aligned timer, its own
    included; one stopped during a tick is not called any more in that tick.

    Message thread only. */
class AlignedTimer
{
public:
    explicit AlignedTimer (std::function<void()> callback);
    ~AlignedTimer();

    /** Runs the callback every `periodMs` milliseconds (at least 1). */
    void startTimer (int periodMs);
    void stopTimer();

    bool isTimerRunning() const noexcept { return periodMs > 0; }
    /** The period in milliseconds, 0 while stopped. */
    int getTimerInterval() const noexcept { return periodMs; }

    /** Runs the callback (the shared tick calls it). */
    void tick();

private:
    std::function<void()> callback;
    int periodMs = 0;

    AlignedTimer (const AlignedTimer&) = delete;
    AlignedTimer& operator= (const AlignedTimer&) = delete;
};

} // namespace tulmar
