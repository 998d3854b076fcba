#include "ui/toolkit/AlignedTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace tulmar
{
namespace
{
/** The one timer of a period, ticking its members in the order they joined. */
class SharedTick final : private juce::Timer
{
public:
    static void add (int periodMs, AlignedTimer& member) { forPeriod (periodMs).members.push_back (&member); }

    static void remove (int periodMs, AlignedTimer& member)
    {
        auto& tick = forPeriod (periodMs);
        tick.members.erase (std::remove (tick.members.begin(), tick.members.end(), &member), tick.members.end());
        std::replace (tick.running.begin(), tick.running.end(), &member, static_cast<AlignedTimer*> (nullptr));
        if (tick.members.empty())
            tick.stopTimer();
    }

private:
    static SharedTick& forPeriod (int periodMs)
    {
        // Kept for the life of the process (a handful of periods): a tick is never deleted while
        // it may be running its own callback.
        static std::map<int, std::unique_ptr<SharedTick>> ticks;
        auto& tick = ticks[periodMs];
        if (tick == nullptr)
            tick.reset (new SharedTick());
        if (! tick->isTimerRunning())
            tick->startTimer (periodMs);
        return *tick;
    }

    void timerCallback() override
    {
        running = members; // keeps its capacity from tick to tick

        // Read afresh each time: a member that leaves during the tick is replaced by null.
        for (std::size_t i = 0; i < running.size(); ++i)
            if (auto* member = running[i])
                member->tick();
    }

    std::vector<AlignedTimer*> members;
    std::vector<AlignedTimer*> running; ///< the members of the tick under way
};
} // namespace

AlignedTimer::AlignedTimer (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}

AlignedTimer::~AlignedTimer()
{
    stopTimer();
}

void AlignedTimer::startTimer (int newPeriodMs)
{
    newPeriodMs = std::max (1, newPeriodMs);
    if (newPeriodMs == periodMs)
        return;

    stopTimer();
    periodMs = newPeriodMs;
    SharedTick::add (periodMs, *this);
}

void AlignedTimer::stopTimer()
{
    if (periodMs <= 0)
        return;

    SharedTick::remove (periodMs, *this);
    periodMs = 0;
}

void AlignedTimer::tick()
{
    if (callback)
        callback();
}

} // namespace tulmar
