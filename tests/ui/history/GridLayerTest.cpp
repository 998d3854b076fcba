/*
 * Checks where GridLayer puts its time and level lines, which of them get a label and on which
 * side the label is drawn. The visible range and the width give the step between time lines, the
 * measured label width decides how many lines share a label, and the edges decide the side of the
 * line or drop the label. Tests change values on the layer or its view and read the lines straight
 * afterwards, without pumping messages. Rendered pixels then confirm that the computed lines and
 * labels are really drawn.
 */
#include "HistoryTestSupport.h"
#include "ui/history/ClockText.h"
#include "ui/history/GridLayer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;
using Line = GridLayer::Line;

namespace
{
const juce::Colour black (0xff000000);

// Returns the given marks whatever the scale is, so a test picks positions, texts and kinds
// itself.
struct FixedMarks : ScaleDescriptionToGridMarkConverterBase
{
    explicit FixedMarks (std::vector<GridMark> m) : marks (std::move (m)) {}
    std::vector<GridMark> convert (const tulmar::ScaleDescription&) override { return marks; }
    std::vector<GridMark> marks;
};

/** A grid layer of `width` x 200 in a view showing `range`. */
struct Grid
{
    Grid (int width, Audio::TimeRange range)
        : holder (std::make_unique<GridLayer> ("gridTimeLabelsOnly"), { 0, 0, width, 200 }, range)
    {
    }

    GridLayer& grid() { return *static_cast<GridLayer*> (holder.layer); }

    // Lines of the kind labelledThick are left out.
    std::vector<Line> labelled()
    {
        std::vector<Line> result;
        for (const auto& l : grid().getTimeLines())
            if (l.kind == Line::labelled)
                result.push_back (l);
        return result;
    }

    // Declared before holder, so the look and feel is in place before the layer is built and
    // outlives it. Label spacing depends on the measured text width, and so on the font.
    ScopedLatoLookAndFeel lato;
    ViewWithLayer holder;
};

// Rounds to whole samples at 48 kHz, so 0.3 s becomes 14400.
Audio::TimeRange seconds (double a, double b) { return rangeAt (std::llround (a * 48000.0), std::llround (b * 48000.0)); }
} // namespace

TEST (GridLayer, StepsFollowTheSecondsPerThirtyPixels)
{
    struct Case { double seconds; int width; double step; };
    // 100 s on 1000 px puts 3 s into 30 px, and a day on 1200 px puts 72 x 30 = 2160 s there; both
    // are used as they are. The short ranges move to a nearby round step: 0.03 becomes 0.1, 0.6
    // becomes 0.5 and 0.15 becomes 0.2.
    for (const auto& c : { Case { 100.0, 1000, 3.0 }, Case { 1.0, 1000, 0.1 }, Case { 20.0, 1000, 0.5 },
                           Case { 5.0, 1000, 0.2 }, Case { 86400.0, 1200, 2160.0 } })
        EXPECT_EQ (GridLayer::getStepInSeconds (c.seconds, c.width), c.step) << c.seconds << " s on " << c.width;
}

TEST (GridLayer, LabelsTheLinesAsFarApartAsTheLabelsNeed)
{
    // 100 s on 1000 pixels: a line every 3 s, a label every 3 s x ceil(2 (4 + label width) / 30).
    Grid g (1000, seconds (0.0, 100.0));
    const auto labelWidth = g.grid().getTimeLabelWidth();
    EXPECT_NEAR (labelWidth, 52, 8) << "Lato medium 14 measures about 52 pixels for 00:00:00";
    // Worked out from the measured width because the result can jump with it: 52 px gives ceil(112
    // / 30) = 4 and a label every 12 s, while 58 px gives ceil(124 / 30) = 5 and one every 15 s.
    const auto every = 3.0 * std::ceil (2.0 * (4 + labelWidth) / 30.0);

    ASSERT_EQ (g.grid().getTimeLines().size(), 34u); // 0, 3, ..., 99
    for (const auto& l : g.grid().getTimeLines())
    {
        const auto t = (double) l.position / 1000.0 * 100.0;
        // The small offset keeps fmod from returning almost 3 when rounding leaves t just below a
        // multiple, such as 5.9999999.
        EXPECT_NEAR (std::fmod (t + 1.0e-6, 3.0), 0.0, 1.0e-4);
        // Compares two truth values, so a missing label fails as well as one too many.
        EXPECT_EQ (l.kind == Line::labelled, std::fmod (t + 1.0e-6, every) < 1.0e-4) << t;
    }
    // Entry 0 is the label of 0 s, so entry 1 shows the spacing itself.
    EXPECT_EQ (g.labelled()[1].label, every == 12.0 ? "00:00:12" : ClockText::format (every, false).toStdString());

    // 1 s on 1000 pixels: lines every 0.1 s, labels only on whole seconds.
    Grid fine (1000, seconds (0.0, 1.0));
    // Both ends of the range count: 0.0, 0.1 and so on up to 1.0 make 11 lines.
    EXPECT_EQ (fine.grid().getTimeLines().size(), 11u);
    ASSERT_EQ (fine.labelled().size(), 2u);
    EXPECT_EQ (fine.labelled()[0].label, "00:00:00");
    EXPECT_EQ (fine.labelled()[1].label, "00:00:01");
}

TEST (GridLayer, LabelsCountFromTheReferenceTime)
{
    Grid g (1000, seconds (50.0, 70.0));
    // Labels show the time minus 60 s, so the left edge at 50 s reads minus ten seconds.
    g.grid().setValue (GridLayer::ViewableIDs::referenceTime, toVar (Audio::Time (60 * 48000, 48000.0)));
    // Finds a label by its place: 60 s lies at (60 - 50) / 20 x 1000 = 500 px. A time without a
    // labelled line gives "none", so the failure message tells what went wrong.
    const auto text = [&] (double at)
    {
        for (const auto& l : g.labelled())
            if (std::abs (l.position - (float) ((at - 50.0) / 20.0 * 1000.0)) < 0.01f)
                return l.label;
        return std::string ("none");
    };

    EXPECT_EQ (GridLayer::getStepInSeconds (20.0, 1000), 0.5);
    EXPECT_EQ (text (50.0), "-00:00:10");
    EXPECT_EQ (text (60.0), "00:00:00");
    EXPECT_EQ (text (70.0), "00:00:10");

    g.grid().setValue (GridLayer::ViewableIDs::invertGridTimeLabels, true);
    EXPECT_EQ (text (50.0), "00:00:10");
    EXPECT_EQ (text (70.0), "-00:00:10");
}

TEST (GridLayer, ClockTexts)
{
    // Hours are not limited to two digits.
    EXPECT_EQ (ClockText::format (360000.0, false), "100:00:00");
    EXPECT_EQ (ClockText::format (-3725.55, true), "-01:02:05:5");
    EXPECT_EQ (ClockText::format (0.04, true), "00:00:00:0");
    EXPECT_EQ (ClockText::format (65.35, true), "00:01:05:3");
    // Not a number is shown as zero.
    EXPECT_EQ (ClockText::format (std::nan (""), true), "00:00:00:0");
}

TEST (GridLayer, LevelLinesKeepClearOfTheEdges)
{
    Grid g (300, seconds (0.0, 10.0));
    // On 200 pixels with 14-pixel labels, lines must lie in [14, 186).
    g.grid().setMarkConverter (std::make_unique<FixedMarks> (std::vector<GridMark> {
        { 0.5f, "-23", GridMark::scalePoint }, { 0.96f, "0", GridMark::scalePoint }, { 0.05f, "-60", GridMark::scalePoint },
        { 0.25f, "-40", GridMark::emphasised }, { 0.75f, "", GridMark::scalePoint }, { 0.6f, "-20", GridMark::reference },
        { 0.8f, "-10", GridMark::hotZone } }));

    // A mark at v lies at (1 - v) x 200 px. 0.96 gives 8 and 0.05 gives 190, both outside the
    // allowed strip, so they are dropped. 0.8 gives 40 and keeps its line but loses its label.
    const auto& lines = g.grid().getLevelLines();
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].label, "-23");
    EXPECT_EQ (lines[0].kind, Line::labelled);
    EXPECT_EQ (lines[0].position, 100.0f);
    EXPECT_EQ (lines[1].kind, Line::labelledThick);
    EXPECT_EQ (lines[2].kind, Line::unlabelled);
    EXPECT_EQ (lines[2].position, 40.0f);
}

TEST (GridLayer, FlagsChooseLinesLabelsOrNothing)
{
    Grid g (600, seconds (0.0, 60.0));
    g.grid().setMarkConverter (std::make_unique<FixedMarks> (std::vector<GridMark> { { 0.5f, "-23", GridMark::scalePoint } }));
    const auto image = renderToPng (g.holder.view, "all");
    // A minute on 600 px has a line every 3 s, so entry 8 is 8 x 3 = 24 s.
    const auto line = g.grid().getTimeLines()[8]; // unlabelled at 24 s: x 240, clear of the labels
    ASSERT_EQ (line.kind, Line::unlabelled);
    EXPECT_TRUE (pixelIs (image, { juce::roundToInt (line.position), 50 }, juce::Colour (0xff808080)));
    EXPECT_TRUE (pixelIs (image, { juce::roundToInt (line.position), 195 }, black)) << "unlabelled lines stop above the labels";
    EXPECT_GT (countPixelsUnlike (image, { 4, 186, 60, 14 }, black), 20) << "the label of 0 s";
    // The mark at 0.5 lies at y 100, so its label is looked for in the rows around it, 92 to 108.
    EXPECT_GT (countPixelsUnlike (image, { 0, 92, 40, 16 }, black), 10) << "the scale label";

    // Labels only: no line left of the labels' boxes.
    g.grid().setValue (GridLayer::ViewableIDs::hideGrid, true);
    const auto labelsOnly = renderToPng (g.holder.view, "labelsOnly");
    EXPECT_TRUE (pixelIs (labelsOnly, { juce::roundToInt (line.position), 50 }, black));
    EXPECT_GT (countPixelsUnlike (labelsOnly, { 4, 186, 60, 14 }, black), 20);

    // With the lines already hidden, these two flags take away the rest, so not one pixel may
    // differ from the background.
    g.grid().setValue (GridLayer::ViewableIDs::hideTimeLabels, true);
    g.grid().setValue (GridLayer::ViewableIDs::hideScaleLabels, true);
    EXPECT_EQ (countPixelsUnlike (render (g.holder.view), { 0, 0, 600, 200 }, black), 0);
}

TEST (GridLayer, AFollowOverADayKeepsOnlyTheLabelsNearTheView)
{
    // A minute on 1200 pixels moved along by 8 s at a time over four and a half hours.
    Grid g (1200, seconds (0.0, 60.0));
    std::size_t most = 0;

    for (int i = 0; i < 2000; ++i)
    {
        g.holder.view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (seconds (i * 8.0, i * 8.0 + 60.0)));
        // Measured after each move, so a peak between two clean-ups of the cache counts too.
        most = std::max (most, g.grid().getNumCachedTimeLabels());
    }

    // The bound depends on the labels in view and not on the distance travelled; 2000 moves of 8 s
    // pass 16000 s of labels.
    EXPECT_LE (most, 2 * g.labelled().size() + 33);
}

TEST (GridLayer, RangesWithoutAScaleDrawNoTimeLines)
{
    Grid g (300, seconds (0.0, 10.0));
    // Shows that the layer has lines at first, so the empty results below come from the ranges.
    EXPECT_FALSE (g.grid().getTimeLines().empty());

    // Zero length, and rates so low that a step would be zero samples: no lines, no division.
    for (const auto& r : { seconds (5.0, 5.0), Audio::TimeRange { { 0, 5.0 }, { 1, 5.0 } } })
    {
        // At 5 samples a second, a step of 0.1 s would be half a sample, which is zero in whole
        // samples.
        g.holder.view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (r));
        EXPECT_TRUE (g.grid().getTimeLines().empty());
    }
}

TEST (GridLayer, LabelsThatAnEdgeWouldCutMoveToTheOtherSideOfTheirLineOrGo)
{
    // 355 pixels (the history of the smallest editor) showing 10 s: labels every 5 s; 414 pixels:
    // every 2.5 s, closer than two labels side by side.
    struct Case
    {
        const char* name;
        int width;
        double start;
        bool leftOfLine;
        std::vector<std::pair<std::string, bool>> drawn; // label, right of its line
    };
    // In the first case 10 s lies at 9.7 x 35.5 = 344 px, too near the right edge, so its label
    // goes left. In the second, 0 s lies at x 11 and its label goes right. In the third, even
    // labels of 52 px need 2 x (4 + 52) = 112 px side by side, but the lines are 2.5 x 41.4 =
    // 103.5 px apart, so the label of 0 s is left out. 2.5 s and 7.5 s read 2 and 7, as the
    // fraction is cut.
    const Case cases[] = {
        { "right of the lines, 0 s outside the left edge and 10 s at the right", 355, 0.3, false,
          { { "00:00:05", true }, { "00:00:10", false } } },
        { "left of the lines, 0 s inside the left edge", 355, -0.3, true,
          { { "00:00:00", true }, { "00:00:05", false } } },
        { "left of the lines, no room beside 0 s", 414, -0.3, true,
          { { "00:00:02", false }, { "00:00:05", false }, { "00:00:07", false } } },
    };

    for (const auto& c : cases)
    {
        Grid g (c.width, seconds (c.start, c.start + 10.0));
        // Without lines, the coloured pixels counted below can come from labels alone.
        g.grid().setValue (GridLayer::ViewableIDs::hideGrid, true);
        g.grid().setValue (GridLayer::ViewableIDs::placeGridLabelLeftOffLine, c.leftOfLine);
        const auto image = renderToPng (g.holder.view, juce::String (c.width) + "-" + juce::String (c.start) + (c.leftOfLine ? "-left" : "-right"));

        std::vector<std::pair<std::string, bool>> drawn;
        for (const auto& placed : g.grid().placeTimeLabels())
        {
            EXPECT_GE (placed.area.getX(), 0.0f) << c.name << ": " << placed.label;
            EXPECT_LE (placed.area.getRight(), (float) c.width) << c.name << ": " << placed.label;
            EXPECT_GT (countPixelsUnlike (image, placed.area.getSmallestIntegerContainer(), black), 20) << c.name << ": " << placed.label;
            // Finds the line a label belongs to by its text, then notes whether the label starts
            // to the right of it.
            for (const auto& line : g.labelled())
                if (line.label == placed.label)
                    drawn.push_back ({ placed.label, placed.area.getX() > line.position });
        }
        EXPECT_EQ (drawn, c.drawn) << c.name;

        // Nothing is drawn in the outermost columns of the label strip: no label is cut there.
        for (const int x : { 0, c.width - 1 })
            EXPECT_EQ (countPixelsUnlike (image, { x, 186, 1, 14 }, black), 0) << c.name << ": column " << x;
    }
}
