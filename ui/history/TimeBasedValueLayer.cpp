/*
 * Draws a curve of values over time from points that a background thread prepares, and answers
 * which value lies at a given time. The updater fills back at a step fitted to the shown span and
 * width, and the points reach frontBuffer through a swap under the lock. paintView picks the
 * points near the clip and draws them either as a stroked path or, when they lie close together,
 * as one filled span per pixel column, with markers on top if wanted. repaintReplacedData compares
 * each new set with the previous one to limit repainting. Code that reads frontBuffer, including
 * the path and column helpers, needs the lock held.
 */
#include "ui/history/TimeBasedValueLayer.h"

#include "ui/history/ChangedSpans.h"
#include "ui/history/LayerTimeLineViewLayerUpdaterBase.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

//==================================================================================================
class TimeBasedValueLayer::ThreadedUpdater final : public LayerTimeLineViewLayerUpdaterBase<TimeBasedValueLayer>
{
public:
    using LayerTimeLineViewLayerUpdaterBase::LayerTimeLineViewLayerUpdaterBase;
    ~ThreadedUpdater() override { stop(); }

private:
    bool update() override
    {
        // The first callback computes this and the second hands it to the layer, where
        // drawsMarkers compares it with 10.
        int advance = 0;

        return fillAndSwap (back, layer.frontBuffer, layer.lock, [this, &advance] (DataProvider& source, Audio::TimeRange& range, int width)
        {
            // Read before fillData, which may alter range; the duration below must describe the
            // range that was asked for.
            const auto span = range.end.samples - range.start.samples;
            const auto endRate = range.end.sampleRate;
            const Audio::Time step { (std::int64_t) computeStep (span, width), range.start.sampleRate };
            const auto interval = source.getUpdateIntervalInSec();
            source.fillData (range, step, back, abort); // may change its copy of the range

            // How far the curve advances during one provider interval.
            const double duration = (double) span / endRate;

            // For example, 10 seconds on 1000 pixels with an interval of 0.1 s make 100 intervals
            // of 10 pixels each. An empty range leaves the advance at 0 instead of dividing by
            // zero.
            if (duration > 0.0)
                advance = juce::roundToInt ((double) width / (duration / (double) interval));
        },
        [this, &advance] { layer.pixelsPerInterval = advance; });
    }

    std::vector<Point> back;
};

//==================================================================================================
TimeBasedValueLayer::TimeBasedValueLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> dataProvider)
    : LayerBaseView (identifier),
      updater (std::make_unique<ThreadedUpdater> (*this)),
      provider (std::move (dataProvider))
{
    refreshFills();
    updater->start();
}

TimeBasedValueLayer::~TimeBasedValueLayer()
{
    // The thread ends before the provider, the buffers and the lock go.
    updater.reset();
}

void TimeBasedValueLayer::setPointMarkerMode (PointMarkerMode mode)
{
    if (mode == markerMode)
        return;

    markerMode = mode;
    placingChanged();
    requestRepaint ({});
}

std::uint32_t TimeBasedValueLayer::computeStep (std::int64_t span, int width) noexcept
{
    if (width <= 0 || span <= 0)
        return 0;

    // 480000 samples on 1000 pixels give 480, whose log2 of about 8.91 rounds to 9, so the step is
    // 512. With fewer samples than pixels the quotient floors to 0, log2 becomes minus infinity
    // and the power 0, so the step is 0.
    const double samplesPerPixel = std::floor ((double) span / (double) width);
    // Capped before the cast, since converting a double beyond the 32-bit range is undefined.
    const auto whole = (std::uint32_t) std::min (samplesPerPixel, 4294967295.0);
    const double step = std::ceil (std::pow (2.0, std::round (std::log2 ((double) whole))));
    // Rounding the exponent can reach 2 to the 32nd, one more than the type holds, so the largest
    // power that fits, 2147483648, is the limit.
    return (std::uint32_t) std::min (step, 2147483648.0);
}

std::vector<TimeBasedValueLayer::Point> TimeBasedValueLayer::getPoints() const
{
    const juce::ScopedLock sl (lock);
    return frontBuffer;
}

int TimeBasedValueLayer::getPixelsPerInterval() const
{
    const juce::ScopedLock sl (lock);
    return pixelsPerInterval;
}

//==================================================================================================
void TimeBasedValueLayer::refreshFills()
{
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    if (methods == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    curveFills.refresh ([&] (HighlightState s) { return methods->getCurveFill (*this, s); });
    markerFills.refresh ([&] (HighlightState s) { return methods->getMarkerFill (*this, s); });
}

bool TimeBasedValueLayer::scrollsWithTime() const
{
    return curveFills.areSameAlongX() && markerFills.areSameAlongX();
}

void TimeBasedValueLayer::valueChanged (ViewValueIdentifier id)
{
    passValueChangeTo (*updater, id);
}

void TimeBasedValueLayer::afterResized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    refreshFills();
    updater->forceUpdateIfShowable();
}

void TimeBasedValueLayer::afterLookAndFeelChanged()
{
    refreshFills();
    updater->forceUpdateIfShowable();
}

void TimeBasedValueLayer::visibilityChanged()
{
    LayerBaseView::visibilityChanged();
    refreshFills();
    updater->forceUpdateIfShowable();
}

void TimeBasedValueLayer::highlightStateChanged()
{
    requestRepaint ({});
}

//==================================================================================================
bool TimeBasedValueLayer::hasDrawableData (const Audio::TimeRange& range) const
{
    return ! frontBuffer.empty() && range.start.isValid() && range.end.isValid()
        && frontBuffer.front().sampleRate >= 1.0 && frontBuffer.front().sampleRate == range.start.sampleRate;
}

juce::Point<float> TimeBasedValueLayer::pointPosition (const Point& p, const Audio::TimeRange& range, int width, int height) const
{
    auto value = p.value;

    if (getValueTransform() != nullptr)
        value = (double) applyValueTransforms (genericID, value);

    const float x = timeToX (p.position, range, width);
    // Y grows downwards, so the top of the scale maps to 0 and its bottom to height. No clamp is
    // applied here; callers have to cope with a y that is far off or not finite.
    const float y = (float) height * (1.0f - getScaleDescription().interpolate ((float) value));
    return { x, y };
}

void TimeBasedValueLayer::paintView (juce::Graphics& g)
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();
    const juce::ScopedLock sl (lock);

    if (! hasDrawableData (range))
        return;

    // Only the points that reach into the clip, and one more on each side whose joining lines
    // cross it, are placed and drawn: a strip costs what the strip holds.
    const auto clip = g.getClipBounds();
    const auto xOf = [&range, w] (const Point& p) { return timeToX (p.position, range, w); };
    const float firstX = xOf (frontBuffer.front()), lastX = xOf (frontBuffer.back());
    auto begin = frontBuffer.cbegin(), end = frontBuffer.cend();

    // The binary searches need x to rise with the index; if the ends are not finite or reversed,
    // the whole buffer stays selected.
    if (std::isfinite (firstX) && std::isfinite (lastX) && firstX <= lastX)
    {
        const float from = (float) clip.getX() - paintMargin, to = (float) clip.getRight() + paintMargin;
        begin = std::partition_point (begin, end, [&] (const Point& p) { return xOf (p) < from; });
        end = std::partition_point (begin, end, [&] (const Point& p) { return xOf (p) <= to; });
        begin = begin == frontBuffer.cbegin() ? begin : std::prev (begin);
        end = end == frontBuffer.cend() ? end : std::next (end);
    }

    // Links the two index spaces: positions[i] belongs to frontBuffer[first + i], which is where
    // the breakAfter flags are looked up.
    const auto first = (std::size_t) (begin - frontBuffer.cbegin());
    std::vector<juce::Point<float>> positions;
    positions.reserve ((std::size_t) (end - begin));

    for (auto p = begin; p != end; ++p)
        positions.push_back (pointPosition (*p, range, w, h));

    g.setFillType (curveFills.get (getHighlightState()));

    // Tested on the whole buffer and not on the clipped part, so that separately painted strips of
    // the layer use the same drawing method.
    if (isDense (firstX, lastX, frontBuffer.size()))
        fillColumns (g, positions, first, juce::Range<int> (0, w).getIntersectionWith ({ clip.getX(), clip.getRight() }), h);
    else
        g.strokePath (buildPath (positions, first), juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (! drawsMarkers (frontBuffer, pixelsPerInterval))
        return;

    g.setFillType (markerFills.get (getHighlightState()));

    for (const auto& position : positions)
        g.fillEllipse (position.x - 2.5f, position.y - 2.5f, 5.0f, 5.0f);
}

bool TimeBasedValueLayer::drawsMarkers (const std::vector<Point>& points, int interval) const
{
    // A lone point has no line to show it, so it gets a marker in every mode.
    return markerMode == PointMarkerMode::always
        || (markerMode == PointMarkerMode::whenSparse && interval > 10)
        || points.size() == 1;
}

bool TimeBasedValueLayer::isDense (float firstX, float lastX, std::size_t count)
{
    // Dense means an average spacing of two pixels or less: 501 points across 1000 pixels have 500
    // gaps, and 1000 <= 2 * 500 holds.
    return count >= 2 && std::abs (lastX - firstX) <= 2.0f * (float) (count - 1);
}

juce::Path TimeBasedValueLayer::buildPath (const std::vector<juce::Point<float>>& positions, std::size_t first) const
{
    juce::Path path;

    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        // The flag sits on the point before the gap, so the previous point decides whether this
        // one starts a new piece.
        if (i == 0 || frontBuffer[first + i - 1].breakAfter)
            path.startNewSubPath (positions[i]);
        else
            path.lineTo (positions[i]);
    }

    return path;
}

void TimeBasedValueLayer::fillColumns (juce::Graphics& g, const std::vector<juce::Point<float>>& positions, std::size_t first,
                                       juce::Range<int> columns, int height) const
{
    if (columns.isEmpty())
        return;

    // The vertical extent of the curve in each pixel column, from every segment that crosses it.
    const int firstColumn = columns.getStart(), lastColumn = columns.getEnd() - 1;
    // The inverted start values mark a column that no segment touches; such a column fails the
    // test top <= bottom further down and draws nothing.
    std::vector<float> top ((std::size_t) columns.getLength(), std::numeric_limits<float>::max());
    std::vector<float> bottom (top.size(), std::numeric_limits<float>::lowest());
    // Keeps extreme values within ten pixels of the layer, so that spans stay short yet still run
    // past its edges.
    const auto limit = [height] (float y) { return juce::jlimit (-10.0f, (float) height + 10.0f, y); };

    for (std::size_t i = 0; i + 1 < positions.size(); ++i)
    {
        auto a = positions[i], b = positions[i + 1];

        if (frontBuffer[first + i].breakAfter || ! a.isFinite() || ! b.isFinite())
            continue;

        // Makes a the left end, as the column bounds and yAt assume; the line between the two is
        // the same either way.
        if (b.x < a.x)
            std::swap (a, b);

        if (b.x < (float) firstColumn || a.x >= (float) (lastColumn + 1))
            continue;

        const auto yAt = [a, b] (float x) { return b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : a.y; };
        const int from = std::max (firstColumn, (int) std::floor (a.x));
        const int to = std::min (lastColumn, (int) std::floor (b.x));

        // A segment from (2.5, 10) to (4.5, 20) gives y 10 to 12.5 in column 2, 12.5 to 17.5 in
        // column 3 and 17.5 to 20 in column 4. Neighbouring columns share a y, so the curve has no
        // holes.
        for (int c = from; c <= to; ++c)
        {
            const auto k = (std::size_t) (c - firstColumn);
            const float y1 = limit (yAt (std::max (a.x, (float) c)));
            // A vertical segment has no slope to follow, so its other end is taken directly and
            // the column covers the full height between both points.
            const float y2 = limit (b.x > a.x ? yAt (std::min (b.x, (float) (c + 1))) : b.y);
            top[k] = std::min ({ top[k], y1, y2 });
            bottom[k] = std::max ({ bottom[k], y1, y2 });
        }
    }

    juce::RectangleList<float> spans;

    for (int c = firstColumn; c <= lastColumn; ++c)
    {
        const auto k = (std::size_t) (c - firstColumn);
        // One pixel is added above and below, which gives a flat stretch the two-pixel thickness
        // of the stroked path: at y 50 it fills 49 to 51.
        if (top[k] <= bottom[k])
            spans.addWithoutMerging ({ (float) c, top[k] - 1.0f, 1.0f, bottom[k] - top[k] + 2.0f });
    }

    g.fillRectList (spans);
}

void TimeBasedValueLayer::repaintReplacedData()
{
    std::vector<Point> points;
    std::uint64_t swaps = 0;
    int interval = 0;

    {
        // Points, swap count and interval are read under one lock so that they describe the same
        // moment; the comparison runs later on the copy.
        const juce::ScopedLock sl (lock);
        points = frontBuffer;
        swaps = updater->getSwapCount();
        interval = pixelsPerInterval;
    }

    const auto range = getTimeRange();
    const int w = getWidth();
    const auto xOf = [&range, w] (const Point& p) { return timeToX (p.position, range, w); };
    const auto ofRange = [&range] (const std::vector<Point>& v)
    {
        return ! v.empty() && range.start.isValid() && range.end.isValid() && v.front().sampleRate >= 1.0
            && v.front().sampleRate == range.start.sampleRate && range.end.samples > range.start.samples;
    };
    // Switching between columns and stroke, or turning markers on or off, changes pixels even
    // where the points are equal, so strips suffice only if both sets are drawn the same way. The
    // ofRange tests come first because front() and back() need a point.
    const auto drawnAlike = [&]
    {
        return ofRange (shownPoints) && ofRange (points)
            && isDense (xOf (shownPoints.front()), xOf (shownPoints.back()), shownPoints.size())
                   == isDense (xOf (points.front()), xOf (points.back()), points.size())
            && drawsMarkers (shownPoints, shownPixelsPerInterval) == drawsMarkers (points, interval);
    };

    // After any other number of swaps, shownPoints is not the set that directly preceded this one,
    // and a difference against it could miss what was painted in between.
    if (isPlacingShown() && swaps == shownSwaps + 1 && drawnAlike())
    {
        const auto same = [] (const Point& a, const Point& b)
        {
            return a.value == b.value && a.sampleRate == b.sampleRate && a.breakAfter == b.breakAfter;
        };
        repaintChangedData (changedSpans (shownPoints, points, xOf, same, getHeight(), paintMargin));
    }
    else
    {
        repaintChangedData (std::nullopt);
    }

    shownPoints = std::move (points);
    shownPixelsPerInterval = interval;
    shownSwaps = swaps;
}

juce::Rectangle<int> TimeBasedValueLayer::getRepaintArea()
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();
    const juce::ScopedLock sl (lock);

    if (! hasDrawableData (range))
        return getLocalBounds();

    float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    float top = left, bottom = right;

    for (const auto& p : frontBuffer)
    {
        const auto position = pointPosition (p, range, w, h);

        // A value that maps nowhere (NaN) or to infinity adds nothing to the area.
        if (! std::isfinite (position.x) || ! std::isfinite (position.y))
            continue;

        left = std::min (left, position.x);
        right = std::max (right, position.x);
        top = std::min (top, position.y);
        bottom = std::max (bottom, position.y);
    }

    // Still inverted when no point had a finite position; the whole layer is the fallback.
    if (left > right)
        return getLocalBounds();

    const auto clampToInt = [] (float v) { return juce::roundToInt (juce::jlimit (-1.0e8f, 1.0e8f, v)); };
    return juce::Rectangle<int>::leftTopRightBottom (clampToInt (left), clampToInt (top), clampToInt (right), clampToInt (bottom))
        .expanded (2);
}

//==================================================================================================
InspectionDataSource::Result TimeBasedValueLayer::getValueAt (const Audio::Time& time, SearchMode mode)
{
    Result result;
    result.sourceName = getIdentifier().toString().toStdString();
    result.unit = getScaleDescription().getText();

    const auto range = getTimeRange();

    if (range.end.samples == range.start.samples)
        return result;

    const juce::ScopedLock sl (lock);

    if (frontBuffer.empty())
        return result;

    const auto target = time.samples;
    // Tells which half of the range the target is in, so that the linear scan starts from the end
    // that is likely nearer.
    const double f = (double) (target - range.start.samples) / (double) (range.end.samples - range.start.samples);
    const auto n = frontBuffer.size();
    std::size_t r = 0;

    if (f < 0.5)
    {
        // The first point after the target.
        while (r < n && frontBuffer[r].position <= target)
            ++r;
    }
    else
    {
        // Backwards to the earliest point not before the target.
        r = n;
        while (r > 0 && frontBuffer[r - 1].position >= target)
            --r;
    }

    // r splits the buffer: at 0 there is no previous point, at n no next one. The pointers stay
    // valid only while the lock is held.
    const Point* previous = r > 0 ? &frontBuffer[r - 1] : nullptr;
    const Point* next = r < n ? &frontBuffer[r] : nullptr;
    const Point* chosen = nullptr;

    switch (mode)
    {
        case SearchMode::atOrBefore: chosen = previous; break;
        case SearchMode::after:      chosen = next; break;
        // On a tie the earlier point wins: a target of 100 between points at 90 and 110 gives 90.
        case SearchMode::nearest:
            if (previous == nullptr)
                chosen = next;
            else if (next == nullptr)
                chosen = previous;
            else
                chosen = std::llabs (target - previous->position) <= std::llabs (next->position - target) ? previous : next;
            break;
    }

    // Before the first or after the last point there may be none in the wanted direction; the
    // result then carries just the source name and unit.
    if (chosen == nullptr)
        return result;

    auto value = juce::var (chosen->value);

    if (getValueTransform() != nullptr)
        value = applyValueTransforms (genericID, value);

    // Passing through float drops the digits beyond single precision, the precision the curve is
    // drawn with.
    result.value = (double) (float) (double) value;
    result.position = { chosen->position, chosen->sampleRate };
    result.found = true;
    return result;
}
