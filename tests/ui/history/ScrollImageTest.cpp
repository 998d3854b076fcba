#include "HistoryScene.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;

namespace
{
constexpr int width = 200, height = 120;
// Samples per pixel that are not whole: steps land between samples.
constexpr std::int64_t span = 48000 + 77;

/** A history view of lower layers that scroll with time (grid lines, regions, band, curve) under
    one that does not (the integrated line and its label), with fixed records over ten seconds;
    the providers report a change at every poll, as while measuring. */
struct ScrollingView
{
    explicit ScrollingView (bool scrollImage)
    {
        ensureJuceStarted();
        juce::LookAndFeel::setDefaultLookAndFeel (&style);
        view.setLookAndFeel (&style);
        view.setScrollImageEnabled (scrollImage);
        view.setColour (LayeredTimeLineView::backgroundColourId, juce::Colour (0xff171b21));

        std::vector<TimeBasedValueLayer::Point> points;
        std::vector<TimeBasedRangeLayer::Range> band;
        for (std::int64_t p = 0; p < 480000; p += 150)
        {
            const double v = -30.0 + 20.0 * std::sin ((double) p / 9000.0);
            points.push_back ({ v, p, 48000.0, p % 96000 == 94950 });
            band.push_back ({ p, 48000.0, v - 6.0, v + 4.0, false });
        }

        auto grid = std::make_unique<GridLayer> ("gridHidingTimeLabels");
        grid->setValue (GridLayer::ViewableIDs::hideTimeLabels, true);
        grid->setValue (GridLayer::ViewableIDs::hideScaleLabels, true);
        grid->setColour (GridLayer::lineColourId, juce::Colour (0xff3c3d43));
        auto& lines = *grid;
        add (std::move (grid));
        // Labelled level lines, which start right of where the other grid puts its labels.
        lines.setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (-23.0f, 0.0f, 0.0f, 20, lines));
        add (std::make_unique<TimeRegionsLayer> ("notMeasuredRegions", std::make_unique<FixedRegionsProvider> (
            std::vector<Audio::TimeRange> { rangeAt (70000, 91000), rangeAt (150000, 152000) }, log)));
        add (std::make_unique<TimeBasedRangeLayer> ("variance", std::make_unique<FixedRangeProvider> (band, log)));
        add (std::make_unique<TimeBasedValueLayer> ("momentary", std::make_unique<FixedValueProvider> (points, log)));
        auto integrated = std::make_unique<TimeInvariantValueLayer> ("integrated");
        integrated->setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, -23.0);
        integrated->setValue (TimeInvariantValueLayer::ViewableIDs::label, "IL");
        add (std::move (integrated));

        view.setVisible (true);
        view.setBounds (0, 0, width, height);
        log->changed = true;
    }

    ~ScrollingView()
    {
        view.setLookAndFeel (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault);
    }

    void add (std::unique_ptr<LayeredTimeLineView::LayerBaseView> layer)
    {
        layer->setScaleDescription (historyLoudnessScale());
        view.addLayer (std::move (layer));
    }

    /** Shows `range` and waits for the next fill of every provider to be delivered. */
    void show (const Audio::TimeRange& range)
    {
        view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (range));
        const int before = log->completeFills.load();
        pumpUntil ([&] { return log->completeFills.load() >= before + 3; });
        pumpMessages (30);
    }

    juce::LookAndFeel* const previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    HistoryStyle style;
    std::shared_ptr<ProviderLog> log = std::make_shared<ProviderLog>();
    LayeredTimeLineView view;
};

/** The pixels of `a` and `b` that differ by more than the few levels by which an antialiased edge
    may differ where a path is cut at the edge of a paint. */
int pixelsUnlike (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y)) ? 0 : 1;
    return count;
}
} // namespace

TEST (ScrollImage, FollowingThePlayHeadShowsWhatAFreshPaintShows)
{
    ScrollingView scrolled (true);
    scrolled.show (rangeAt (0, span));
    render (scrolled.view);

    // Ahead in steps of a few pixels and fractions of one, past the image's width in all (the
    // image wraps), painted after each step; then once back by a few pixels.
    const double perPixel = (double) span / width;
    double start = 0.0;
    for (const double pixels : { 0.3, 3.4, 1.2, 14.9, 7.0, 19.5, 11.1, 16.6, 0.4, 19.0, 18.2, 17.7, 19.9, 13.3, 19.4, 18.8, 12.0, 16.4, -6.2 })
    {
        start += pixels * perPixel;
        const auto at = (std::int64_t) start;
        scrolled.show (rangeAt (at, at + span));
        render (scrolled.view);
    }

    const auto shown = scrolled.view.getShownRange();
    EXPECT_NEAR ((double) shown.start.samples / perPixel, std::round (start / perPixel), 0.01) << "whole-pixel steps";
    EXPECT_GT (shown.start.samples, (std::int64_t) (width * perPixel)) << "the image wrapped";
    const auto afterScrolling = renderToPng (scrolled.view, "ScrollImage_scrolled");

    ScrollingView fresh (false);
    fresh.show (shown);
    const auto expected = renderToPng (fresh.view, "ScrollImage_fresh");

    EXPECT_GT (countPixelsUnlike (expected, expected.getBounds(), juce::Colour (0xff171b21)), 2000) << "the scene draws something";
    EXPECT_EQ (pixelsUnlike (afterScrolling, expected), 0);
}

TEST (ScrollImage, AMoveOfLessThanAPixelReachesNoLayer)
{
    ScrollingView view (true);
    view.show (rangeAt (0, span));
    const auto before = view.view.getLayer (0)->getTimeRange();

    view.view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (100, span + 100)));
    EXPECT_EQ (view.view.getLayer (0)->getTimeRange(), before);

    // A change of length starts the steps again from the range as given.
    view.view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (100, 2 * span + 100)));
    EXPECT_EQ (view.view.getLayer (0)->getTimeRange(), rangeAt (100, 2 * span + 100));
}
