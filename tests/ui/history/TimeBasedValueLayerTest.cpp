#include "HistoryTestSupport.h"
#include "ui/history/TruePeakLayer.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Point = TimeBasedValueLayer::Point;
using Mode = InspectionDataSource::SearchMode;

namespace
{
const juce::Colour white (0xffffffff), black (0xff000000), red (0xffff0000);

/** Red markers, white curve. */
struct CurveStyle : juce::LookAndFeel_V4, TimeBasedValueLayer::LookAndFeelMethods
{
    juce::FillType getCurveFill (const TimeBasedValueLayer&, LayeredTimeLineView::LayerBaseView::HighlightState) override { return white; }
    juce::FillType getMarkerFill (const TimeBasedValueLayer&, LayeredTimeLineView::LayerBaseView::HighlightState) override { return red; }
};

/** A curve layer of `bounds` over `range` with fixed points, drawn once they arrived. */
struct Curve
{
    template <typename Layer = TimeBasedValueLayer>
    static Curve make (std::vector<Point> points, juce::Rectangle<int> bounds, Audio::TimeRange range,
                       juce::LookAndFeel* style = nullptr)
    {
        auto log = std::make_shared<ProviderLog>();
        auto layer = std::make_unique<Layer> ("momentary", std::make_unique<FixedValueProvider> (points, log));
        layer->setScaleDescription (levelScale());

        if (style != nullptr)
            layer->setLookAndFeel (style);

        Curve c { std::make_unique<ViewWithLayer> (std::move (layer), bounds, range), log };
        waitForRecords ([&c] { return c.curve().getPoints(); }, points.size());
        return c;
    }

    ~Curve()
    {
        if (holder != nullptr)
            curve().setLookAndFeel (nullptr);
    }

    Curve (Curve&&) = default;

    TimeBasedValueLayer& curve() const { return *static_cast<TimeBasedValueLayer*> (holder->layer); }

    std::unique_ptr<ViewWithLayer> holder;
    std::shared_ptr<ProviderLog> log;
};

Point at (std::int64_t position, double value, bool breakAfter = false, double rate = 48000.0)
{
    return { value, position, rate, breakAfter };
}
} // namespace

TEST (TimeBasedValueLayer, StepIsThePowerOfTwoNearestToTheSamplesPerPixel)
{
    struct Case { std::int64_t span; int width; std::uint32_t step; };
    for (const auto& c : { Case { 1000, 100, 8 }, Case { 1200, 100, 16 }, Case { 50, 100, 0 },
                           Case { 100, 100, 1 }, Case { 300, 100, 4 }, Case { 600, 100, 8 }, Case { 1000, 0, 0 } })
        EXPECT_EQ (TimeBasedValueLayer::computeStep (c.span, c.width), c.step) << c.span << " on " << c.width;

    // The provider is asked with that step at the range start's rate.
    auto c = Curve::make ({ at (10, -30.0) }, { 0, 0, 100, 50 }, rangeAt (0, 1200));
    EXPECT_EQ (c.log->lastStep.load(), 16);
}

TEST (TimeBasedValueLayer, DrawsTheCurveAndBreaksItAfterMarkedPoints)
{
    // 100 x 60 over 0..1000 samples: x = position / 10, y = 60 * value / -60.
    for (bool breakAfter : { false, true })
    {
        auto c = Curve::make ({ at (100, -30.0, breakAfter), at (500, -30.0), at (900, -10.0) }, { 0, 0, 100, 60 }, rangeAt (0, 1000));
        const auto image = renderToPng (c.holder->view, breakAfter ? "broken" : "joined");

        EXPECT_EQ (coloursClose (pixelAt (image, { 30, 30 }), white, 40), ! breakAfter) << "between the first two points";
        EXPECT_TRUE (pixelIs (image, { 60, 25 }, white, 60)) << "between the second and third";
        EXPECT_TRUE (pixelIs (image, { 30, 5 }, black)) << "nothing elsewhere";
    }
}

TEST (TimeBasedValueLayer, DrawsADenseCurveColumnByColumn)
{
    // 200 points on 100 pixels: a flat stretch at -30 (y 30), a break, then a zigzag between
    // -40 and -20 (y 40 and 20).
    std::vector<Point> points;
    for (int i = 0; i < 200; ++i)
        points.push_back (at (i * 5, i < 80 ? -30.0 : (i % 2 == 0 ? -40.0 : -20.0), i == 79));
    auto c = Curve::make (points, { 0, 0, 100, 60 }, rangeAt (0, 1000));
    const auto image = renderToPng (c.holder->view);

    // The flat stretch is two pixels high, like a 2-pixel stroke.
    EXPECT_TRUE (pixelIs (image, { 20, 29 }, white, 40));
    EXPECT_TRUE (pixelIs (image, { 20, 30 }, white, 40));
    EXPECT_TRUE (pixelIs (image, { 20, 27 }, black, 8));
    EXPECT_TRUE (pixelIs (image, { 20, 32 }, black, 8));

    // Nothing across the break (between x 39.5 and 40): column 39 holds the flat line only; the
    // zigzag fills its columns.
    EXPECT_EQ (countPixelsUnlike (image, { 39, 0, 1, 27 }, black, 8), 0);
    EXPECT_EQ (countPixelsUnlike (image, { 39, 33, 1, 27 }, black, 8), 0);
    for (int x : { 50, 70, 98 })
        EXPECT_EQ (countPixels (image, { x, 21, 1, 18 }, white, 40), 18) << x;
}

TEST (TimeBasedValueLayer, MarksPointsWhenSingleOrSparse)
{
    CurveStyle style;
    const auto range = rangeAt (0, 48000); // one second

    {
        auto single = Curve::make ({ at (24000, -30.0) }, { 0, 0, 100, 60 }, range, &style);
        EXPECT_TRUE (pixelIs (render (single.holder->view), { 50, 30 }, red)) << "a single point is always marked";
    }

    // Over one second the curve advances width / 10 pixels per 0.1 s interval: 10 is not sparse,
    // 11 is.
    for (int width : { 100, 110 })
    {
        auto c = Curve::make ({ at (0, -30.0), at (24000, -30.0), at (48000, -30.0) }, { 0, 0, width, 60 }, range, &style);
        c.curve().setPointMarkerMode (TimeBasedValueLayer::PointMarkerMode::whenSparse);
        EXPECT_EQ (c.curve().getPixelsPerInterval(), width / 10);
        const auto image = render (c.holder->view);
        EXPECT_EQ (countPixels (image, { width / 2 - 2, 27, 5, 7 }, red, 60) > 0, width == 110) << width;
    }
}

TEST (TimeBasedValueLayer, PointsOfAnotherRateAreNotDrawn)
{
    auto c = Curve::make ({ at (100, -30.0, false, 44100.0), at (900, -30.0, false, 44100.0) }, { 0, 0, 100, 60 }, rangeAt (0, 1000));
    EXPECT_EQ (countPixelsUnlike (render (c.holder->view), { 0, 0, 100, 60 }, black), 0);
    EXPECT_EQ (c.curve().getRepaintArea(), juce::Rectangle<int> (0, 0, 100, 60));

    // Of the shown rate: the box of the points plus 2 pixels.
    auto d = Curve::make ({ at (100, -30.0), at (900, -12.0) }, { 0, 0, 100, 60 }, rangeAt (0, 1000));
    EXPECT_EQ (d.curve().getRepaintArea(), juce::Rectangle<int>::leftTopRightBottom (8, 10, 92, 32));
}

TEST (TimeBasedValueLayer, InspectionFindsThePointBeforeAfterOrNearest)
{
    // Points at 200, 400 and 800 of a range 0..1000.
    auto c = Curve::make ({ at (200, -20.0), at (400, -40.0), at (800, -23.456) }, { 0, 0, 100, 60 }, rangeAt (0, 1000));
    auto& layer = c.curve();

    struct Case { std::int64_t target; Mode mode; bool found; std::int64_t position; };
    const Case cases[] = {
        { 300, Mode::nearest, true, 200 },     // equidistant: the earlier one
        { 310, Mode::nearest, true, 400 },
        { 100, Mode::atOrBefore, false, 0 },   // before the first point: nothing before it
        { 100, Mode::after, true, 200 },
        { 900, Mode::after, false, 0 },        // after the last point: nothing after it
        { 900, Mode::atOrBefore, true, 800 },
        { 400, Mode::atOrBefore, true, 400 },  // first half: a point at the target lies before it
        { 400, Mode::after, true, 800 },
        { 800, Mode::atOrBefore, true, 400 },  // second half: a point at the target lies after it
        { 800, Mode::after, true, 800 },
        { 800, Mode::nearest, true, 800 },
    };

    for (const auto& k : cases)
    {
        const auto r = layer.getValueAt ({ k.target, 48000.0 }, k.mode);
        EXPECT_EQ (r.found, k.found) << k.target << " mode " << (int) k.mode;
        EXPECT_EQ (r.sourceName, "momentary");
        EXPECT_EQ (r.unit, "LUFS");

        if (k.found)
            EXPECT_EQ (r.position, Audio::Time (k.position, 48000.0)) << k.target << " mode " << (int) k.mode;
        else
            EXPECT_TRUE (r.value.isVoid());
    }

    EXPECT_EQ ((double) layer.getValueAt ({ 800, 48000.0 }, Mode::nearest).value, (double) -23.456f) << "rounded to float";
}

TEST (TimeBasedValueLayer, AValueTransformMovesTheCurveAndTheInspectedValue)
{
    struct PlusTen : ComponentView::ValueTransform
    {
        bool appliesTo (ViewValueIdentifier id) const override { return id == TimeBasedValueLayer::genericID; }
        juce::var transform (ViewValueIdentifier, const juce::var& v) const override { return (double) v + 10.0; }
    };

    auto c = Curve::make ({ at (100, -40.0), at (900, -40.0) }, { 0, 0, 100, 60 }, rangeAt (0, 1000));
    EXPECT_TRUE (pixelIs (render (c.holder->view), { 50, 40 }, white, 40));
    c.curve().addValueTransform (std::make_unique<PlusTen>());
    const auto image = render (c.holder->view);
    EXPECT_TRUE (pixelIs (image, { 50, 30 }, white, 40));
    EXPECT_TRUE (pixelIs (image, { 50, 40 }, black));
    EXPECT_EQ ((double) c.curve().getValueAt ({ 100, 48000.0 }, Mode::nearest).value, -30.0);
}

TEST (TruePeakLayer, DrawsAMarkPerPointOverItsBackground)
{
    const juce::Colour background (0x80000000);
    auto c = Curve::make<TruePeakLayer> ({ at (2500, -1.0), at (5000, 0.5) }, { 0, 0, 100, 40 }, rangeAt (0, 10000));
    auto& layer = dynamic_cast<TruePeakLayer&> (c.curve());
    const auto image = renderToPng (c.holder->view);

    // Lines from y 2 to h - 2 at x 25 and 50 (one pixel wide, straddling the pixel edge).
    for (int x : { 25, 50 })
    {
        EXPECT_GT (countPixelsUnlike (image, { x - 1, 3, 2, 34 }, black, 20), 30) << x;
        EXPECT_EQ (countPixelsUnlike (image, { x - 1, 0, 2, 1 }, black, 20), 0) << x;
    }
    EXPECT_EQ (countPixelsUnlike (image, { 30, 0, 15, 40 }, black, 2), 0) << "the background only (half black over black)";

    // The repaint area spans the full height over the marks.
    const auto area = layer.getRepaintArea();
    EXPECT_EQ (area.getY(), 0);
    EXPECT_EQ (area.getHeight(), 40);
    EXPECT_LE (area.getX(), 23);
    EXPECT_GE (area.getRight(), 53);
}

TEST (TruePeakLayer, PixelAlignedBarsNeedRoom)
{
    // x = 24.6 on 100 pixels over 0..1000: a bar from x 25 to 26, but only when h - 2 > 2.
    for (int height : { 40, 4 })
    {
        auto c = Curve::make<TruePeakLayer> ({ at (246, -1.0) }, { 0, 0, 100, height }, rangeAt (0, 1000));
        dynamic_cast<TruePeakLayer&> (c.curve()).setPixelAlignedMarks (true);
        const auto image = render (c.holder->view);

        if (height == 40)
        {
            EXPECT_TRUE (pixelIs (image, { 25, 20 }, white));
            EXPECT_TRUE (pixelIs (image, { 24, 20 }, black, 2));
            EXPECT_TRUE (pixelIs (image, { 26, 20 }, black, 2));
            EXPECT_TRUE (pixelIs (image, { 25, 1 }, black, 2));
        }
        else
        {
            EXPECT_EQ (countPixelsUnlike (image, { 0, 0, 100, 4 }, black, 2), 0);
        }
    }
}
