#pragma once

#include "ui/history/HighlightFills.h"
#include "ui/history/HistoryDataProvider.h"
#include "ui/history/LayeredTimeLineView.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/** A band between a lower and an upper value over time (the loudness variance): filled, outlined,
    every vertex snapped to whole pixels, the edges clamped to the layer's scale. Its records come
    from a data provider on the layer's updater thread, about one per pixel.

    Threads: the updater thread fills a back buffer and swaps it in under the layer's lock; the
    message thread draws and computes the repaint area under the same lock. Fills belong to the
    message thread. */
class TimeBasedRangeLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    /** One record of the band. */
    struct Range
    {
        /** The record's time on the time line, samples at `sampleRate`. */
        std::int64_t position = 0;
        double sampleRate = 0.0;
        double minValue = 0.0;
        double maxValue = 0.0;
        /** The band is interrupted after this record. */
        bool breakAfter = false;
    };

    /** Turns a history into records (see `HistoryDataProvider`). */
    using DataProvider = HistoryDataProvider<Range>;

    /** Implemented by the history styles; without it band and outline are white (grey while
        dimmed). */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual juce::FillType getBandFill (const TimeBasedRangeLayer& layer, HighlightState state) = 0;
        virtual juce::FillType getOutlineFill (const TimeBasedRangeLayer& layer, HighlightState state) = 0;
    };

    /** Takes the provider (may be null) and starts the updater thread. */
    TimeBasedRangeLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> provider);
    ~TimeBasedRangeLayer() override;

    /** Fixed for the layer's life; may be null. Any thread. */
    DataProvider* getDataProvider() const noexcept { return provider.get(); }

    /** The box of the vertices plus 5 pixels while there are records of the shown rate, else the
        layer. */
    juce::Rectangle<int> getRepaintArea() override;

    /** After the updater replaced the records: repaints the strips where the new records differ
        from those shown, or, when the screen may hold anything else (the placing changed since
        the layer was last painted whole, a buffer came in unseen), the box of the records with the
        places drawn before. Message thread. */
    void repaintReplacedData();

    /** A copy of the drawn records. Message thread. */
    std::vector<Range> getRecords() const;

    /** The band is placed by time alone: true while its fills are the same along x. */
    bool scrollsWithTime() const override;

    /** The fill step for `span` samples on `width` pixels: the power of two nearest (on a
        logarithmic scale) to the samples per pixel rounded to the nearest whole; 0 when they round
        to 0. */
    static std::int64_t computeStep (std::int64_t span, int width) noexcept;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void afterResized() override;
    void afterLookAndFeelChanged() override;
    void highlightStateChanged() override;

private:
    class ThreadedUpdater;

    void refreshFills();
    bool hasRecordsOfRate (const Audio::TimeRange& range) const;
    juce::Point<int> vertex (const Range& r, bool upper, const Audio::TimeRange& range, int width, int height) const;
    /** The indices [first, end) of the records whose band reaches into `clip`: those within the
        paint margin of it and one more on each side. Call under `lock`. */
    std::pair<std::size_t, std::size_t> recordsReaching (juce::Rectangle<int> clip, const Audio::TimeRange& range) const;

    /** How far beyond a record its outline (2 pixels, mitered joins up to three times as long)
        reaches: what a paint looks past its clip and a changed record repaints. */
    static constexpr float paintMargin = 16.0f;

    std::unique_ptr<DataProvider> provider;
    std::vector<Range> frontBuffer;
    HighlightFills bandFills = HighlightFills::whiteWithGreyDimmed();
    HighlightFills outlineFills = HighlightFills::whiteWithGreyDimmed();
    juce::CriticalSection lock;
    std::unique_ptr<ThreadedUpdater> updater;

    // What the screen shows (message thread): the records of the last repaint and how they came.
    std::vector<Range> shownRecords;
    std::uint64_t shownSwaps = 0;
};
