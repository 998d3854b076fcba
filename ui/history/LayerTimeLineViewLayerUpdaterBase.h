#pragma once

#include "engine/base/TimeRange.h"
#include "ui/toolkit/base/CallbackFailure.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

/** The thread on which a curve, band or regions layer computes what it draws, so that reading a
    long measurement history never blocks the message thread. It wakes when its layer forces an
    update or after its data provider's interval, asks the provider whether anything changed, has
    the derived updater fill a back buffer and swap it with the layer's front buffer under the
    layer's lock, and then has the layer repainted on the message thread.

    `LayerType` provides `getTimeRange()` and `isVisibleForAnyThread()` (any thread),
    `getDataProvider()` (a `LayerType::DataProvider*`, fixed for the layer's life) and
    `requestRepaint (juce::Rectangle<int>)` (message thread).

    Stopping never kills the thread: a running fill is asked to stop through the abort flag
    (the providers check it per entry) and the thread is waited for. A derived updater calls
    `stop` first in its destructor, so that no pass can run while it is being destroyed.

    @code
    class MyLayer::ThreadedUpdater final : public LayerTimeLineViewLayerUpdaterBase<MyLayer>
    {
    public:
        using LayerTimeLineViewLayerUpdaterBase::LayerTimeLineViewLayerUpdaterBase;
        ~ThreadedUpdater() override { stop(); }
        bool update() override;   // fill the back buffer, swap it in under the layer's lock
    };
    @endcode */
template <typename LayerType>
class LayerTimeLineViewLayerUpdaterBase : public juce::Thread,
                                          public juce::AsyncUpdater
{
public:
    /** The thread is not started yet. */
    explicit LayerTimeLineViewLayerUpdaterBase (LayerType& layerToUpdate)
        : juce::Thread ("LayerTimeLineViewLayerUpdaterBase"), layer (layerToUpdate)
    {
    }

    ~LayerTimeLineViewLayerUpdaterBase() override { stop(); }

    /** Starts the thread; the layer calls it last in its constructor. */
    void start() { startThread (juce::Thread::Priority::normal); }

    /** Stops a running fill early and makes the next pass update without asking the provider;
        the pass starts at once. Message thread. */
    void forceUpdate()
    {
        abort.store (true);
        force.store (true);
        notify();
    }

    /** Asks a running fill to stop, waits until the thread has ended and drops a repaint that has
        not been delivered yet. Message thread; returns at once when the thread is not running. */
    void stop()
    {
        signalThreadShouldExit();
        abort.store (true);
        force.store (false);
        notify();
        waitForThreadToExit (-1);
        cancelPendingUpdate();
    }

protected:
    /** One computation pass: true when the layer's front buffer was replaced. Updater thread. */
    virtual bool update() = 0;

    /** Exchanges `back` with the layer's `front` under `lock`, with `alsoUnderLock` run inside the
        lock (per-update values the layer keeps). False, exchanging nothing, when both are empty.
        Updater thread: the only writer of `front`. */
    template <typename Record, typename Lock, typename Extra>
    static bool swapIn (std::vector<Record>& back, std::vector<Record>& front, Lock& lock, Extra&& alsoUnderLock)
    {
        if (back.empty() && front.empty())
            return false;

        const juce::ScopedLock sl (lock);
        std::swap (back, front);
        alsoUnderLock();
        return true;
    }

    template <typename Record, typename Lock>
    static bool swapIn (std::vector<Record>& back, std::vector<Record>& front, Lock& lock)
    {
        return swapIn (back, front, lock, [] {});
    }

    LayerType& layer;
    std::atomic<bool> abort { false };
    std::atomic<bool> force { false };

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // The force flag is taken before the abort flag is cleared: a force that arrives in
            // between stays set for the next pass, which then starts at once.
            const bool forced = force.exchange (false);
            abort.store (false);

            tulmar::callCatchingFailures ("history layer update", [this, forced]
            {
                if ((forced || shouldUpdate()) && ! threadShouldExit() && update() && ! threadShouldExit())
                    triggerAsyncUpdate();
            });

            if (threadShouldExit())
                break;

            wait (waitIntervalInMs());
        }
    }

    bool shouldUpdate()
    {
        if (! layer.isVisibleForAnyThread())
            return false;

        auto range = layer.getTimeRange();

        if (! range.start.isValid() || ! range.end.isValid())
            return false;

        auto* provider = layer.getDataProvider();
        return provider != nullptr && provider->hasChanged (range, abort);
    }

    int waitIntervalInMs() const
    {
        auto* provider = layer.getDataProvider();
        return provider != nullptr ? std::max (1, (int) (provider->getUpdateIntervalInSec() * 1000.0f)) : 100;
    }

    void handleAsyncUpdate() override
    {
        tulmar::callCatchingFailures ("history layer repaint", [this] { layer.requestRepaint ({}); });
    }
};
