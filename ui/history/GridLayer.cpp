/*
 * Turns a time range and a level scale into two lists of grid lines plus label images, then paints
 * from these alone. Changed times or view values go through rebuildGrid(), changed scales through
 * rebuildLevelLines(); both render label images not yet in their cache and request the repaint.
 * Painting looks images up by label text and skips a line whose image is absent, so a rebuild has
 * to come before it. When the shown pixels are scrolled, the time lines are shifted along, so that
 * the next rebuild can compare its lines with what the screen shows. Without a size nothing is
 * built; afterResized() then starts everything.
 */
#include "ui/history/GridLayer.h"

#include "ui/history/ClockText.h"
#include "ui/history/HighlightFills.h"

#include <cmath>
#include <algorithm>
#include <iterator>
#include <set>

const juce::Identifier GridLayer::ViewableIDs::referenceTime { "referenceTime" };
const juce::Identifier GridLayer::ViewableIDs::invertGridTimeLabels { "invertGridTimeLabels" };
const juce::Identifier GridLayer::ViewableIDs::placeGridLabelLeftOffLine { "placeGridLabelLeftOffLine" };
const juce::Identifier GridLayer::ViewableIDs::hideScaleLabels { "hideScaleLabels" };
const juce::Identifier GridLayer::ViewableIDs::hideGrid { "hideGrid" };
const juce::Identifier GridLayer::ViewableIDs::hideTimeLabels { "hideTimeLabels" };

namespace
{
// Handed to the glyph cache at construction. The clock labels need the digits, ':' and '-' from
// it.
const juce::Array<juce::juce_wchar> labelCharacters { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', '-', '+',
                                                      'L', 'U', 'F', 'S', 'd', 'B', 'T', 'P' };

float displayScale()
{
    // The scale is used as a divisor by the callers, so a scale of zero or less counts as 1, as
    // does having no display at all.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale > 0.0 ? (float) display->scale : 1.0f;

    return 1.0f;
}
} // namespace

// `glyphs` is built from `labelFont`, which works because the header declares the font first;
// members are initialised in order of declaration.
GridLayer::GridLayer (const juce::Identifier& identifier)
    : LayerBaseView (identifier), glyphs (labelFont, labelCharacters)
{
    addViewableIDs ({ ViewableIDs::referenceTime, ViewableIDs::invertGridTimeLabels, ViewableIDs::placeGridLabelLeftOffLine,
                      ViewableIDs::hideScaleLabels, ViewableIDs::hideGrid, ViewableIDs::hideTimeLabels });
    // JUCE calls colourChanged() from setColour, so these lines already reach invalidateCache().
    // While the layer has no size, both rebuilds return at once.
    setColour (lineColourId, juce::Colour (0xff808080));
    setColour (labelTextColourId, juce::Colour (0xffffffff));
    setColour (labelBackgroundColourId, juce::Colour (0xff000000));
}

GridLayer::~GridLayer() = default;

void GridLayer::setMarkConverter (std::unique_ptr<ScaleDescriptionToGridMarkConverterBase> newConverter)
{
    // A null converter is allowed: rebuildLevelLines() then produces no level lines.
    converter = std::move (newConverter);
    scaleDescriptionChanged();
}

bool GridLayer::flag (const juce::Identifier& id) const
{
    // A value that was never set reads as false, so grid and labels are shown until a flag hides
    // them.
    return (bool) getValue (id, false);
}

void GridLayer::valueChanged (ViewValueIdentifier id)
{
    // After the screen followed the range by whole pixels, only the lines that differ from those
    // it moved need painting again; every other change repaints the layer.
    const bool timesOnly = id == LayerBaseView::ViewableIDs::timeRange || id == ViewableIDs::referenceTime;
    rebuildGrid (timesOnly && rangeWasScrolled());
}

bool GridLayer::scrollsWithTime() const
{
    const auto reference = juce::VariantConverter<Audio::Time>::fromVar (getValue (ViewableIDs::referenceTime));
    return flag (ViewableIDs::hideScaleLabels) && flag (ViewableIDs::hideTimeLabels) && (! reference.isValid() || reference.samples == 0);
}

float GridLayer::levelLineStart() const
{
    // paintView() and the strip repainted in shownPixelsMoved() both take the start from here; if
    // they disagreed, a scroll would leave stale ends of level lines on screen.
    return (float) scaleLabelWidth / displayScale();
}

void GridLayer::shownPixelsMoved (int dx)
{
    LayerBaseView::shownPixelsMoved (dx);

    // Keeps the stored positions equal to what the screen now shows. rebuildGrid (true) compares
    // against them, and without the shift it would take every moved line for a changed one.
    for (auto& line : timeLines)
        line.position += (float) dx;

    // The labelled level lines start at a fixed x: what the move carried past that start, or
    // uncovered behind it, is painted again.
    if (! flag (ViewableIDs::hideGrid) && dx != 0)
    {
        const float start = levelLineStart();
        // With a start of 30 and dx = -10 the strip runs from 19 to 31: the 10 pixels the start
        // was carried over, and one more on each side for rounding.
        const int left = (int) std::floor (start + (float) std::min (dx, 0)) - 1;
        const int right = (int) std::ceil (start + (float) std::max (dx, 0)) + 1;
        repaintAreas (juce::RectangleList<int> ({ left, 0, right - left, getHeight() }));
    }
}

void GridLayer::afterResized()
{
    const auto widthOf = [this] (const juce::String& text)
    {
        juce::Path unused;
        return (int) std::ceil (glyphs.drawText (text, getLocalBounds(), juce::Justification::centredLeft, false, GlyphMetricsCache::decimalDigits(), unused).first);
    };

    // Both widths must be known before invalidateCache(), which renders the images at these
    // widths. The sample texts stand for the usual longest labels.
    timeLabelWidth = widthOf ("00:00:00");
    scaleLabelWidth = widthOf ("-120");
    invalidateCache();
}

void GridLayer::invalidateCache()
{
    // Each cache is emptied before its rebuild, because a rebuild renders only texts that it does
    // not find there. Unchanged level lines request no repaint of their own even though their
    // images are new; the full repaint at the end of rebuildGrid() covers them.
    scaleLabelImages.clear();
    scaleDescriptionChanged();
    timeLabelImages.clear();
    rebuildGrid();
}

void GridLayer::visibilityChanged()
{
    LayerBaseView::visibilityChanged();

    // Rendering again when shown also picks up the display scale of that moment.
    if (isVisible())
        invalidateCache();
}

void GridLayer::colourChanged()
{
    // The label images hold the colours.
    invalidateCache();
}

//==================================================================================================
double GridLayer::getStepInSeconds (double seconds, int width) noexcept
{
    // For example 60 s on 800 pixels give 2.25 s per 30 pixels and a step of 2 s; 10 s on 600
    // pixels give 0.5 s and a step of 0.5 s. `width` must not be 0, which rebuildGrid() rules out
    // beforehand.
    const double perThirtyPixels = seconds / (double) width * 30.0;

    if (perThirtyPixels >= 0.75)
        return (double) std::llround (perThirtyPixels);

    if (perThirtyPixels >= 0.25)
        return 0.5;

    return perThirtyPixels >= 0.125 ? 0.2 : 0.1;
}

void GridLayer::rebuildGrid (bool onlyChanges)
{
    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    auto range = getTimeRange();
    auto reference = juce::VariantConverter<Audio::Time>::fromVar (getValue (ViewableIDs::referenceTime));

    if (reference.isValid())
    {
        // Counted from the reference moved to the nearest whole pixel: lines that follow a
        // reference moving with the range keep their columns while the range moves by pixels.
        const auto span = range.end.samples - range.start.samples;

        if (span != 0)
        {
            // With 480000 samples on 1000 pixels a pixel is 480 samples. A reference 1000 samples
            // after the start lies at pixel 2.08, is rounded to pixel 2 and so counts as 960
            // samples after the start.
            const double perPixel = (double) span / (double) w;
            const double pixels = std::round ((double) (reference.samples - range.start.samples) / perPixel);
            if (std::abs (pixels) < 1.0e9)
                reference.samples = range.start.samples + std::llround (pixels * perPixel);
        }

        // From here on the range is relative to the reference: position 0 is the reference itself,
        // and times before it are negative.
        range.start.samples -= reference.samples;
        range.end.samples -= reference.samples;
    }

    const auto b = range.start.samples, a = range.end.samples;
    const auto rs = range.start.sampleRate, re = range.end.sampleRate;
    std::vector<Line> lines;

    // An empty range, or rates too low to give whole-sample steps, have no grid (and are never
    // divided by).
    const auto step = a != b && rs >= 1.0 && re >= 1.0 ? getStepInSeconds ((double) (a - b) / re, w) : 0.0;
    // The step in whole samples. It can still truncate to 0, as 0.1 s at a rate of 5 does, and
    // then there are no lines; the loop below would otherwise never advance.
    const auto p = (juce::int64) (step * rs);

    if (p > 0)
    {
        const int labelSpacing = labelGap + timeLabelWidth;
        // The label distance, a multiple of the step that leaves about twice a label's width plus
        // gap. With a label width of 56 the spacing is 60, 120 / 30 gives 4, and every fourth line
        // qualifies.
        const auto u = (juce::int64) ((double) p * std::ceil (2.0 * labelSpacing / 30.0));
        const auto v = (juce::int64) rs;
        const bool invert = flag (ViewableIDs::invertGridTimeLabels);

        // Starts at a multiple of the step, so lines stay on round times however the range moves.
        // The remainder truncates towards zero: with a step of 100, a start of 250 begins at 200,
        // just left of the view, and a start of -250 begins at -200, inside it.
        for (auto position = b - (b % p); position < a + p - (a % p); position += p)
        {
            // When the label distance is under a second, the whole seconds are labelled instead,
            // since the label text has no tenths and would repeat.
            const bool labelled = u < v ? (v > 0 && position % v == 0) : (u > 0 && position % u == 0);
            Line line;
            line.position = (float) ((double) (position - b) / (double) (a - b) * w);
            line.kind = labelled ? Line::labelled : Line::unlabelled;

            if (labelled)
            {
                const auto seconds = (double) position / rs;
                // Negating position 0 gives -0.0, which is not below zero, so the reference reads
                // "00:00:00" when inverted too.
                line.label = ClockText::format (invert ? -seconds : seconds, false).toStdString();

                if (timeLabelImages.count (line.label) == 0)
                    timeLabelImages[line.label] = renderLabel (line.label, timeLabelWidth, true);
            }

            lines.push_back (std::move (line));
        }
    }

    if (onlyChanges)
    {
        // The columns in which the lines differ from those the screen shows: every line drawn
        // there before or now, of either kind, full height.
        const auto columns = [] (const std::vector<Line>& of)
        {
            // The kind is part of the entry, so a line that stays in its column but becomes
            // labelled, and thus longer, counts as changed. Label texts are not compared.
            std::set<std::pair<int, int>> result;
            for (const auto& line : of)
                result.insert ({ LayeredTimeLineView::roundToPixel (line.position), line.kind });
            return result;
        };
        // Has to be taken before `timeLines` is replaced, as it still describes the screen.
        const auto before = columns (timeLines), after = columns (lines);
        std::vector<std::pair<int, int>> changed;
        std::set_symmetric_difference (before.begin(), before.end(), after.begin(), after.end(), std::back_inserter (changed));
        juce::RectangleList<int> areas;
        for (const auto& column : changed)
            areas.add ({ column.first, 0, 1, h });
        timeLines = std::move (lines);
        // Reads the new `timeLines` to tell which labels are in view, so it follows the
        // assignment.
        dropTimeLabelsOutOfView();
        repaintAreas (areas);
        return;
    }

    timeLines = std::move (lines);
    dropTimeLabelsOutOfView();
    requestRepaint (getLocalBounds());
}

void GridLayer::dropTimeLabelsOutOfView()
{
    // A long follow passes ever new labels: keep those in view and a few more, not every one seen.
    std::set<juce::String> inView;

    for (const auto& line : timeLines)
        if (line.kind == Line::labelled)
            inView.insert (line.label);

    // With 5 labels in view up to 42 images are kept; the 43rd triggers a clear-out down to those
    // in view. The slack avoids erasing on every step of a scroll.
    if (timeLabelImages.size() <= 2 * inView.size() + 32)
        return;

    for (auto it = timeLabelImages.begin(); it != timeLabelImages.end();)
        it = inView.count (it->first) == 0 ? timeLabelImages.erase (it) : std::next (it);
}

void GridLayer::scaleDescriptionChanged()
{
    rebuildLevelLines();
}

void GridLayer::rebuildLevelLines()
{
    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    std::vector<Line> lines;

    if (converter != nullptr)
    {
        const float fontHeight = labelFont.getHeight();
        const int top = LayeredTimeLineView::roundToPixel (fontHeight);
        // Marks within a font height of either edge are left out, as their labels would be cut. At
        // height 200 and font height 14, y runs from 14 to 185. The maximum makes the range empty,
        // not reversed, in a very low layer.
        const int bottom = std::max (top, LayeredTimeLineView::roundToPixel ((float) h - fontHeight));

        for (const auto& mark : converter->convert (getScaleDescription()))
        {
            // Relative position 1 is the top and 0 the bottom: 0.75 at height 200 gives y = 50.
            const int y = LayeredTimeLineView::roundToPixel ((1.0f - mark.relativePosition) * (float) h);

            if (y < top || y >= bottom || mark.label.empty())
                continue;

            Line line;

            switch (mark.kind)
            {
                case GridMark::hotZone:    line.kind = Line::unlabelled; break;
                case GridMark::emphasised: line.kind = Line::labelledThick; break;
                case GridMark::scalePoint: line.kind = Line::labelled; break;
                // Continues the loop over the marks, so a mark of another kind gives no line.
                default: continue;
            }

            line.position = (float) y;
            line.label = mark.label;

            // These images are dropped only by invalidateCache(), so returning to an earlier scale
            // finds its labels ready.
            if (scaleLabelImages.count (line.label) == 0)
                scaleLabelImages[line.label] = renderLabel (line.label, scaleLabelWidth, false);

            lines.push_back (std::move (line));
        }
    }

    const auto same = [] (const Line& x, const Line& y)
    {
        return x.kind == y.kind && (int) (x.position * 100.0f) == (int) (y.position * 100.0f) && x.label == y.label;
    };

    // The sizes are compared first because std::equal reads as many old lines as there are new
    // ones. Equal lines need no repaint.
    if (lines.size() == levelLines.size() && std::equal (lines.begin(), lines.end(), levelLines.begin(), same))
        return;

    levelLines = std::move (lines);
    requestRepaint (getLocalBounds());
}

juce::Image GridLayer::renderLabel (const juce::String& text, int width, bool isTimeLabel) const
{
    const float s = displayScale();
    // The image has the display's own pixels: width 52 at scale 1.5 becomes 78. paintView() scales
    // it back by the inverse. At least one pixel each way keeps the image valid.
    const int imageWidth = std::max (1, (int) std::ceil ((float) width * s));
    const int imageHeight = std::max (1, (int) std::ceil (labelFont.getHeight() * s));

    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (findColour (labelBackgroundColourId));

    auto area = image.getBounds();

    if (! isTimeLabel)
    {
        // Level labels get a margin of 3 units on each side: at scale 2 an image of 60 x 28 leaves
        // an area of 48 x 16.
        const int m = juce::roundToInt (3.0f * s);
        area = { m, m, std::max (0, imageWidth - 2 * m), std::max (0, imageHeight - 2 * m) };
    }

    juce::Path path;
    glyphs.drawText (text, area, juce::Justification::centredLeft, true, GlyphMetricsCache::decimalDigits(), path);

    const auto colour = findColour (labelTextColourId);
    // White stays white when raised, while a grey of 128 becomes 164.
    g.setColour (isTimeLabel ? HighlightFills::raised (colour) : colour);
    g.fillPath (path);
    return image;
}

//==================================================================================================
void GridLayer::paintView (juce::Graphics& g)
{
    const bool hideTimeLabels = flag (ViewableIDs::hideTimeLabels);
    const bool hideScaleLabels = flag (ViewableIDs::hideScaleLabels);
    const bool hideGrid = flag (ViewableIDs::hideGrid);
    const float k = 1.0f / displayScale();
    const int w = getWidth(), h = getHeight();
    const float fontHeight = labelFont.getHeight();

    if (! hideGrid)
    {
        g.setColour (findColour (lineColourId));
        const float labelColumn = levelLineStart();

        for (const auto& line : levelLines)
        {
            const int y = LayeredTimeLineView::roundToPixel (line.position);

            if (line.kind == Line::unlabelled)
            {
                if (w > 0)
                    g.fillRect (0, y, w, 1);
            }
            else if ((float) w > labelColumn)
            {
                g.fillRect (labelColumn, (float) y, (float) w - labelColumn, 1.0f);

                if (line.kind == Line::labelledThick)
                    g.fillRect (labelColumn, (float) LayeredTimeLineView::roundToPixel (line.position + 1.0f), (float) w - labelColumn, 1.0f);
            }
        }

        // Unlabelled lines end above the row of time labels: at height 200, font height 14 and gap
        // 4 they are 182 pixels long.
        const int shortHeight = h - LayeredTimeLineView::roundToPixel ((float) labelGap + fontHeight);

        for (const auto& line : timeLines)
        {
            const int x = LayeredTimeLineView::roundToPixel (line.position);

            if (line.kind == Line::labelled && h > 0)
                g.fillRect (x, 0, 1, h);
            else if (line.kind == Line::unlabelled && shortHeight > 0)
                g.fillRect (x, 0, 1, shortHeight);
        }
    }

    // JUCE draws images with the opacity of the current colour, so the background colour's alpha
    // also applies to the label images below. They come after the lines and cover them.
    g.setColour (findColour (labelBackgroundColourId));

    const auto blit = [&g, k] (const juce::Image& image, float x, float y)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (k).translated (x, y));
    };

    if (! hideScaleLabels)
    {
        for (const auto& line : levelLines)
        {
            const auto found = scaleLabelImages.find (line.label);

            // Centres the label on its line: an image 28 pixels high at scale 2 starts 7 units
            // above it.
            if (line.kind != Line::unlabelled && found != scaleLabelImages.end())
                blit (found->second, 0.0f, line.position - (float) (found->second.getHeight() >> 1) * k);
        }
    }

    if (! hideTimeLabels)
        for (const auto& placed : placeTimeLabels())
            if (const auto found = timeLabelImages.find (placed.label); found != timeLabelImages.end())
                blit (found->second, placed.area.getX(), placed.area.getY());
}

std::vector<GridLayer::PlacedLabel> GridLayer::placeTimeLabels() const
{
    std::vector<PlacedLabel> placed;

    if (flag (ViewableIDs::hideTimeLabels))
        return placed;

    const bool leftOfLine = flag (ViewableIDs::placeGridLabelLeftOffLine);
    const float k = 1.0f / displayScale();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto gap = (float) labelGap;

    struct Candidate
    {
        PlacedLabel preferred;
        juce::Rectangle<float> otherSide;
        bool fits;
    };
    // All candidates are collected before any is placed, because a label moved to its other side
    // must also avoid labels that come later in time.
    std::vector<Candidate> candidates;

    for (const auto& line : timeLines)
    {
        const auto found = timeLabelImages.find (line.label);

        if (line.kind == Line::unlabelled || found == timeLabelImages.end())
            continue;

        // Beside the line's whole-pixel column, so that the image is copied, not resampled.
        const auto& image = found->second;
        const auto column = (float) LayeredTimeLineView::roundToPixel (line.position);
        const auto width = (float) image.getWidth() * k, height = (float) image.getHeight() * k;
        const juce::Rectangle<float> left (column - gap - width, h - height, width, height);
        const juce::Rectangle<float> right (column + gap, h - height, width, height);
        const auto& preferred = leftOfLine ? left : right;
        candidates.push_back ({ { line.label, preferred }, leftOfLine ? right : left,
                                preferred.getX() >= 0.0f && preferred.getRight() <= w });
    }

    // A label moved to the other side of its line must not cover another.
    const auto clearOfTheOthers = [&] (juce::Rectangle<float> area, std::size_t self)
    {
        // At width 400 with labels 52 wide and gap 4, the label of a line at 360 would end at 416
        // and may move to 304..356. Widened by the gap that is 300..360, so a label at 254..306
        // blocks it and one at 244..296 does not.
        const auto covers = [&] (juce::Rectangle<float> other) { return area.expanded (gap, 0.0f).intersects (other); };
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (i != self && candidates[i].fits && covers (candidates[i].preferred.area))
                return false;
        // Labels moved earlier do not count as fitting above, so they are checked here in their
        // new places.
        return std::none_of (placed.begin(), placed.end(), [&] (const PlacedLabel& p) { return covers (p.area); });
    };

    // One pass in candidate order keeps the result in time order. A label that fits on its
    // preferred side is never displaced by a moved one.
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        const auto& c = candidates[i];

        if (c.fits)
            placed.push_back (c.preferred);
        else if (c.otherSide.getX() >= 0.0f && c.otherSide.getRight() <= w && clearOfTheOthers (c.otherSide, i))
            placed.push_back ({ c.preferred.label, c.otherSide });
    }

    return placed;
}
