/*
 * Renders TimeBasedRangeLayer and TimeRegionsLayer with known data and compares pixels, shapes and
 * repaint areas. A provider with fixed data feeds a layer that sits in a view, and the
 * constructors of Band and Regions wait until the data has arrived, so a test can render at once.
 * White is what a layer draws and black is the background.
 */
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Range = TimeBasedRangeLayer::Range;

namespace
{
const juce::Colour white (0xffffffff), black (0xff000000);

// Positions are samples at 48 kHz. breakAfter ends the run at this record, so nothing is filled
// between it and the next one.
Range record (std::int64_t position, double low, double high, bool breakAfter = false)
{
    return { position, 48000.0, low, high, breakAfter };
}

/** A band layer of 100 x 60 over 0..1000 samples (x = position / 10, y = 60 * value / -60). */
struct Band
{
    explicit Band (std::vector<Range> records)
    {
        // records is passed without a move because its size is still needed for the wait below.
        auto layer = std::make_unique<TimeBasedRangeLayer> ("variance", std::make_unique<FixedRangeProvider> (records, log));
        layer->setScaleDescription (levelScale());
        holder = std::make_unique<ViewWithLayer> (std::move (layer), juce::Rectangle<int> (0, 0, 100, 60), rangeAt (0, 1000));
        waitForRecords ([this] { return band().getRecords(); }, records.size());
    }

    // The cast holds because the constructor put a layer of this type into the view.
    TimeBasedRangeLayer& band() const { return *static_cast<TimeBasedRangeLayer*> (holder->layer); }

    std::shared_ptr<ProviderLog> log = std::make_shared<ProviderLog>();
    std::unique_ptr<ViewWithLayer> holder;
};

/** A regions layer of `width` x 50 over `range`. */
struct Regions
{
    Regions (std::vector<Audio::TimeRange> regions, int width, Audio::TimeRange range)
    {
        auto layer = std::make_unique<TimeRegionsLayer> ("notMeasuredRegions", std::make_unique<FixedRegionsProvider> (regions, log));
        holder = std::make_unique<ViewWithLayer> (std::move (layer), juce::Rectangle<int> (0, 0, width, 50), range);
        // The local pointer hides the member function of the same name here, hence this->.
        waitForRecords ([this] { return this->layer().getRegions(); }, regions.size());
    }

    TimeRegionsLayer& layer() const { return *static_cast<TimeRegionsLayer*> (holder->layer); }

    std::shared_ptr<ProviderLog> log = std::make_shared<ProviderLog>();
    std::unique_ptr<ViewWithLayer> holder;
};
} // namespace

TEST (TimeBasedRangeLayer, StepRoundsTheSamplesPerPixel)
{
    // The samples per pixel become a power of two or zero: 1000 / 300 = 3.3 gives 4, 1200 / 100 =
    // 12 gives 16 and 100 / 300 = 0.33 gives 0.
    EXPECT_EQ (TimeBasedRangeLayer::computeStep (1000, 300), 4);
    EXPECT_EQ (TimeBasedRangeLayer::computeStep (100, 300), 0);
    EXPECT_EQ (TimeBasedRangeLayer::computeStep (1200, 100), 16);
    EXPECT_EQ (TimeBasedRangeLayer::computeStep (std::int64_t { 1 } << 40, 1), std::int64_t { 1 } << 40) << "not cut to 32 bits";
}

TEST (TimeBasedRangeLayer, FillsOneClosedPiecePerUnbrokenRun)
{
    // Two pieces: 100..400 between -40 and -20, and 600..900 after the break.
    Band b ({ record (100, -40, -20), record (400, -40, -20, true), record (600, -40, -20), record (900, -40, -20) });
    // The values -20 and -40 lie at y 20 and 40, and the pieces span x 10 to 40 and 60 to 90.
    // Their common box is 10, 20, 90, 40 before the margin is added.
    const auto image = renderToPng (b.holder->view);

    EXPECT_TRUE (pixelIs (image, { 25, 30 }, white)) << "inside the first piece";
    EXPECT_TRUE (pixelIs (image, { 75, 30 }, white)) << "inside the second piece";
    EXPECT_TRUE (pixelIs (image, { 50, 30 }, black)) << "nothing between the pieces";
    EXPECT_TRUE (pixelIs (image, { 25, 5 }, black)) << "nothing above the band";

    // The repaint area is the box of the vertices plus 5 pixels.
    EXPECT_EQ (b.band().getRepaintArea(), juce::Rectangle<int>::leftTopRightBottom (5, 15, 95, 45));
}

TEST (TimeBasedRangeLayer, ASingleRecordIsNotDrawnAndSwappedEdgesStillAre)
{
    Band single ({ record (500, -40, -20) });
    EXPECT_EQ (countPixelsUnlike (render (single.holder->view), { 0, 0, 100, 60 }, black), 0);
    // One record has no width to fill, yet the area around its two vertices at x 50, y 20 and 40
    // is still reported.
    EXPECT_EQ (single.band().getRepaintArea(), juce::Rectangle<int>::leftTopRightBottom (45, 15, 55, 45));

    Band swapped ({ record (100, -20, -40), record (900, -20, -40) });
    EXPECT_TRUE (pixelIs (render (swapped.holder->view), { 50, 30 }, white));

    // Edges beyond the scale flatten at the layer's edges.
    Band loud ({ record (100, -10, 20), record (900, -10, 20) });
    // The value 20 would lie at y -20. Held at 0, the margin of 5 px gives -5 instead of -25.
    EXPECT_EQ (loud.band().getRepaintArea().getY(), -5);
}

TEST (TimeRegionsLayer, ShadesEachRegionOverTheFullHeight)
{
    Regions r ({ rangeAt (0, 1000) }, 400, rangeAt (0, 2000));
    // 2000 samples on 400 px make 0.2 px per sample, so 1000 samples are 200 px wide.
    EXPECT_EQ (r.layer().computeRegionRectangles().getBounds(), juce::Rectangle<float> (0, 0, 200, 50));

    const auto image = renderToPng (r.holder->view);
    EXPECT_TRUE (pixelIs (image, { 100, 25 }, white));
    EXPECT_TRUE (pixelIs (image, { 300, 25 }, black));

    // An end before the start gives no width; regions outside the range lie outside the layer.
    Regions odd ({ rangeAt (1500, 1000), rangeAt (3000, 4000) }, 400, rangeAt (0, 2000));
    // The constructor waited for two regions, so the reversed one does reach the layer and is
    // dropped when the rectangles are built. The other starts at 3000 x 0.2 = 600 px, beyond the
    // layer's 400.
    EXPECT_EQ (odd.layer().computeRegionRectangles().getNumRectangles(), 1) << "the empty one is not kept";
    EXPECT_EQ (odd.layer().computeRegionRectangles().getBounds(), juce::Rectangle<float> (600, 0, 200, 50));
}

TEST (TimeRegionsLayer, ARegionThatDisappearsIsErased)
{
    Regions r ({ rangeAt (0, 1000) }, 400, rangeAt (0, 2000));
    (void) render (r.holder->view); // the region is drawn

    // The data empties: the repaint area still covers where the region was drawn.
    r.log->empty = true;
    // One more sample in the range makes the layer fetch its data again while the scale hardly
    // changes.
    r.holder->view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (0, 2001)));
    ASSERT_TRUE (waitForRecords ([&r] { return r.layer().getRegions(); }, 0));
    EXPECT_EQ (r.layer().getRepaintArea(), juce::Rectangle<int> (0, 0, 200, 50));

    // Once painted without it, nothing is left to repaint.
    (void) render (r.holder->view);
    EXPECT_TRUE (r.layer().getRepaintArea().isEmpty());
}
