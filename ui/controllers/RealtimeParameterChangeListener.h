#pragma once

#include "engine/base/FailureReport.h"
#include "engine/base/RealtimeParameter.h"
#include "ui/toolkit/AlignedTimer.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

/** Polls published values of one type on a message-thread timer and calls a callback for each
    value that changed since the previous poll (floating-point fields count as changed unless they
    compare equal, so NaN fires on every tick), or whose one-off first call was asked for. Nothing
    is ever pushed from the audio side: the worker writes, this reads without a shared lock.

    A registration with `fireOnce` makes the next tick come within 1 ms; afterwards the timer runs
    at the period of the last registration's rate, 1000 / rate ms (30 Hz gives 33 ms), in step
    with every other listener of that rate (one wake-up of the message thread for all of them). A rate of 0
    (not known yet, e.g. the block rate before playback is prepared) polls at 30 Hz; register the
    parameter again with the real rate once it is known.

    Message thread only. A callback that throws is reported once and the poll goes on; a callback
    may delete the listener.

    @code
    RealtimeParameterChangeListener<float> listener;
    listener.listenTo (parameters.integratedLoudness,
                       [&view] (const RealtimeParameter<float>& p) { view.setValue (BaseNumericView::numberDisplayID, (double) p.value.load()); },
                       true, 30);
    @endcode */
template <typename T>
class RealtimeParameterChangeListener
{
public:
    using Callback = std::function<void (const RealtimeParameter<T>&)>;

    /** The rate used while the real one is not known. */
    static constexpr unsigned fallbackRateHz = 30;

    RealtimeParameterChangeListener() : timer ([this] { poll(); }) {}

    RealtimeParameterChangeListener (const RealtimeParameter<T>& parameter, Callback callback, bool fireOnce, unsigned rateHz)
        : RealtimeParameterChangeListener()
    {
        listenTo (parameter, std::move (callback), fireOnce, rateHz);
    }

    RealtimeParameterChangeListener (const RealtimeParameter<T>& parameter, std::function<void()> callback, bool fireOnce, unsigned rateHz)
        : RealtimeParameterChangeListener()
    {
        listenTo (parameter, std::move (callback), fireOnce, rateHz);
    }

    ~RealtimeParameterChangeListener()
    {
        timer.stopTimer();
        *alive = false;
    }

    /** Registers `parameter` (which must outlive the listener). The first registration of a
        parameter wins: a later one keeps the first callback and only resets the timer's period. */
    void listenTo (const RealtimeParameter<T>& parameter, Callback callback, bool fireOnce, unsigned rateHz)
    {
        entries.emplace (&parameter, Entry { std::move (callback), parameter.value.load(), fireOnce });
        normalPeriodMs = periodForRate (rateHz);
        timer.startTimer (fireOnce ? 1 : juce::jmax (1, normalPeriodMs));
    }

    /** As above, with a callback that does not need the parameter. */
    void listenTo (const RealtimeParameter<T>& parameter, std::function<void()> callback, bool fireOnce, unsigned rateHz)
    {
        listenTo (parameter, Callback ([cb = std::move (callback)] (const RealtimeParameter<T>&) { cb(); }), fireOnce, rateHz);
    }

    /** The timer period of a rate: the integer part of 1000 / rate (0 for rates above 1000, which
        run at 1 ms); the fallback rate's period for 0. */
    static int periodForRate (unsigned rateHz)
    {
        return (int) (1000.0f / (float) (rateHz > 0 ? rateHz : fallbackRateHz));
    }

    int getNormalPeriodMs() const noexcept { return normalPeriodMs; }
    /** The current timer period; 0 before the first registration. */
    int getTimerPeriodMs() const { return timer.isTimerRunning() ? timer.getTimerInterval() : 0; }

    /** One tick: calls back for every changed or fire-once parameter, in address order. */
    void poll()
    {
        const auto stillAlive = alive;
        for (auto& [parameter, entry] : entries)
        {
            auto value = parameter->value.load();
            if (! (value == entry.lastValue) || entry.fireOnce)
            {
                entry.fireOnce = false;
                const auto callback = entry.callback; // survives a callback that deletes this listener
                Audio::guardedOnce ("published value listener", [&] { callback (*parameter); });
                if (! *stillAlive)
                    return; // the callback deleted this listener
                value = parameter->value.load();
            }
            entry.lastValue = value;
        }

        const int normal = juce::jmax (1, normalPeriodMs);
        if (timer.getTimerInterval() != normal)
            timer.startTimer (normal);
    }

private:
    struct Entry
    {
        Callback callback;
        T lastValue;
        bool fireOnce = false;
    };

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::map<const RealtimeParameter<T>*, Entry> entries;
    tulmar::AlignedTimer timer; ///< in step with every other listener of its rate
    int normalPeriodMs = 0;

    JUCE_DECLARE_NON_COPYABLE (RealtimeParameterChangeListener)
};
