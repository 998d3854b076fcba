// The layers' updater threads: when they ask their provider, how a forced update interrupts a
// fill, and that destroying a layer in the middle of a slow fill ends its thread promptly and
// leaves nothing behind. Run under ThreadSanitizer and AddressSanitizer in CI.

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvala::test;
using Point = TimeBasedValueLayer::Point;

namespace
{
std::vector<Point> points (int count)
{
    std::vector<Point> p;
    for (int i = 0; i < count; ++i)
        p.push_back ({ -23.0, i * 480, 48000.0, false });
    return p;
}

/** A value layer of 100 x 50 over one second, shown in a view. */
struct SlowCurve
{
    SlowCurve (int count, int delayPerPointMs)
        : holder (std::make_unique<TimeBasedValueLayer> ("curve", std::make_unique<FixedValueProvider> (points (count), log, delayPerPointMs)),
                  { 0, 0, 100, 50 }, rangeAt (0, 48000))
    {
    }

    TimeBasedValueLayer& layer() { return *static_cast<TimeBasedValueLayer*> (holder.layer); }

    std::shared_ptr<ProviderLog> log = std::make_shared<ProviderLog>();
    ViewWithLayer holder;
};
} // namespace

TEST (LayerUpdaterThreaded, AsksItsProviderEveryIntervalOnlyWhileVisible)
{
    SlowCurve c (3, 0);
    ASSERT_TRUE (waitForRecords ([&c] { return c.layer().getPoints(); }, 3));

    // Every 100 ms the thread asks whether anything changed (no change: no fill). A loaded
    // machine may hold the message loop past the second it was asked to run.
    const int fills = c.log->fills;
    const int asked = c.log->hasChangedCalls;
    const auto start = juce::Time::getMillisecondCounter();
    pumpMessages (1000);
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
    EXPECT_GE (c.log->hasChangedCalls - asked, 5);
    EXPECT_LE (c.log->hasChangedCalls - asked, elapsed / 100 + 2) << elapsed << " ms";
    EXPECT_EQ (c.log->fills.load(), fills);

    // A change reported by the provider brings a fill at the next wake.
    c.log->changed = true;
    EXPECT_TRUE (pumpUntil ([&] { return c.log->fills > fills; }));
    c.log->changed = false;

    // Hidden, it does not ask; shown again, it recomputes at once. A question the thread was
    // about to ask as the layer went may come late on a loaded machine: the count must first
    // stay still for more than an interval (a thread that goes on asking ends the wait, and
    // fails below).
    c.holder.view.setLayerVisible ("curve", false);
    int askedWhileHidden = -1;
    for (int wait = 0; wait < 20 && askedWhileHidden != c.log->hasChangedCalls; ++wait)
    {
        askedWhileHidden = c.log->hasChangedCalls;
        pumpMessages (150);
    }
    const int fillsWhileHidden = c.log->fills;
    pumpMessages (400);
    EXPECT_EQ (c.log->hasChangedCalls.load(), askedWhileHidden);
    c.holder.view.setLayerVisible ("curve", true);
    EXPECT_TRUE (pumpUntil ([&] { return c.log->fills > fillsWhileHidden; }));
}

TEST (LayerUpdaterThreaded, AForcedUpdateStopsARunningFillAndRunsAFullPass)
{
    // 100 points at 10 ms each: a fill takes a second, and is stopped when it has a few.
    SlowCurve c (100, 10);
    ASSERT_TRUE (pumpUntil ([&] { return c.log->records >= 3; }));

    // Any change hook forces an update: here a new range. The part the stopped fill had made is
    // never shown: the layer has no points until the full pass brings all of them.
    c.holder.view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (0, 96000)));
    std::set<std::size_t> shownCounts;
    const auto shown = [&] { const auto n = c.layer().getPoints().size(); shownCounts.insert (n); return n; };
    EXPECT_TRUE (pumpUntil ([&] { shown(); return c.log->abortedFills >= 1; })) << "the running fill stopped early";
    EXPECT_TRUE (pumpUntil ([&] { return shown() == 100; })) << "a full pass followed";
    EXPECT_EQ (shownCounts, (std::set<std::size_t> { 0, 100 }));
    EXPECT_GE (c.log->completeFills.load(), 1);
}

TEST (LayerUpdaterThreaded, DestroyingLayersInTheMiddleOfSlowFillsEndsTheirThreadsPromptly)
{
    ensureJuceStarted();
    auto log = std::make_shared<ProviderLog>();
    std::vector<std::unique_ptr<LayeredTimeLineView::LayerBaseView>> layers;

    // A hundred layers of the three threaded kinds, each in a fill of 1000 records at 40 ms: no fill
    // can end by itself while the layers are made and destroyed one after another, even on a slow
    // sanitizer build.
    for (int i = 0; i < 100; ++i)
    {
        const juce::Identifier id ("layer" + juce::String (i));
        std::unique_ptr<LayeredTimeLineView::LayerBaseView> layer;

        switch (i % 3)
        {
            case 0: layer = std::make_unique<TimeBasedValueLayer> (id, std::make_unique<FixedValueProvider> (points (1000), log, 40)); break;
            case 1: layer = std::make_unique<TimeBasedRangeLayer> (id, std::make_unique<FixedRangeProvider> (
                                std::vector<TimeBasedRangeLayer::Range> (1000, { 0, 48000.0, -30.0, -20.0, false }), log, 40)); break;
            default: layer = std::make_unique<TimeRegionsLayer> (id, std::make_unique<FixedRegionsProvider> (
                                std::vector<Audio::TimeRange> (1000, rangeAt (0, 4800)), log, 40)); break;
        }

        layer->setBounds (0, 0, 100, 50);
        layer->setVisible (true);
        layer->setValue (LayeredTimeLineView::LayerBaseView::ViewableIDs::timeRange, toVar (rangeAt (0, 48000)));
        layers.push_back (std::move (layer));
    }

    ASSERT_TRUE (pumpUntil ([&] { return log->fills >= 100; }));
    pumpMessages (30);

    for (auto& layer : layers)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        layer.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    }

    EXPECT_EQ (log->completeFills.load(), 0) << "every fill was stopped";

    // Repaints the threads asked for before they ended never arrive (ASan would see them).
    pumpMessages (100);
}
