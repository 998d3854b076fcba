// The message-thread layers of the history view (reference line, play head, view-port strip)
// and the clock read-out.

#include "HistoryTestSupport.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/history/TimePositionLayer.h"
#include "ui/history/TimeView.h"
#include "ui/history/ViewPortLayer.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
const juce::Colour black (0xff000000), white (0xffffffff);

// Puts one layer of the given type into a view with fixed bounds and range. The look and feel is
// declared before the holder, so it exists before the view is built and is destroyed after it. The
// default range is 0 to 1000 samples, which makes pixel positions easy to work out by hand.
template <typename Layer>
struct Shown
{
    explicit Shown (juce::Rectangle<int> bounds, Audio::TimeRange range = rangeAt (0, 1000))
        : holder (std::make_unique<Layer> ("layer"), bounds, range)
    {
    }

    // The cast is valid because the constructor made the held layer with this same type.
    Layer& layer() { return *static_cast<Layer*> (holder.layer); }

    ScopedLatoLookAndFeel lato;
    ViewWithLayer holder;
};
} // namespace

TEST (TimeInvariantValueLayer, DrawsTheLevelWithItsValueAndLabelBoxes)
{
    Shown<TimeInvariantValueLayer> s ({ 0, 0, 400, 120 });
    auto& line = s.layer();
    line.setScaleDescription (levelScale());
    EXPECT_EQ (countPixelsUnlike (render (s.holder.view), { 0, 0, 400, 120 }, black), 0) << "no level: the bottom edge";

    line.setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, -23.0);
    line.setValue (TimeInvariantValueLayer::ViewableIDs::label, "IL");
    const int y = line.getLineY();
    EXPECT_EQ (y, 46); // 120 x (1 - 37 / 60)
    const auto image = renderToPng (s.holder.view);

    EXPECT_TRUE (pixelIs (image, { 2, y }, white)) << "the line left of the first box";
    EXPECT_TRUE (pixelIs (image, { 398, y }, white)) << "and right of the last";
    EXPECT_TRUE (pixelIs (image, { 2, y - 4 }, black));

    // "-23.0 LUFS" twice, centred on x 100 and 300, and "IL" on 200, each in a box that interrupts
    // the line (the rows above the line hold text only).
    for (int centre : { 100, 200, 300 })
    {
        // Only the 12 rows above the line are searched. The white line itself would otherwise
        // stretch the bounds across the whole region and hide where the text is centred.
        const auto text = boundsOfPixelsUnlike (image, { centre - 60, y - 12, 120, 12 }, black, 40);
        EXPECT_NEAR (text.getCentreX(), centre, 2) << centre;
        EXPECT_GT (countPixels (image, { centre - 60, y, 60, 1 }, black, 4), 0) << "the line is interrupted by the box of " << centre;
    }
    // These 24 rows reach to both sides of the line, so that the top and bottom of the text are
    // found. The line falls into the region too and widens the bounds, so only the vertical extent
    // is used below; the width comparison measures the rows above the line again.
    const auto value = boundsOfPixelsUnlike (image, { 40, y - 12, 120, 24 }, black, 40);
    const auto label = boundsOfPixelsUnlike (image, { 170, y - 12, 60, 12 }, black, 40);
    EXPECT_GT (boundsOfPixelsUnlike (image, { 40, y - 12, 120, 12 }, black, 40).getWidth(), 3 * label.getWidth())
        << "a value with its unit, a short label";

    // The repaint band follows the level and covers the texts.
    const auto area = line.getRepaintArea();
    EXPECT_EQ (area.getX(), 0);
    EXPECT_EQ (area.getWidth(), 400);
    EXPECT_LE (area.getY(), value.getY());
    EXPECT_GE (area.getBottom(), value.getBottom());
}

TEST (TimeInvariantValueLayer, DrawnTextsFollowTheirValueColourAndScale)
{
    // The texts are drawn once and then copied: each later paint must show what a layer that
    // never drew anything before shows for the same value and colour.
    const auto shownFor = [] (double level, juce::Colour text)
    {
        // A new layer for each call has no earlier texts to copy, so its picture serves as the
        // reference for the given level and colour.
        Shown<TimeInvariantValueLayer> fresh ({ 0, 0, 400, 120 });
        fresh.layer().setScaleDescription (levelScale());
        fresh.layer().setColour (TimeInvariantValueLayer::textColourId, text);
        fresh.layer().setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, level);
        fresh.layer().setValue (TimeInvariantValueLayer::ViewableIDs::label, "IL");
        return render (fresh.holder.view);
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        // Two blank images would be equal as well, so the first must contain something. The sizes
        // are compared before the pixels because the loops run over the first image's size only;
        // the inner lambda is called only when both checks have passed.
        return countPixelsUnlike (a, a.getBounds(), juce::Colours::transparentBlack, 0) > 0
            && a.getBounds() == b.getBounds()
            && [&] {
                   for (int y = 0; y < a.getHeight(); ++y)
                       for (int x = 0; x < a.getWidth(); ++x)
                           if (! coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 2))
                               return false;
                   return true;
               }();
    };

    Shown<TimeInvariantValueLayer> s ({ 0, 0, 400, 120 });
    auto& line = s.layer();
    line.setScaleDescription (levelScale());
    line.setColour (TimeInvariantValueLayer::textColourId, white);
    line.setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, -23.0);
    line.setValue (TimeInvariantValueLayer::ViewableIDs::label, "IL");
    (void) render (s.holder.view);
    // The render just before this one draws the texts and its result is dropped. This second one
    // is compared, since it is the paint that can use the copies.
    EXPECT_TRUE (same (render (s.holder.view), shownFor (-23.0, white))) << "the copies as drawn";

    // New values, among them texts of the same width as the one before.
    for (const double level : { -26.0, -29.0, -28.0, -25.0 })
    {
        // The layer is painted after each level, so the texts of the previous level are there to
        // be reused wrongly. With equal widths a stale copy would fit its box, and only the pixels
        // give it away.
        line.setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, level);
        EXPECT_TRUE (same (render (s.holder.view), shownFor (level, white))) << "a new value " << level;
    }

    const juce::Colour orange (0xffff8000);
    // The level stays at -25, so the colour alone has to make the layer draw its texts again.
    line.setColour (TimeInvariantValueLayer::textColourId, orange);
    EXPECT_TRUE (same (render (s.holder.view), shownFor (-25.0, orange))) << "a new colour";

    // A scale that reads the same value as another text.
    auto wider = levelScale();
    // Level and colour stay the same and only the unit changes. The reference still uses the
    // unchanged scale, so here the pictures have to differ; equal ones would mean that the old
    // text was copied.
    wider.setText ("LU");
    line.setScaleDescription (wider);
    const auto relabelled = render (s.holder.view);
    EXPECT_FALSE (same (relabelled, shownFor (-25.0, orange))) << "the unit is part of the value's text";
}

TEST (TimeInvariantValueLayer, LevelsBeyondTheScaleAndHighlighting)
{
    Shown<TimeInvariantValueLayer> s ({ 0, 0, 200, 100 });
    auto& line = s.layer();
    line.setScaleDescription (levelScale());

    // Levels off the scale are held at its ends. Above the top gives row 0; below the bottom gives
    // 100, one past the last row of a 100-pixel layer, so nothing is drawn at all.
    line.setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, 5.0);
    EXPECT_EQ (line.getLineY(), 0);
    line.setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, -70.0);
    EXPECT_EQ (line.getLineY(), 100);
    EXPECT_EQ (countPixelsUnlike (render (s.holder.view), { 0, 0, 200, 100 }, black), 0);

    // Highlighted: a 20-pixel band of half opacity behind the line.
    line.setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, -30.0);
    // Level -30 is halfway down the 60-unit scale, at row 50, so the band covers about rows 40 to
    // 60. Row 42 lies inside it and row 38 outside. Column 2 is taken to stay clear of the text
    // boxes.
    s.holder.view.highlightLayer ("layer", true);
    const auto image = render (s.holder.view);
    EXPECT_TRUE (pixelIsNot (image, { 2, 50 - 8 }, black, 4));
    EXPECT_TRUE (pixelIs (image, { 2, 50 - 12 }, black, 4));
}

TEST (TimePositionLayer, DrawsThePlayHeadAtItsPixel)
{
    Shown<TimePositionLayer> s ({ 0, 0, 100, 50 });
    auto& head = s.layer();
    // Moves the play head and returns its pixel column. With 100 pixels for 1000 samples, 10
    // samples make one pixel, so 15 samples are 1.5 pixels and 25 are 2.5. The rate defaults to
    // that of the range.
    const auto place = [&] (std::int64_t samples, double rate = 48000.0)
    {
        head.setValue (TimePositionLayer::ViewableIDs::verticalTimePosition, toVar (Audio::Time (samples, rate)));
        return head.getLinePosition();
    };

    EXPECT_EQ (place (0), 0);
    EXPECT_EQ (place (1000), 100) << "at the range's end: outside";
    EXPECT_EQ (place (15), 2) << "1.5 rounds to even";
    EXPECT_EQ (place (25), 2) << "2.5 rounds to even";
    // Sample 500 would lie inside the range by number, but samples of different rates are not
    // compared: the layer answers -1.
    EXPECT_EQ (place (500, 44100.0), -1) << "another rate";

    place (500);
    const auto image = renderToPng (s.holder.view);
    EXPECT_TRUE (pixelIs (image, { 50, 25 }, white));
    EXPECT_TRUE (pixelIs (image, { 49, 25 }, black));
    // The line is at column 50, and the area to repaint takes in one more column on each side.
    EXPECT_EQ (head.getRepaintArea(), juce::Rectangle<int> (49, 0, 3, 50));

    // The same position again asks for no repaint.
    head.getRepaintAreaOptimizer().clear();
    place (500);
    EXPECT_TRUE (head.getRepaintAreaOptimizer().getPendingArea().isEmpty());
}

TEST (ViewPortLayer, MarksTheSubRegionNeverNarrowerThanTheMinimum)
{
    // 200 pixels over 0..2000 samples: 10 samples per pixel.
    Shown<ViewPortLayer> s ({ 0, 0, 200, 40 }, rangeAt (0, 2000));
    auto& strip = s.layer();
    strip.setValue (ViewPortLayer::ViewableIDs::minViewportExtendInPixel, 18);
    // Returns the strip as an optional, which is empty when the sub-region has no place in the
    // shown range.
    const auto mark = [&] (Audio::TimeRange sub)
    {
        strip.setValue (ViewPortLayer::ViewableIDs::subRegionTimeRange, toVar (sub));
        return strip.getStripBounds();
    };

    EXPECT_EQ (mark (rangeAt (1000, 1020)), juce::Rectangle<float> (92, 0, 18, 40)) << "2 pixels, widened by 8 each side";
    // Samples 1980 to 2000 are pixels 198 to 200. Widening by 8 on each side would give 190 to
    // 208, beyond the view, so the strip is pushed back to 182 to 200 and keeps its 18 pixels. The
    // left edge mirrors this: -8 to 10 becomes 0 to 18.
    EXPECT_EQ (mark (rangeAt (1980, 2000)), juce::Rectangle<float> (182, 0, 18, 40)) << "at the right edge";
    EXPECT_EQ (mark (rangeAt (0, 20)), juce::Rectangle<float> (0, 0, 18, 40)) << "at the left edge";
    EXPECT_EQ (mark (rangeAt (0, 2000)), juce::Rectangle<float> (0, 0, 200, 40)) << "the whole range";
    EXPECT_FALSE (mark (rangeAt (3000, 4000)).has_value()) << "right of the range";
    EXPECT_FALSE (mark ({ { 1000, 44100.0 }, { 1500, 44100.0 } }).has_value()) << "another rate";

    // This region covers pixels 50 to 100, so the three columns read below are its left outline,
    // its inside and the empty part to its right.
    mark (rangeAt (500, 1000));
    const auto image = renderToPng (s.holder.view);
    EXPECT_TRUE (pixelIs (image, { 50, 20 }, white, 30)) << "the outline";
    EXPECT_TRUE (pixelIs (image, { 75, 20 }, juce::Colour (0xff333333), 6)) << "the fill: white at 0x33 over black";
    EXPECT_TRUE (pixelIs (image, { 120, 20 }, black));
}

TEST (TimeView, ShowsHoursMinutesSecondsAndTenths)
{
    ensureJuceStarted();
    ScopedLatoLookAndFeel lato;
    TimeView clock;
    clock.setBounds (0, 0, 160, 40);

    struct Case { double seconds; const char* text; };
    // 3725.55 seconds are 1 hour, 2 minutes and 5.55 seconds. The tenths are cut off, not rounded,
    // which gives 5, and the sign is put before the whole text. Hours are not wrapped at a day and
    // take a third digit at 100.
    for (const auto& c : { Case { -3725.55, "-01:02:05:5" }, Case { 0.04, "00:00:00:0" }, Case { 360000.0, "100:00:00:0" } })
    {
        clock.setValue (TimeView::ViewableIDs::timeInSec, c.seconds);
        EXPECT_EQ (clock.getText(), c.text);
    }

    clock.setValue (TimeView::ViewableIDs::timeInSec, 10.05);
    clock.setValue (TimeView::ViewableIDs::timeInSec, 10.0);
    // The step from 10.05 to 10.0 is only 0.05, so the view keeps the value it had.
    EXPECT_EQ ((double) clock.getValue (TimeView::ViewableIDs::timeInSec), 10.05) << "0.1 s or less is no change";

    const auto image = renderToPng (clock);
    EXPECT_TRUE (pixelIs (image, { 1, 1 }, juce::Colour (0xff17191f)));
    // The region leaves out 4 pixels at each edge, so that the frame is not mistaken for text. Its
    // colour differs slightly from the one at the clock's corner.
    const auto text = boundsOfPixelsUnlike (image, { 4, 4, 152, 32 }, juce::Colour (0xff171b21), 40);
    EXPECT_NEAR (text.getCentreX(), 80, 2);
    EXPECT_GT (text.getWidth(), 120) << "scaled to fill the box";

    // A negative time with the same digits is drawn smaller when the width limits it.
    clock.setBounds (0, 0, 120, 40);
    clock.setValue (TimeView::ViewableIDs::timeInSec, 10.05);
    const auto positive = boundsOfPixelsUnlike (render (clock), { 4, 4, 112, 32 }, juce::Colour (0xff171b21), 40);
    // The minus sign adds a character to otherwise equal text. In the same width the text then has
    // to be scaled down, which shows in its height.
    clock.setValue (TimeView::ViewableIDs::timeInSec, -10.05);
    const auto negative = boundsOfPixelsUnlike (render (clock), { 4, 4, 112, 32 }, juce::Colour (0xff171b21), 40);
    EXPECT_LT (negative.getHeight(), positive.getHeight());

    // Too small for text: background and frame only.
    clock.setBounds (0, 0, 8, 40);
    const auto tiny = render (clock);
    EXPECT_EQ (countPixels (tiny, { 0, 0, 8, 40 }, white, 60), 0);
}
