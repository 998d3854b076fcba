/*
 * Draws a band between two curves from records that a background thread prepares. The updater asks
 * the provider for records at a step fitted to the shown span and width, and they are swapped into
 * frontBuffer under the lock. paintView turns them into closed polygons, while repaintReplacedData
 * compares them with the last set it saw to keep the repainted area small. vertex places the
 * points for both painting and the repaint area, so the two agree. The provider must be set before
 * the thread starts, and the thread must end before the members go.
 */
#include "ui/history/TimeBasedRangeLayer.h"

#include "ui/history/ChangedSpans.h"
#include "ui/history/LayerTimeLineViewLayerUpdaterBase.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

//==================================================================================================
class TimeBasedRangeLayer::ThreadedUpdater final : public LayerTimeLineViewLayerUpdaterBase<TimeBasedRangeLayer>
{
public:
    using LayerTimeLineViewLayerUpdaterBase::LayerTimeLineViewLayerUpdaterBase;
    // Stops here and not later in the base, because the running thread calls this class's update()
    // and writes back, and both are gone once this destructor has finished.
    ~ThreadedUpdater() override { stop(); }

private:
    bool update() override
    {
        return fillAndSwap (back, layer.frontBuffer, layer.lock, [this] (DataProvider& source, Audio::TimeRange& range, int width)
        {
            const Audio::Time step { computeStep (range.end.samples - range.start.samples, width), range.start.sampleRate };
            source.fillData (range, step, back, abort);
        });
    }

    std::vector<Range> back;
};

//==================================================================================================
TimeBasedRangeLayer::TimeBasedRangeLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> dataProvider)
    : LayerBaseView (identifier),
      updater (std::make_unique<ThreadedUpdater> (*this))
{
    // Must come before start(): getDataProvider() hands out the pointer without a lock, which
    // holds only because it is not replaced once the thread runs.
    provider = std::move (dataProvider);
    updater->start();
}

TimeBasedRangeLayer::~TimeBasedRangeLayer()
{
    // The thread ends before the lock, the buffers and the provider go.
    updater.reset();
}

std::int64_t TimeBasedRangeLayer::computeStep (std::int64_t span, int width) noexcept
{
    if (width <= 0)
        return 0;

    // For example, 480000 samples on 1000 pixels give 480 per pixel; log2 of that is about 8.91,
    // rounded to 9, so the step is 512.
    const auto samplesPerPixel = std::llround ((double) span * (1.0 / (double) width));

    // Zero has no finite logarithm, so spans that round to no whole sample per pixel leave here.
    if (samplesPerPixel <= 0)
        return 0;

    return (std::int64_t) std::pow (2.0, std::round (std::log2 ((double) samplesPerPixel)));
}

std::vector<TimeBasedRangeLayer::Range> TimeBasedRangeLayer::getRecords() const
{
    const juce::ScopedLock sl (lock);
    return frontBuffer;
}

//==================================================================================================
void TimeBasedRangeLayer::refreshFills()
{
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    // Keeps the fills as they are, which means the white defaults if no style has supplied any.
    if (methods == nullptr)
        return;

    bandFills.refresh ([&] (HighlightState s) { return methods->getBandFill (*this, s); });
    outlineFills.refresh ([&] (HighlightState s) { return methods->getOutlineFill (*this, s); });
}

bool TimeBasedRangeLayer::scrollsWithTime() const
{
    return bandFills.areSameAlongX() && outlineFills.areSameAlongX();
}

void TimeBasedRangeLayer::valueChanged (ViewValueIdentifier id)
{
    passValueChangeTo (*updater, id);
}

void TimeBasedRangeLayer::afterResized()
{
    refreshFills();
    updater->forceUpdateIfShowable();
}

void TimeBasedRangeLayer::afterLookAndFeelChanged()
{
    refreshFills();
    updater->forceUpdateIfShowable();
}

void TimeBasedRangeLayer::highlightStateChanged()
{
    requestRepaint ({});
}

//==================================================================================================
bool TimeBasedRangeLayer::hasRecordsOfRate (const Audio::TimeRange& range) const
{
    // Positions count samples at the record's own rate, so they can only be placed on a range of
    // the same rate. Only the first record is checked; the rest are taken to share its rate.
    return ! frontBuffer.empty() && range.start.isValid() && range.end.isValid()
        && frontBuffer.front().sampleRate >= 1.0 && frontBuffer.front().sampleRate == range.start.sampleRate;
}

juce::Point<int> TimeBasedRangeLayer::vertex (const Range& r, bool upper, const Audio::TimeRange& range, int width, int height) const
{
    auto value = upper ? r.maxValue : r.minValue;

    if (getValueTransform() != nullptr)
        value = (double) applyValueTransforms (genericID, value);

    // Clamped to the scale: the band flattens at the layer's top and bottom.
    const auto relative = juce::jlimit (0.0f, 1.0f, getScaleDescription().interpolate ((float) value));
    // Limits the value before rounding, because a record far outside a narrow range can have an x
    // that no int holds.
    const auto clampToInt = [] (float v) { return juce::roundToInt (juce::jlimit (-1.0e8f, 1.0e8f, v)); };
    return { clampToInt (timeToX (r.position, range, width)), clampToInt ((float) height * (1.0f - relative)) };
}

void TimeBasedRangeLayer::paintView (juce::Graphics& g)
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();
    const juce::ScopedLock sl (lock);

    if (frontBuffer.size() < 2 || ! hasRecordsOfRate (range))
        return;

    // Only the records that reach into the clip, and one more on each side, are drawn; the band
    // is closed beyond the clip, where its closing edge and that edge's outline are not seen.
    const auto [windowBegin, windowEnd] = recordsReaching (g.getClipBounds(), range);
    juce::Path path;
    std::size_t first = windowBegin;

    while (first < windowEnd)
    {
        auto last = first;

        // Extends the run up to the record that carries breakAfter or to the window's end. With
        // five records and the flag on index 2, the polygons cover 0 to 2 and 3 to 4.
        while (last + 1 < windowEnd && ! frontBuffer[last].breakAfter)
            ++last;

        path.startNewSubPath (vertex (frontBuffer[first], true, range, w, h).toFloat());

        for (auto i = first; i <= last; ++i)
            path.lineTo (vertex (frontBuffer[i], true, range, w, h).toFloat());

        // Walks the lower edge back from last to first. The index is unsigned, so the test comes
        // before the decrement and the loop also ends when first is 0.
        for (auto i = last + 1; i-- > first;)
            path.lineTo (vertex (frontBuffer[i], false, range, w, h).toFloat());

        path.closeSubPath();
        first = last + 1;
    }

    g.setFillType (bandFills.get (getHighlightState()));
    g.fillPath (path);
    g.setFillType (outlineFills.get (getHighlightState()));
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

std::pair<std::size_t, std::size_t> TimeBasedRangeLayer::recordsReaching (juce::Rectangle<int> clip, const Audio::TimeRange& range) const
{
    const int w = getWidth();
    const auto xOf = [&range, w] (const Range& r) { return timeToX (r.position, range, w); };
    const float firstX = xOf (frontBuffer.front()), lastX = xOf (frontBuffer.back());

    // The binary searches below need x to rise with the index. When the ends are not finite or run
    // backwards, the whole buffer is returned, which costs time but leaves nothing out.
    if (! (std::isfinite (firstX) && std::isfinite (lastX) && firstX <= lastX))
        return { 0, frontBuffer.size() };

    const float from = (float) clip.getX() - paintMargin, to = (float) clip.getRight() + paintMargin;
    // A clip from x 100 to 120 selects the records from 84 to 136, then one neighbour on each
    // side, whose joining edges may cross the clip.
    auto begin = std::partition_point (frontBuffer.cbegin(), frontBuffer.cend(), [&] (const Range& r) { return xOf (r) < from; });
    auto end = std::partition_point (begin, frontBuffer.cend(), [&] (const Range& r) { return xOf (r) <= to; });
    begin = begin == frontBuffer.cbegin() ? begin : std::prev (begin);
    end = end == frontBuffer.cend() ? end : std::next (end);
    return { (std::size_t) (begin - frontBuffer.cbegin()), (std::size_t) (end - frontBuffer.cbegin()) };
}

void TimeBasedRangeLayer::repaintReplacedData()
{
    std::vector<Range> records;
    std::uint64_t swaps = 0;

    {
        // Records and swap count are taken under one lock so that they belong together; the
        // comparison then runs on the copy without holding up the updater.
        const juce::ScopedLock sl (lock);
        records = frontBuffer;
        swaps = updater->getSwapCount();
    }

    const auto range = getTimeRange();
    const int w = getWidth();
    const auto drawable = [&range] (const std::vector<Range>& v)
    {
        return v.size() >= 2 && range.start.isValid() && range.end.isValid() && v.front().sampleRate >= 1.0
            && v.front().sampleRate == range.start.sampleRate && range.end.samples > range.start.samples;
    };

    // Strips are enough only if exactly one swap has happened since the last call. After more, a
    // buffer that is not in shownRecords may have been painted in between, and the comparison
    // would not know its pixels.
    if (isPlacingShown() && swaps == shownSwaps + 1 && drawable (shownRecords) && drawable (records))
    {
        const auto xOf = [&range, w] (const Range& r) { return timeToX (r.position, range, w); };
        const auto same = [] (const Range& a, const Range& b)
        {
            return a.minValue == b.minValue && a.maxValue == b.maxValue && a.sampleRate == b.sampleRate && a.breakAfter == b.breakAfter;
        };
        repaintChangedData (changedSpans (shownRecords, records, xOf, same, getHeight(), paintMargin));
    }
    else
    {
        repaintChangedData (std::nullopt);
    }

    shownRecords = std::move (records);
    shownSwaps = swaps;
}

juce::Rectangle<int> TimeBasedRangeLayer::getRepaintArea()
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();
    const juce::ScopedLock sl (lock);

    if (! hasRecordsOfRate (range))
        return getLocalBounds();

    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    int top = left, bottom = right;

    for (const auto& r : frontBuffer)
    {
        for (bool upper : { true, false })
        {
            const auto v = vertex (r, upper, range, w, h);
            left = std::min (left, v.x);
            right = std::max (right, v.x);
            top = std::min (top, v.y);
            bottom = std::max (bottom, v.y);
        }
    }

    const auto box = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    return box.expanded (5);
}
