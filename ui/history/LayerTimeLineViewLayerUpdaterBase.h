#pragma once

#include "engine/base/FailureReport.h"
#include "engine/base/TimeRange.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/** The thread on which a curve, band or regions layer computes what it draws, so that reading a
    long measurement history never blocks the message thread. It wakes when its layer forces an
    update or after its data provider's interval, asks the provider whether anything changed, has
    the derived updater fill a back buffer and swap it with the layer's front buffer under the
    layer's lock, and then has the layer repainted on the message thread.

    `LayerType` provides `getTimeRange()` and `isVisibleForAnyThread()` (any thread),
    `getDataProvider()` (a `LayerType::DataProvider*`, fixed for the layer's life) and
    `repaintReplacedData()` (message thread), which repaints what the new front buffer changed.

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

    /** `forceUpdate` when the layer has a width and a valid time range (the layers' change
        hooks). Message thread. */
    void forceUpdateIfShowable()
    {
        if (layer.canShowData())
            forceUpdate();
    }

    /** The layer's range changed. A range of the same length moved ahead by less than a tenth of
        its length (the history following the play head) only uncovers later times, which the
        measurement adds: the thread's next poll, within a provider interval, fetches them, and
        the layer shows its points moved until then. Any other change forces an update. Waking the
        thread costs the message thread a system call, at the rate of the follow's steps. Message
        thread. */
    void rangeChanged()
    {
        const auto range = layer.getTimeRange();
        const auto length = range.end.samples - range.start.samples;
        const auto ahead = range.start.samples - lastRange.start.samples;
        const bool followed = length > 0 && range.start.isValid() && range.end.isValid()
                           && range.start.sampleRate == lastRange.start.sampleRate && range.end.sampleRate == lastRange.end.sampleRate
                           && lastRange.end.samples - lastRange.start.samples == length && ahead > 0 && ahead < length / 10;
        lastRange = range;

        if (! followed)
            forceUpdateIfShowable();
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

    /** How often the front buffer was replaced so far; read under the lock given to
        `fillAndSwap`. A layer that finds it one above the count of its last repaint knows that no
        other buffer came in between (and so none was painted that it has not seen). */
    std::uint64_t getSwapCount() const noexcept { return swaps; }

protected:
    /** One computation pass: true when the layer's front buffer was replaced. Updater thread. */
    virtual bool update() = 0;

    /** One pass of the update contract: clears `back` and reserves a record per pixel, has
        `fill (provider, range, width)` append to it when the layer has a provider, a valid range
        and a width, then exchanges it with the layer's `front` under `lock`, running
        `alsoUnderLock` inside the lock (per-update values the layer keeps). False, exchanging
        nothing, when both are empty or the fill was asked to stop. Updater thread: the only
        writer of `front`. */
    template <typename Record, typename Fill, typename Extra>
    bool fillAndSwap (std::vector<Record>& back, std::vector<Record>& front, const juce::CriticalSection& lock,
                      Fill&& fill, Extra&& alsoUnderLock)
    {
        const int width = layer.getWidthForAnyThread();
        auto range = layer.getTimeRange();

        back.clear();
        back.reserve ((std::size_t) std::max (0, width));

        if (auto* provider = layer.getDataProvider(); provider != nullptr && range.start.isValid() && range.end.isValid() && width != 0)
            fill (*provider, range, width);

        // A fill stopped early holds only part of what the layer shows: the layer keeps its
        // points until the pass that follows (a forced update) or the thread ends (a stop).
        if (abort.load())
            return false;

        if (back.empty() && front.empty())
            return false;

        const juce::ScopedLock sl (lock);
        std::swap (back, front);
        ++swaps;
        alsoUnderLock();
        return true;
    }

    template <typename Record, typename Fill>
    bool fillAndSwap (std::vector<Record>& back, std::vector<Record>& front, const juce::CriticalSection& lock, Fill&& fill)
    {
        return fillAndSwap (back, front, lock, std::forward<Fill> (fill), [] {});
    }

    LayerType& layer;
    std::atomic<bool> abort { false };
    std::atomic<bool> force { false };

private:
    Audio::TimeRange lastRange; ///< the range `rangeChanged` saw last (message thread)

    std::uint64_t swaps = 0; ///< guarded by the layer's lock

    void run() override
    {
        while (! threadShouldExit())
        {
            // The force flag is taken before the abort flag is cleared: a force that arrives in
            // between stays set for the next pass, which then starts at once.
            const bool forced = force.exchange (false);
            abort.store (false);

            Audio::guardedOnce ("history layer update", [this, forced]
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
        Audio::guardedOnce ("history layer repaint", [this] { layer.repaintReplacedData(); });
    }
};
