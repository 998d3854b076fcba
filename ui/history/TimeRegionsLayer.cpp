/*
 * Shows time regions as full-height rectangles on whole pixels. The updater thread has the
 * provider fill its own buffer, which is exchanged with frontBuffer under the lock; painting and
 * repaint areas derive rectangles from frontBuffer through rectanglesOf. Two records describe the
 * screen: drawnRectangles holds what the last paint drew, and shownRegions with shownSwaps holds
 * the data of the last replacement, which lets repaintReplacedData limit a repaint to the
 * difference.
 */
#include "ui/history/TimeRegionsLayer.h"

#include "ui/history/LayerTimeLineViewLayerUpdaterBase.h"

#include <cmath>

//==================================================================================================
class TimeRegionsLayer::ThreadedUpdater final : public LayerTimeLineViewLayerUpdaterBase<TimeRegionsLayer>
{
public:
    using LayerTimeLineViewLayerUpdaterBase::LayerTimeLineViewLayerUpdaterBase;
    // The thread runs update and writes to the back buffer, so it has to end while this part of
    // the object still exists.
    ~ThreadedUpdater() override { stop(); }

private:
    bool update() override
    {
        return fillAndSwap (back, layer.frontBuffer, layer.lock, [this] (DataProvider& source, Audio::TimeRange& range, int)
        {
            source.fillData (range, back, abort);
        });
    }

    std::vector<Audio::TimeRange> back;
};

//==================================================================================================
TimeRegionsLayer::TimeRegionsLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> dataProvider)
    : LayerBaseView (identifier),
      updater (std::make_unique<ThreadedUpdater> (*this))
{
    // The provider must be in place before the thread starts, because the thread reads it without
    // the lock.
    provider = std::move (dataProvider);
    updater->start();
}

TimeRegionsLayer::~TimeRegionsLayer()
{
    // The thread ends before the buffers, the provider and the lock go.
    updater.reset();
}

std::vector<Audio::TimeRange> TimeRegionsLayer::getRegions() const
{
    const juce::ScopedLock sl (lock);
    return frontBuffer;
}

void TimeRegionsLayer::refreshFillsAndUpdate()
{
    // With a look-and-feel that lacks these methods, the fills stay as they are.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        regionFills.refresh ([&] (HighlightState s) { return methods->getRegionFill (*this, s); });

    updater->forceUpdateIfShowable();
}

bool TimeRegionsLayer::scrollsWithTime() const
{
    return regionFills.areSameAlongX();
}

void TimeRegionsLayer::valueChanged (ViewValueIdentifier id)
{
    passValueChangeTo (*updater, id);
}

void TimeRegionsLayer::shownPixelsMoved (int dx)
{
    LayerBaseView::shownPixelsMoved (dx);
    // The record of the last paint is in pixels and has to move with them, or the next repaint
    // area would miss the place where an old region now stands.
    drawnRectangles.offsetAll ((float) dx, 0.0f);
}

void TimeRegionsLayer::afterResized()
{
    refreshFillsAndUpdate();
}

void TimeRegionsLayer::afterLookAndFeelChanged()
{
    refreshFillsAndUpdate();
}

void TimeRegionsLayer::highlightStateChanged()
{
    // A new highlight state only selects another fill; the regions need no update.
    requestRepaint ({});
}

juce::RectangleList<float> TimeRegionsLayer::computeRegionRectangles() const
{
    const juce::ScopedLock sl (lock);
    return rectanglesOf (frontBuffer);
}

juce::RectangleList<float> TimeRegionsLayer::rectanglesOf (const std::vector<Audio::TimeRange>& regions) const
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();
    juce::RectangleList<float> rectangles;

    // A range of no length has no scale: nothing can be placed on it.
    if (! range.start.isValid() || ! range.end.isValid() || range.end.samples == range.start.samples)
        return rectangles;

    const auto d = (float) (range.end.samples - range.start.samples);
    const auto toPixel = [&] (std::int64_t samples)
    {
        // Both edges are rounded by the same rule, so a region that starts where another ends
        // shares its pixel edge. In a range of 0 to 48000 on 800 pixels, samples 12000 to 18000
        // give 200 to 300. The limit keeps far positions within int.
        return (float) juce::roundToInt (juce::jlimit (-1.0e8f, 1.0e8f, (float) (samples - range.start.samples) / d * (float) w));
    };

    for (const auto& region : regions)
    {
        const auto x1 = toPixel (region.start.samples);
        const auto x2 = toPixel (region.end.samples);
        // A region that ends before it starts gets width 0 instead of a negative one.
        rectangles.addWithoutMerging ({ x1, 0.0f, std::max (x2, x1) - x1, (float) h });
    }

    return rectangles;
}

void TimeRegionsLayer::repaintReplacedData()
{
    std::vector<Audio::TimeRange> regions;
    std::uint64_t swaps = 0;

    {
        // Regions and swap count are read under one lock so that they belong to the same buffer.
        const juce::ScopedLock sl (lock);
        regions = frontBuffer;
        swaps = updater->getSwapCount();
    }

    // The difference holds only if exactly one swap followed the recorded one. After 4, a count of
    // 5 qualifies; at 6 the buffer in between may already have been painted.
    if (isPlacingShown() && swaps == shownSwaps + 1)
    {
        // Whole pixels on both sides: what is in one and not in the other changed, the rest not.
        const auto toInt = [] (const juce::RectangleList<float>& list)
        {
            juce::RectangleList<int> result;
            for (const auto& r : list)
                result.add (r.toNearestInt());
            return result;
        };
        const auto before = toInt (rectanglesOf (shownRegions)), after = toInt (rectanglesOf (regions));
        // The parts lost and the parts gained together are what changed: 100 to 200 becoming 100
        // to 220 repaints only 200 to 220.
        auto gone = before, come = after;
        gone.subtract (after);
        come.subtract (before);
        gone.add (come);
        repaintChangedData (gone);
    }
    else
    {
        repaintChangedData (std::nullopt);
    }

    // Recorded after either kind of repaint, so the next replacement can be compared again.
    shownRegions = std::move (regions);
    shownSwaps = swaps;
}

void TimeRegionsLayer::paintView (juce::Graphics& g)
{
    // Stored before the early return, so that an empty paint also clears the record.
    drawnRectangles = computeRegionRectangles();

    if (drawnRectangles.isEmpty())
        return;

    g.setFillType (regionFills.get (getHighlightState()));

    for (const auto& r : drawnRectangles)
        g.fillRect (r);
}

juce::Rectangle<int> TimeRegionsLayer::getRepaintArea()
{
    // Regions that have gone are still in drawnRectangles; including them gets their old place
    // erased.
    auto rectangles = computeRegionRectangles();
    for (const auto& r : drawnRectangles)
        rectangles.addWithoutMerging (r);

    if (rectangles.isEmpty())
        return {};

    const auto box = rectangles.getBounds();
    return juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (box.getX()), juce::roundToInt (box.getY()),
                                                      juce::roundToInt (box.getRight()), juce::roundToInt (box.getBottom()));
}
