// What the data layers repaint when their data or their placing changes, and that a paint
// limited to a strip draws there exactly what a whole paint draws.

#include "HistoryTestSupport.h"
#include "ui/history/ChangedSpans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvala::test;
using Point = TimeBasedValueLayer::Point;
using Range = TimeBasedRangeLayer::Range;

namespace
{
const juce::Colour white (0xffffffff), red (0xffff0000);

/** White curves and bands with red markers. */
struct Style : juce::LookAndFeel_V4, TimeBasedValueLayer::LookAndFeelMethods, TimeBasedRangeLayer::LookAndFeelMethods
{
    juce::FillType getCurveFill (const TimeBasedValueLayer&, LayeredTimeLineView::LayerBaseView::HighlightState) override { return white; }
    juce::FillType getMarkerFill (const TimeBasedValueLayer&, LayeredTimeLineView::LayerBaseView::HighlightState) override { return red; }
    juce::FillType getBandFill (const TimeBasedRangeLayer&, LayeredTimeLineView::LayerBaseView::HighlightState) override
    {
        return juce::Colour (0x806080ff);
    }
    juce::FillType getOutlineFill (const TimeBasedRangeLayer&, LayeredTimeLineView::LayerBaseView::HighlightState) override
    {
        return white;
    }
};

/** Records the layer's repaints (JUCE hands every repaint of a component with a cached image to
    that image first) and paints the layer as usual. */
struct RepaintLog final : juce::CachedComponentImage
{
    explicit RepaintLog (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { areas.add (component.getLocalBounds()); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

juce::Image paintOf (juce::Component& c, juce::Rectangle<int> clip)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    image.clear (image.getBounds(), juce::Colour (0xffff00ff));
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    c.paintEntireComponent (g, false);
    return image;
}

/** The pixels of `strip` where the two images differ by more than JUCE's own rounding at the edge
    of a clip (a step or two per channel in the last column). */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> strip)
{
    int count = 0;
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            count += coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 3) ? 0 : 1;
    return count;
}

/** A layer of 300 x 100 over 0..3000 samples (x = position / 10) in its view, styled, with a
    provider whose records the test replaces. */
template <typename Layer, typename Provider, typename Record>
struct Scene
{
    explicit Scene (std::vector<Record> records)
    {
        auto p = std::make_unique<Provider> (records, log);
        provider = p.get();
        auto l = std::make_unique<Layer> ("layer", std::move (p));
        l->setScaleDescription (levelScale());
        l->setLookAndFeel (&style);
        holder = std::make_unique<ViewWithLayer> (std::move (l), juce::Rectangle<int> (0, 0, 300, 100), rangeAt (0, 3000));
        repaints = new RepaintLog (*holder->layer);
        holder->layer->setCachedComponentImage (repaints);
        waitForSwap (0);
    }

    ~Scene() { holder->layer->setLookAndFeel (nullptr); }

    Layer& layer() const { return *static_cast<Layer*> (holder->layer); }

    /** Waits until a fill more than the `fillsBefore` completed ones has completed and the
        repaints came. The thread asks its provider again only in a pass that nobody forced, after
        the last pass has swapped its buffer and posted its repaint: that question is awaited,
        then the repaint delivered. */
    void waitForSwap (int fillsBefore)
    {
        ASSERT_TRUE (pumpUntil ([&] { return log->completeFills.load() > fillsBefore; }));
        const int asked = log->hasChangedCalls.load();
        ASSERT_TRUE (pumpUntil ([&] { return log->hasChangedCalls.load() > asked; }));
        drainMessages();
    }

    /** The records change and the provider says so once. */
    void replace (std::vector<Record> records)
    {
        const int fills = log->completeFills;
        provider->replaceRecords (std::move (records));
        repaints->areas.clear();
        log->changedOnce = true;
        waitForSwap (fills);
    }

    void paintWhole() { (void) paintOf (holder->view, holder->view.getLocalBounds()); }

    Style style;
    std::shared_ptr<ProviderLog> log = std::make_shared<ProviderLog>();
    Provider* provider = nullptr;
    std::unique_ptr<ViewWithLayer> holder;
    RepaintLog* repaints = nullptr; // owned by the layer
};

using CurveScene = Scene<TimeBasedValueLayer, FixedValueProvider, Point>;
using BandScene = Scene<TimeBasedRangeLayer, FixedRangeProvider, Range>;
using RegionsScene = Scene<TimeRegionsLayer, FixedRegionsProvider, Audio::TimeRange>;

std::vector<Point> zigzag (std::int64_t first, std::int64_t last, std::int64_t step)
{
    std::vector<Point> points;
    for (auto p = first; p <= last; p += step)
        points.push_back ({ (p / step) % 2 == 0 ? -50.0 : -10.0, p, 48000.0, false });
    return points;
}

std::vector<Range> band (std::int64_t first, std::int64_t last, std::int64_t step)
{
    std::vector<Range> records;
    for (auto p = first; p <= last; p += step)
        records.push_back ({ p, 48000.0, (p / step) % 2 == 0 ? -50.0 : -40.0, (p / step) % 3 == 0 ? -20.0 : -5.0, false });
    return records;
}

/** Records for the pure function: x = position / 10. */
struct R
{
    std::int64_t position;
    double value;
    bool breakAfter = false;
};

juce::RectangleList<int> spansOf (const std::vector<R>& before, const std::vector<R>& after, int maxAreas = 4, bool noScale = false)
{
    const auto xOf = [noScale] (const R& r) { return noScale ? std::numeric_limits<float>::quiet_NaN() : (float) r.position / 10.0f; };
    const auto same = [] (const R& a, const R& b) { return a.value == b.value && a.breakAfter == b.breakAfter; };
    return changedSpans (before, after, xOf, same, 50, 4.0f, maxAreas);
}

std::vector<R> run (std::int64_t first, std::int64_t last, std::int64_t step = 100)
{
    std::vector<R> records;
    for (auto p = first; p <= last; p += step)
        records.push_back ({ p, 1.0 });
    return records;
}

std::vector<R> changedAt (std::vector<R> records, std::initializer_list<std::int64_t> positions)
{
    for (auto& r : records)
        for (auto p : positions)
            if (r.position == p)
                r.value = 2.0;
    return records;
}
} // namespace

TEST (ChangedSpans, MarkTheStretchBetweenTheNeighboursOfEachChange)
{
    using Rects = std::vector<juce::Rectangle<int>>;
    const auto rects = [] (const juce::RectangleList<int>& list) { return Rects (list.begin(), list.end()); };
    auto broken = run (0, 500);
    broken[2].breakAfter = true;

    const struct
    {
        const char* what;
        juce::RectangleList<int> spans;
        Rects expected;
    } cases[] = {
        { "nothing changed", spansOf (run (0, 500), run (0, 500)), {} },
        { "a record appended", spansOf (run (0, 200), run (0, 300)), { { 16, 0, 18, 50 } } },
        { "a value changed", spansOf (run (0, 500), changedAt (run (0, 500), { 300 })), { { 16, 0, 28, 50 } } },
        { "a break set", spansOf (run (0, 500), broken), { { 6, 0, 28, 50 } } },
        { "scrolled: first dropped, one appended", spansOf (run (0, 500), run (100, 600)), { { -4, 0, 18, 50 }, { 46, 0, 18, 50 } } },
        { "changes close together join", spansOf (run (0, 500), changedAt (run (0, 500), { 100, 200 })), { { -4, 0, 38, 50 } } },
        { "more strips than allowed become their box",
          spansOf (run (0, 2000), changedAt (run (0, 2000), { 200, 800, 1400 }), 2), { { 6, 0, 148, 50 } } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rects (c.spans), c.expected) << c.what;

    // Records placed nowhere: all of the layer.
    EXPECT_TRUE (spansOf (run (0, 200), run (0, 300), 4, true).getBounds().contains (juce::Rectangle<int> (0, 0, 100000, 50)));
}

TEST (LayerRepaintAreas, AStripIsPaintedAsTheWholeLayerPaintsIt)
{
    // Sparse and dense curves, with markers, and a band with a break: each strip of a paint
    // limited to it equals the same strip of a whole paint.
    CurveScene sparse (zigzag (0, 3000, 230));
    sparse.layer().setPointMarkerMode (TimeBasedValueLayer::PointMarkerMode::always);
    CurveScene dense (zigzag (0, 3000, 7));
    auto records = band (0, 3000, 170);
    records[8].breakAfter = true;
    BandScene bandScene (records);

    for (auto* view : { &sparse.holder->view, &dense.holder->view, &bandScene.holder->view })
    {
        const auto whole = paintOf (*view, view->getLocalBounds());
        writePng (whole, "strip-reference");

        for (const auto strip : { juce::Rectangle<int> (0, 0, 4, 100), juce::Rectangle<int> (97, 0, 5, 100),
                                  juce::Rectangle<int> (131, 0, 40, 100), juce::Rectangle<int> (293, 0, 7, 100),
                                  juce::Rectangle<int> (24, 0, 6, 100), juce::Rectangle<int> (18, 0, 6, 100) })
            EXPECT_EQ (differingPixels (whole, paintOf (*view, strip), strip), 0) << strip.toString();
    }
}

TEST (LayerRepaintAreas, NewDataRepaintsOnlyWhereItChanged)
{
    CurveScene curve (zigzag (0, 2000, 100));
    curve.paintWhole();

    // One point more at the end: one strip from the last old point to the new one.
    curve.replace (zigzag (0, 2100, 100));
    EXPECT_EQ (curve.repaints->areas.getBounds(), juce::Rectangle<int> (184, 0, 42, 100));

    // A changed range changes every place: the next data repaint the box of the curve and of
    // what the strips drew, until the layer was painted whole again.
    const int fills = curve.log->completeFills;
    curve.holder->view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (0, 3300)));
    curve.waitForSwap (fills);
    curve.replace (zigzag (0, 2200, 100));
    EXPECT_GE (curve.repaints->areas.getBounds().getWidth(), 190);

    curve.paintWhole();
    curve.replace (zigzag (0, 2300, 100));
    EXPECT_LE (curve.repaints->areas.getBounds().getWidth(), 42);

    // Unchanged data repaints nothing.
    curve.paintWhole();
    curve.replace (zigzag (0, 2300, 100));
    EXPECT_TRUE (curve.repaints->areas.isEmpty()) << curve.repaints->areas.getBounds().toString();
}

TEST (LayerRepaintAreas, BandsAndRegionsRepaintTheirChangesToo)
{
    BandScene b (band (0, 2000, 100));
    b.paintWhole();
    b.replace (band (0, 2100, 100));
    EXPECT_EQ (b.repaints->areas.getBounds(), juce::Rectangle<int> (184, 0, 42, 100));

    // A region that grows by 20 pixels repaints those 20 pixels; one that goes repaints itself.
    RegionsScene r ({ rangeAt (0, 1000), rangeAt (2000, 2500) });
    r.paintWhole();
    r.replace ({ rangeAt (0, 1200), rangeAt (2000, 2500) });
    EXPECT_EQ (r.repaints->areas.getBounds(), juce::Rectangle<int> (100, 0, 20, 100));

    r.paintWhole();
    r.replace ({ rangeAt (0, 1200) });
    EXPECT_EQ (r.repaints->areas.getBounds(), juce::Rectangle<int> (200, 0, 50, 100));

    // Highlighting restyles the layer: the next change repaints its box (with the place the box
    // had when it was last repainted).
    r.paintWhole();
    r.holder->view.highlightLayer ("layer", true);
    r.replace ({ rangeAt (0, 1300) });
    EXPECT_TRUE (r.repaints->areas.getBounds().contains (juce::Rectangle<int> (0, 0, 130, 100)));
}
