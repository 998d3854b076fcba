#pragma once

// Fixtures of the history view tests: providers that hand out fixed records (optionally slowly,
// honouring the abort flag, and counting their calls), and helpers that show a layer over a time
// range and wait until its updater thread has delivered.

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/history/LayeredTimeLineView.h"
#include "ui/history/TimeBasedRangeLayer.h"
#include "ui/history/TimeBasedValueLayer.h"
#include "ui/history/TimeRegionsLayer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace orvala::test
{

inline Audio::TimeRange rangeAt (std::int64_t start, std::int64_t end, double rate = 48000.0)
{
    return { { start, rate }, { end, rate } };
}

/** A loudness scale: -60 at the bottom, 0 at the top, "LUFS". */
inline tulmar::ScaleDescription levelScale()
{
    tulmar::ScaleDescription scale;
    scale.addPoint ({ -60.0f, 0.0f });
    scale.addPoint ({ 0.0f, 1.0f });
    scale.setText ("LUFS");
    return scale;
}

inline juce::var toVar (const Audio::TimeRange& r) { return juce::VariantConverter<Audio::TimeRange>::toVar (r); }
inline juce::var toVar (const Audio::Time& t) { return juce::VariantConverter<Audio::Time>::toVar (t); }

/** What a fixed provider saw and did; shared with the test, which may outlive the provider. */
struct ProviderLog
{
    std::atomic<int> hasChangedCalls { 0 };
    std::atomic<int> fills { 0 };
    std::atomic<int> abortedFills { 0 };
    std::atomic<int> completeFills { 0 };
    /** Records handed out, over all fills. */
    std::atomic<int> records { 0 };
    std::atomic<std::int64_t> lastStep { -1 };
    std::atomic<bool> changed { false };
    /** A change reported once, to the next question. */
    std::atomic<bool> changedOnce { false };
    /** While set, fills hand out nothing. */
    std::atomic<bool> empty { false };
};

/** Hands out `records` on every fill, one record per `delayPerRecordMs` (checking the abort flag
    before each), and reports a change while `log->changed` is set (once after `log->changedOnce`). */
template <typename Interface, typename Record>
class FixedProvider : public Interface
{
public:
    FixedProvider (std::vector<Record> recordsToHandOut, std::shared_ptr<ProviderLog> logToUse, int delayPerRecordMs = 0)
        : records (std::move (recordsToHandOut)), log (std::move (logToUse)), delayMs (delayPerRecordMs) {}

    float getUpdateIntervalInSec() override { return 0.1f; }

    bool hasChanged (Audio::TimeRange&, std::atomic<bool>&) override
    {
        ++log->hasChangedCalls;
        return log->changedOnce.exchange (false) || log->changed.load();
    }

    /** Hands out `newRecords` from the next fill on. Any thread. */
    void replaceRecords (std::vector<Record> newRecords)
    {
        const std::lock_guard<std::mutex> guard (recordsLock);
        records = std::move (newRecords);
    }

    template <typename... Step>
    void fill (std::vector<Record>& out, std::atomic<bool>& abort, Step&&... step)
    {
        ((log->lastStep = step.samples), ...);
        ++log->fills;

        if (log->empty.load())
            return;

        const std::lock_guard<std::mutex> guard (recordsLock);

        for (const auto& r : records)
        {
            if (abort.load())
            {
                ++log->abortedFills;
                return;
            }

            if (delayMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

            out.push_back (r);
            ++log->records;
        }

        ++log->completeFills;
    }

private:
    std::mutex recordsLock;
    std::vector<Record> records;
    std::shared_ptr<ProviderLog> log;
    int delayMs;
};

struct FixedValueProvider : FixedProvider<TimeBasedValueLayer::DataProvider, TimeBasedValueLayer::Point>
{
    using FixedProvider::FixedProvider;
    void fillData (Audio::TimeRange&, const Audio::Time& step, std::vector<TimeBasedValueLayer::Point>& out,
                   std::atomic<bool>& abort) override { fill (out, abort, step); }
};

struct FixedRangeProvider : FixedProvider<TimeBasedRangeLayer::DataProvider, TimeBasedRangeLayer::Range>
{
    using FixedProvider::FixedProvider;
    void fillData (Audio::TimeRange&, const Audio::Time& step, std::vector<TimeBasedRangeLayer::Range>& out,
                   std::atomic<bool>& abort) override { fill (out, abort, step); }
};

struct FixedRegionsProvider : FixedProvider<TimeRegionsLayer::DataProvider, Audio::TimeRange>
{
    using FixedProvider::FixedProvider;
    void fillData (Audio::TimeRange&, std::vector<Audio::TimeRange>& out, std::atomic<bool>& abort) override { fill (out, abort); }
};

/** A view of `bounds` holding one layer, visible and showing `range`. */
struct ViewWithLayer
{
    template <typename Layer>
    ViewWithLayer (std::unique_ptr<Layer> l, juce::Rectangle<int> bounds, const Audio::TimeRange& range)
    {
        ensureJuceStarted();
        layer = l.get();
        view.setVisible (true);
        view.setBounds (bounds);
        view.addLayer (std::move (l));
        view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (range));
    }

    LayeredTimeLineView view;
    LayeredTimeLineView::LayerBaseView* layer = nullptr;
};

/** Pumps the message loop until `records()` (message thread) has `count` entries and the
    repaint that follows a swap has been delivered. */
template <typename Records>
bool waitForRecords (Records&& records, std::size_t count, int timeoutMs = conditionTimeoutMs)
{
    const bool arrived = pumpUntil ([&] { return records().size() == count; }, timeoutMs);
    pumpMessages (20);
    return arrived;
}

} // namespace orvala::test
