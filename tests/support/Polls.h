#pragma once

// Waiting for the views' polls of published values: they run on aligned timers, one shared tick
// per period, which calls its members in the order they joined.

#include "support/MessageLoop.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/AlignedTimer.h"

namespace orvala::test
{

/** Returns once every RealtimeParameterChangeListener that polls at `rateHz` has polled since the
    call: a ticker joins that rate's tick last, so by its second tick every earlier member has
    ticked after the call (false when that does not come within conditionTimeoutMs). Message
    thread. */
inline bool waitForPolls (unsigned rateHz)
{
    int ticks = 0;
    tulmar::AlignedTimer ticker ([&ticks] { ++ticks; });
    ticker.startTimer (RealtimeParameterChangeListener<float>::periodForRate (rateHz));
    return pumpUntil ([&ticks] { return ticks >= 2; });
}

/** Returns once the listeners registered so far have made their first calls: the first poll of a
    RealtimeParameterChangeListener registered to fire once (it polls within 1 ms) and the first
    delivery of a ValueTreePropertyListener. Message thread. */
inline bool waitForFirstCalls()
{
    return waitForPolls (1000) && drainMessages();
}

} // namespace orvala::test
