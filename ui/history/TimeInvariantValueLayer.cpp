/*
 * Turns the level and the label into glyph outlines when a value changes, and places them only
 * while painting. Changes of the scale, the value transforms and the look-and-feel all lead back
 * to valueChanged, which renews a string, its outline and its cached image together. Painting
 * takes the height from getLineY, which works on the transformed result of getLevel, and then
 * draws from back to front: highlight band, boxes, line pieces, texts. The images are filled
 * during painting and do not know which text they hold, so an outline must not change without its
 * image being dropped.
 */
#include "ui/history/TimeInvariantValueLayer.h"

#include "ui/history/HighlightFills.h"

#include <cmath>

const juce::Identifier TimeInvariantValueLayer::ViewableIDs::horizontalLine { "horizontalLine" };
const juce::Identifier TimeInvariantValueLayer::ViewableIDs::label { "label" };

namespace
{
// The outline starts at x 0 with its baseline at y 0. It stays there; paintView works out the
// shift to the final place from the outline's bounds.
juce::Path layOut (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font ("lato", "medium", 14.0f), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

TimeInvariantValueLayer::TimeInvariantValueLayer (const juce::Identifier& identifier) : LayerBaseView (identifier)
{
    addViewableIDs ({ ViewableIDs::horizontalLine, ViewableIDs::label });
    setColour (lineColourId, juce::Colour (0xffffffff));
    setColour (textColourId, juce::Colour (0xffffffff));
    setColour (boxColourId, juce::Colour (0x66000000));
    valueChanged (ViewableIDs::horizontalLine);
    valueChanged (ViewableIDs::label);
}

TimeInvariantValueLayer::~TimeInvariantValueLayer() = default;

double TimeInvariantValueLayer::getLevel() const
{
    // Without a level the first point in the description's own order counts, which need not be the
    // lowest one; the transforms apply to this substitute too.
    const auto& points = getScaleDescription().getPoints();
    const auto stored = getValue (ViewableIDs::horizontalLine);
    const auto level = hasValue (ViewableIDs::horizontalLine) ? stored
                                                               : juce::var (points.empty() ? 0.0 : (double) points.front().value);
    return (double) applyValueTransforms (ViewableIDs::horizontalLine, level);
}

int TimeInvariantValueLayer::getLineY() const
{
    // Clamped: a level beyond the scale lies on the layer's edge.
    auto points = getScaleDescription().getPoints();
    // The search below needs ascending values, so a copy is sorted and the description keeps its
    // order.
    std::sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.value < b.value; });
    const auto v = getLevel();
    double d = 0.0;

    if (! points.empty() && v >= (double) points.back().value)
        d = 1.0;
    else if (! points.empty() && v > (double) points.front().value)
    {
        for (std::size_t i = 1; i < points.size(); ++i)
        {
            // The first point at or above v ends the segment that holds it, as v is above the
            // point before. With points -40 at 0.0 and -20 at 0.5, a level of -25 gives 0.0 + 15 /
            // 20 * 0.5 = 0.375.
            if (v <= (double) points[i].value)
            {
                const auto& lo = points[i - 1];
                const auto& hi = points[i];
                const double span = (double) hi.value - (double) lo.value;
                d = span > 0.0 ? lo.position + (v - lo.value) / span * (hi.position - lo.position) : hi.position;
                break;
            }
        }
    }

    // Positions grow upwards and y grows downwards, hence 1 - d: 0.375 on a height of 200 gives y
    // = 125.
    return LayeredTimeLineView::roundToPixel ((double) getHeight() * (1.0 - d));
}

void TimeInvariantValueLayer::valueChanged (ViewValueIdentifier id)
{
    // A text is laid out, and drawn into its image, again only when it reads differently.
    const auto setText = [this] (juce::String& shown, juce::Path& path, TextImage& image, const juce::String& text)
    {
        // An equal text is laid out again only if its path is empty. afterLookAndFeelChanged
        // relies on this: it clears the paths and keeps the strings.
        if (text == shown && ! (text.isNotEmpty() && path.isEmpty()))
            return;

        shown = text;
        path = text.isEmpty() ? juce::Path() : layOut (text);
        // drawText compares only colour and pixel fraction, so an image left here would go on
        // showing the old text.
        image = {};
    };

    // The text has one decimal: a move from -23.04 to -23.01 reads "-23.0" both times and keeps
    // outline and image.
    if (id == ViewableIDs::horizontalLine)
        setText (valueString, valuePath, valueText,
                 hasValue (ViewableIDs::horizontalLine) ? juce::String ((float) getLevel(), 1) + " " + juce::String (getScaleDescription().getText())
                                                        : juce::String());
    else if (id == ViewableIDs::label)
        setText (labelString, labelPath, labelText, hasValue (ViewableIDs::label) ? getValue (ViewableIDs::label).toString() : juce::String());

    // Requested even when the text is unchanged, because the line can move by less than the text
    // shows.
    requestRepaint ({});
}

void TimeInvariantValueLayer::scaleDescriptionChanged()
{
    // The scale supplies the unit in the text as well as the mapping to a height, so the text is
    // checked again too.
    valueChanged (ViewableIDs::horizontalLine);
}

void TimeInvariantValueLayer::valueTransformChanged()
{
    valueChanged (ViewableIDs::horizontalLine);
}

void TimeInvariantValueLayer::afterResized()
{
    // The outlines do not depend on the size, and all placing happens in paintView, so nothing is
    // laid out here.
    requestRepaint ({});
}

void TimeInvariantValueLayer::afterLookAndFeelChanged()
{
    // The look-and-feel may give "lato" another typeface: the texts are laid out again.
    valuePath.clear();
    labelPath.clear();
    valueChanged (ViewableIDs::horizontalLine);
    valueChanged (ViewableIDs::label);
}

juce::Rectangle<int> TimeInvariantValueLayer::getRepaintArea()
{
    // Without a value the outline has no height and a band of 5 rows remains, from y - 2 to y + 2.
    const int g = (int) std::ceil (valuePath.getBounds().getHeight() + 5.0f);
    return { 0, getLineY() - (g >> 1), getWidth(), g };
}

void TimeInvariantValueLayer::paintView (juce::Graphics& g)
{
    const int w = getWidth();
    const int y = getLineY();

    if (y >= g.getClipBounds().getBottom())
        return;

    auto line = findColour (lineColourId);
    const auto state = getHighlightState();

    if (state == HighlightState::dimmed)
        line = HighlightFills::greyedOut (line);
    else if (state == HighlightState::highlighted)
        line = HighlightFills::raised (line);

    if (state == HighlightState::highlighted)
    {
        const auto darken = [] (juce::uint8 c)
        {
            // The result is cut to a whole number after each of the two steps: 200 becomes 142 and
            // then 101, where one multiplication by the squared factor would give 102.
            const auto once = (juce::uint8) ((float) c * 0.71428573f);
            return (juce::uint8) ((float) once * 0.71428573f);
        };
        // The band's opacity is fixed at about a half, whatever alpha the line colour has. It is
        // drawn first so that line, boxes and texts lie on top of it.
        g.setColour (juce::Colour (darken (line.getRed()), darken (line.getGreen()), darken (line.getBlue()), (juce::uint8) 0x80));
        g.fillRect (0, y - 10, w, 20);
    }

    // Without a value the line runs through unbroken, and a label that is set is not drawn either.
    if (valuePath.isEmpty())
    {
        g.setColour (line);
        g.fillRect (0, y, w, 1);
        return;
    }

    // The value at a quarter and three quarters of the width, the label in the middle.
    juce::Rectangle<float> boxes[3];
    juce::Point<float> shifts[3];
    const juce::Path* copies[3] = { &valuePath, &labelPath, &valuePath };
    TextImage* caches[3] = { &valueText, &labelText, &valueText };
    const double centres[3] = { 0.25, 0.5, 0.75 };

    for (int i = 0; i < 3; ++i)
    {
        const auto bounds = copies[i]->getBounds();
        const auto centre = juce::Point<float> ((float) LayeredTimeLineView::roundToPixel (w * centres[i]), (float) y);
        // Moves the middle of the outline's bounds, not its baseline, onto the line. The centre is
        // on whole pixels, so both copies of the value get the same pixel fraction and can share
        // one image.
        shifts[i] = centre - bounds.getCentre();
        boxes[i] = bounds.translated (shifts[i].x, shifts[i].y).expanded (3.0f);
        // Only the label can be empty here. Its box is then 6 by 6 pixels and still interrupts the
        // line.
        if (copies[i]->isEmpty())
            boxes[i] = juce::Rectangle<float> (centre.x, centre.y, 0.0f, 0.0f).expanded (3.0f);
    }

    g.setColour (findColour (boxColourId));
    for (const auto& box : boxes)
        g.fillRect (box);

    g.setColour (line);
    // The line is drawn only in the gaps, since it would show through a translucent box. With a
    // width of 400 and a first box from 77 to 123, the first piece runs from 0 to 77 and the
    // second starts at 123. Boxes that overlap or pass the layer's edge give a piece without
    // positive width, which is skipped.
    const float edges[4][2] = { { 0.0f, boxes[0].getX() },
                                { boxes[0].getRight(), boxes[1].getX() },
                                { boxes[1].getRight(), boxes[2].getX() },
                                { boxes[2].getRight(), (float) w } };
    for (const auto& e : edges)
        if (e[1] - e[0] > 0.0f)
            g.fillRect (e[0], (float) y, e[1] - e[0], 1.0f);

    const auto textColour = state == HighlightState::dimmed ? line : findColour (textColourId);

    // Texts that overlap (a narrow layer) or a scaled context are filled as one path; otherwise
    // each is copied from its image.
    const bool apart = ! boxes[0].intersects (boxes[1]) && ! boxes[1].intersects (boxes[2]);

    // The images hold one pixel per unit and would be resampled at another scale. Filling one path
    // also keeps overlapping glyphs from blending a translucent colour twice.
    if (! apart || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        juce::Path texts;
        for (int i = 0; i < 3; ++i)
        {
            // The member outlines must stay at their origin for the next paint, so a copy is
            // moved.
            auto copy = *copies[i];
            copy.applyTransform (juce::AffineTransform::translation (shifts[i]));
            texts.addPath (copy);
        }
        g.setColour (textColour);
        g.fillPath (texts);
        return;
    }

    // The clip test also saves making an image for a text that is not being repainted.
    for (int i = 0; i < 3; ++i)
        if (! copies[i]->isEmpty() && boxes[i].intersects (g.getClipBounds().toFloat()))
            drawText (g, *copies[i], shifts[i], textColour, *caches[i]);
}

void TimeInvariantValueLayer::drawText (juce::Graphics& g, const juce::Path& path, juce::Point<float> shift, juce::Colour colour,
                                        TextImage& cache)
{
    // Rounding down, not towards zero, keeps the fraction from 0 up to 1 for negative shifts too:
    // -2.3 splits into -3 and 0.7.
    const auto whole = juce::Point<float> (std::floor (shift.x), std::floor (shift.y));
    const auto fraction = shift - whole;

    // The two copies of the value lie on the grid at the same fraction, which single precision
    // may tell apart in its last bits.
    const auto close = [] (juce::Point<float> a, juce::Point<float> b) { return std::abs (a.x - b.x) < 1.0e-3f && std::abs (a.y - b.y) < 1.0e-3f; };

    if (cache.image.isNull() || cache.colour != colour || ! close (cache.fraction, fraction))
    {
        // The image covers the outline at its pixel fraction with a pixel to spare on each side.
        // Bounds from 1.2 to 20.6 at a fraction of 0.3 become 1.5 to 20.9, then 1 to 21, then 0 to
        // 22.
        const auto area = path.getBounds().translated (fraction.x, fraction.y).getSmallestIntegerContainer().expanded (1);
        cache = { juce::Image (juce::Image::ARGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true,
                               juce::SoftwareImageType()),
                  colour, fraction, area.getPosition() };
        juce::Graphics ig (cache.image);
        ig.setColour (colour);
        ig.fillPath (path, juce::AffineTransform::translation (fraction - area.getPosition().toFloat()));
    }

    // Adding the stored offset undoes the move into the image. Both parts are whole numbers, so
    // the pixels are copied without resampling.
    g.drawImageAt (cache.image, (int) whole.x + cache.offset.x, (int) whole.y + cache.offset.y);
}
