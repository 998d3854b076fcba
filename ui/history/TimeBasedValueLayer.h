#pragma once

#include "ui/history/HighlightFills.h"
#include "ui/history/HistoryDataProvider.h"
#include "ui/history/InspectionDataSource.h"
#include "ui/history/LayeredTimeLineView.h"

#include <cstdint>
#include <memory>
#include <vector>

/** A measured value over time, drawn as a curve in the history view (the momentary, short-term
    and integrated loudness; the true-peak layer derives from it). Its points come from a data
    provider, computed on the layer's updater thread at about one point per pixel with
    power-of-two steps; a point maps to x through the shown time range and to y through the
    layer's scale description (without clamping: a value beyond the scale leaves the layer); the
    points are joined by a line 2 pixels thick (a stroked path, or where there is about a point per
    pixel, one span per pixel column, which covers the same and paints many times faster). It
    answers the inspection layer's questions about the value at a moment.

    Threads: the updater thread fills a back buffer and swaps it in under the layer's lock; the
    message thread draws, computes the repaint area and answers inspections under the same lock.
    Fills and the marker mode belong to the message thread. */
class TimeBasedValueLayer : public LayeredTimeLineView::LayerBaseView,
                            public InspectionDataSource
{
public:
    /** When the points get a dot. */
    enum class PointMarkerMode : int
    {
        always = 0,
        singlePointOnly = 1,
        whenSparse = 2 ///< while the curve advances more than 10 pixels per provider interval
    };

    /** One point of the curve. */
    struct Point
    {
        double value = 0.0;
        /** The point's time on the time line, samples at `sampleRate`. */
        std::int64_t position = 0;
        double sampleRate = 0.0;
        /** The curve is interrupted after this point. */
        bool breakAfter = false;
    };

    /** Turns a history into points (see `HistoryDataProvider`). */
    using DataProvider = HistoryDataProvider<Point>;

    /** Implemented by the history styles; without it the curve is white (grey while dimmed) and
        the markers black. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual juce::FillType getCurveFill (const TimeBasedValueLayer& layer, HighlightState state) = 0;
        virtual juce::FillType getMarkerFill (const TimeBasedValueLayer& layer, HighlightState state) = 0;
    };

    /** Takes the provider (may be null) and starts the updater thread. */
    TimeBasedValueLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> provider);
    ~TimeBasedValueLayer() override;

    void setPointMarkerMode (PointMarkerMode mode);
    PointMarkerMode getPointMarkerMode() const noexcept { return markerMode; }

    /** Fixed for the layer's life; may be null. Any thread. */
    DataProvider* getDataProvider() const noexcept { return provider.get(); }

    bool isInspectable() const override { return true; }

    /** The point before, after or nearest to `time` (see `InspectionDataSource::SearchMode`); a
        point exactly at the time counts as before it in the first half of the shown range and as
        after it in the second half. */
    Result getValueAt (const Audio::Time& time, SearchMode mode) override;

    /** The box of the points plus 2 pixels while there is something to draw, else the layer. */
    juce::Rectangle<int> getRepaintArea() override;

    /** After the updater replaced the points: repaints the strips where the new points differ
        from those shown, or, when the screen may hold anything else (the placing changed since
        the layer was last painted whole, a buffer came in unseen, the drawing changes its kind),
        the box of the points with the places drawn before. Message thread. */
    void repaintReplacedData();

    void visibilityChanged() override;

    /** Points and markers are placed by time alone: true while the fills are the same along x. */
    bool scrollsWithTime() const override;

    /** A copy of the drawn points. Message thread. */
    std::vector<Point> getPoints() const;
    /** How many pixels the curve advanced during one provider interval at the last update. */
    int getPixelsPerInterval() const;

    /** The fill step for `span` samples on `width` pixels: the power of two nearest (on a
        logarithmic scale) to the whole samples per pixel; 0 when the span is shorter than the
        width. */
    static std::uint32_t computeStep (std::int64_t span, int width) noexcept;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void afterResized() override;
    void afterLookAndFeelChanged() override;
    void highlightStateChanged() override;

    /** Whether the front buffer holds points of the range start's rate; call under `lock`. */
    bool hasDrawableData (const Audio::TimeRange& range) const;
    /** Where a point is drawn. */
    juce::Point<float> pointPosition (const Point& p, const Audio::TimeRange& range, int width, int height) const;

    /** Guards `frontBuffer` and the pixels per interval. */
    juce::CriticalSection lock;
    std::vector<Point> frontBuffer;
    HighlightFills curveFills = HighlightFills::whiteWithGreyDimmed();
    HighlightFills markerFills;

private:
    class ThreadedUpdater;

    /** About a point per pixel or more: the curve is then drawn column by column. */
    static bool isDense (float firstX, float lastX, std::size_t count);
    /** Whether `points` are drawn with their markers. */
    bool drawsMarkers (const std::vector<Point>& points, int interval) const;
    /** The stroked form of a sparse curve: a sub-path per unbroken run of the points from
        `first` on, whose positions are `positions`. Call under `lock`. */
    juce::Path buildPath (const std::vector<juce::Point<float>>& positions, std::size_t first) const;
    /** A dense curve as one span per pixel column of `columns`, as high as the curve in that
        column plus a pixel above and below: what a 2-pixel stroke covers there, without building
        a path whose every scan line crosses hundreds of edges. Call under `lock`. */
    void fillColumns (juce::Graphics& g, const std::vector<juce::Point<float>>& positions, std::size_t first,
                      juce::Range<int> columns, int height) const;

    void refreshFills();

    /** How far beyond a drawn point its stroke (2 pixels, mitered joins up to three times as
        long) or marker reaches: what a paint looks past its clip and a changed point repaints. */
    static constexpr float paintMargin = 16.0f;

    std::unique_ptr<ThreadedUpdater> updater;
    PointMarkerMode markerMode = PointMarkerMode::singlePointOnly;
    std::unique_ptr<DataProvider> provider;
    int pixelsPerInterval = 0;

    // What the screen shows (message thread): the points of the last repaint and how they came.
    std::vector<Point> shownPoints;
    int shownPixelsPerInterval = 0;
    std::uint64_t shownSwaps = 0;
};
