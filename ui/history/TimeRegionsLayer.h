#pragma once

#include "ui/history/HighlightFills.h"
#include "ui/history/LayeredTimeLineView.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Shades stretches of the time line over the layer's full height (the spans not measured, the
    pre-roll), every region in the same fill. The regions come from a data provider on the layer's
    updater thread; only their sample positions are used, not their rates.

    Threads: the updater thread fills a back buffer and swaps it in under the layer's lock; the
    message thread computes the rectangles under the same lock. Fills and the drawn rectangles
    belong to the message thread. */
class TimeRegionsLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    /** Lists the regions of a shown range. Updater thread. */
    class DataProvider
    {
    public:
        virtual ~DataProvider() = default;
        virtual float getUpdateIntervalInSec() = 0;
        virtual bool hasChanged (Audio::TimeRange& range, std::atomic<bool>& abort) = 0;
        /** Appends the regions that touch `range` to `out` (cleared and reserved by the caller). */
        virtual void fillData (Audio::TimeRange& range, std::vector<Audio::TimeRange>& out, std::atomic<bool>& abort) = 0;
    };

    /** Implemented by the history styles; without it the regions are white (grey while dimmed).
        The layer draws no outline. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual juce::FillType getRegionFill (const TimeRegionsLayer& layer, HighlightState state) = 0;
        virtual juce::FillType getOutlineFill (const TimeRegionsLayer& layer, HighlightState state) = 0;
    };

    /** Takes the provider (may be null) and starts the updater thread. */
    TimeRegionsLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> provider);
    ~TimeRegionsLayer() override;

    /** Fixed for the layer's life; may be null. Any thread. */
    DataProvider* getDataProvider() const noexcept { return provider.get(); }

    /** The box of the regions to draw together with the rectangles drawn last, so that a region
        that disappears is erased; empty when there are neither. */
    juce::Rectangle<int> getRepaintArea() override;

    /** The rectangles of the current regions over the shown range (none while the range is
        invalid or of zero length). Message thread. */
    juce::RectangleList<float> computeRegionRectangles() const;

    /** A copy of the drawn regions. Message thread. */
    std::vector<Audio::TimeRange> getRegions() const;

    /** Regions are placed by time alone: true while their fills are the same along x. */
    bool scrollsWithTime() const override;

    /** After the updater replaced the regions: repaints what the new regions cover and the old
        did not or the reverse, or, when the screen may hold anything else (the placing changed
        since the layer was last painted whole, a buffer came in unseen), the box of the regions
        with those drawn before. Message thread. */
    void repaintReplacedData();

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void afterResized() override;
    void afterLookAndFeelChanged() override;
    void highlightStateChanged() override;
    void shownPixelsMoved (int dx) override;

private:
    class ThreadedUpdater;

    void refreshFillsAndUpdate();
    juce::RectangleList<float> rectanglesOf (const std::vector<Audio::TimeRange>& regions) const;

    juce::CriticalSection lock;
    std::unique_ptr<DataProvider> provider;
    std::vector<Audio::TimeRange> frontBuffer;
    HighlightFills regionFills = HighlightFills::whiteWithGreyDimmed();
    std::unique_ptr<ThreadedUpdater> updater;
    juce::RectangleList<float> drawnRectangles;

    // What the screen shows (message thread): the regions of the last repaint and how they came.
    std::vector<Audio::TimeRange> shownRegions;
    std::uint64_t shownSwaps = 0;
};
