/*
 * Lays out and paints rows of text whose size follows the component's height, and lets the mouse
 * move, resize and fade the box. setRow() caches the width of each new label and unit relative to
 * the font height; computeLayout() scales those widths to a given height and stores the column
 * widths that paint() reads. Each size change comes back through resized(), which places the
 * corner and the grip strip and refreshes the columns. Dragging either of them goes through
 * CustomConstrainer::checkBounds(), which for a resize asks computeLayout() for the content's
 * proportions.
 */
#include "ui/history/LegendComponent.h"

#include "ui/history/LayeredTimeLineView.h"
#include "ui/toolkit/ProductConstants.h"

#include <cmath>

const juce::String LegendComponent::componentName { "Legend" };

namespace
{
const juce::Colour backgroundColour (0xff1b2028), frameColour (0xff555b64);
} // namespace

LegendComponent::LegendComponent()
{
    // Listens to nested children too: otherwise moving from the legend onto the corner would count
    // as leaving, and the corner would hide under the mouse.
    addMouseListener (&drawHandleUpdater, true);
    constrainer.setSizeLimits (80, 60, 1 << 20, 1 << 20);
    addChildComponent (resizeCorner);
    setBounds (0, 0, 80, 60);
    setName (componentName);
    setVisible (true);
}

LegendComponent::~LegendComponent()
{
    removeMouseListener (&drawHandleUpdater);
}

float LegendComponent::relativeWidthOf (const juce::String& text) const
{
    // Dividing by the font height makes the width usable at any row height: a text 30.2 px wide at
    // height 13 gives 31 / 13 = 2.38, so about 48 px in a row of 20 px.
    return std::ceil (font.getStringWidthFloat (text)) / font.getHeight();
}

void LegendComponent::setRow (const juce::String& key, const juce::String& label, const juce::String& valueText,
                              const juce::String& unit, juce::Colour colour)
{
    const Row row { label, valueText, unit, colour.getARGB() };
    const auto existing = rows.find (key);

    if (existing != rows.end() && existing->second == row)
        return;

    if (! textWidths.contains (label))
        textWidths.set (label, relativeWidthOf (label + separator));

    if (! textWidths.contains (unit))
        textWidths.set (unit, relativeWidthOf (unit));

    // The value column is sized for the widest value shown, not for the current ones.
    if (! textWidths.contains ("value"))
        textWidths.set ("value", relativeWidthOf ("-999.9"));

    rows[key] = row;

    // Needs the row stored above: an added row makes all rows lower, and a new label or unit can
    // widen its column.
    const auto width = computeLayout (getHeight()).first;

    if (width != getWidth())
        setBounds (0, 0, width, getHeight());

    repaintInParent();
}

std::pair<int, int> LegendComponent::computeLayout (int height)
{
    if (rows.empty())
        return { 0, height };

    columnMargin = 10.0f;
    float label = 0.0f, unit = 0.0f;

    for (const auto& [key, row] : rows)
    {
        label = std::max (label, textWidths.contains (row.label) ? textWidths[row.label] : 0.0f);
        unit = std::max (unit, textWidths.contains (row.unit) ? textWidths[row.unit] : 0.0f);
    }

    const float value = textWidths.contains ("value") ? textWidths["value"] : 0.0f;
    // Three rows at height 60 get 20 px each. Relative widths of 2.0, 3.0 and 2.0 then give 40, 60
    // and 2.0 * 20 * 0.7 = 28 px, and two margins of 10 bring the total to 148.
    const float rowHeight = (float) height / (float) rows.size();
    labelColumnWidth = label * rowHeight;
    valueColumnWidth = value * rowHeight;
    unitColumnWidth = unit * rowHeight * unitScale;

    const auto width = (int) std::ceil (labelColumnWidth + valueColumnWidth + unitColumnWidth + 2.0f * columnMargin);
    return { std::max (width, 10), height };
}

//==================================================================================================
void LegendComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int c = resizeCorner.getWidth();

    g.setColour (backgroundColour);
    g.fillRect (g.getClipBounds());
    g.setColour (frameColour);
    g.drawRect (0, 0, w, h, 1);

    if (resizeCorner.isVisible())
    {
        g.fillRect (handleArea);
        const auto strip = handleArea.toFloat();
        const float length = 0.46f * strip.getHeight();

        if (length > 0.0f)
        {
            g.setColour (frameColour.darker (0.4f).darker (0.4f));
            const float top = strip.getY() + 0.27f * strip.getHeight();
            g.fillRect ((float) LayeredTimeLineView::roundToPixel (strip.getX() + 0.27f * strip.getWidth()), top, 1.0f, length);
            g.fillRect ((float) LayeredTimeLineView::roundToPixel (strip.getX() + 0.27f * strip.getWidth() + 0.46f * strip.getWidth()), top, 1.0f, length);
        }
    }

    const auto n = (int) rows.size();

    if (n == 0)
        return;

    // Made even so that c / 2 on both sides adds up to exactly e. With a strip and corner of 10
    // px, a 148 x 60 legend leaves 128 x 50 px for text, starting at x = 15.
    const int e = c & ~1;
    const int stripWidth = handleArea.getWidth();
    const int usableWidth = std::max (std::max (w - stripWidth, 0) - e, 0);
    const int usableHeight = std::max (h - e, 0);
    const int x0 = stripWidth + c / 2;
    const int labelWidth = std::min (LayeredTimeLineView::roundToPixel (labelColumnWidth), usableWidth);
    const int gap = std::min (LayeredTimeLineView::roundToPixel (columnMargin), usableWidth - labelWidth);
    // The value column takes what is left, here 128 - 40 - 10 - 28 = 50 px. The layout counted 60,
    // but rows are now drawn 50 / 3 = 16 px high instead of 20, so a relative width of 3.0 needs
    // only 48.
    const int valueWidth = std::max (usableWidth - labelWidth - gap - LayeredTimeLineView::roundToPixel (unitColumnWidth), 0);
    const int rowHeight = usableHeight >= n ? usableHeight / n : 0;

    auto rowFont = font.withHeight ((float) rowHeight);
    auto unitFont = font.withHeight (unitScale * (float) rowHeight);
    int i = 0;

    for (const auto& [key, row] : rows)
    {
        const auto colour = juce::Colour (row.colour);
        g.setColour (colour.getAlpha() == 0 ? frameColour : colour);
        // As rowFont is rowHeight high, this comes to the row's top plus the font's ascent. The
        // smaller unit text uses the same baseline and so lines up with the value.
        const int baseline = LayeredTimeLineView::roundToPixel (rowFont.getAscent() - rowFont.getHeight() + (float) (i * rowHeight)) + c / 2 + rowHeight;

        g.setFont (rowFont);
        g.drawSingleLineText (row.label + separator, x0 + labelWidth, baseline, juce::Justification::right);
        g.drawSingleLineText (row.valueText, x0 + labelWidth + gap + valueWidth, baseline, juce::Justification::right);
        g.setFont (unitFont);
        g.drawSingleLineText (row.unit, x0 + usableWidth, baseline, juce::Justification::right);
        ++i;
    }
}

void LegendComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    resizeCorner.setBounds (w - std::min (w, 10), h - std::min (h, 10), std::min (w, 10), std::min (h, 10));
    handleArea = { 0, 0, std::min (w, 10), h };
    computeLayout (h);
}

void LegendComponent::parentSizeChanged()
{
    // With no stretch flag set, checkBounds() takes its move branch and shifts the legend inside:
    // at x = 100 and 148 px wide, in a parent narrowed to 200, it goes to x = 52.
    constrainer.setBoundsForComponent (this, getBounds(), false, false, false, false);
}

//==================================================================================================
void LegendComponent::mouseMove (const juce::MouseEvent& e)
{
    // The cursor doubles as the drag state that mouseDrag() tests. No mouseMove() arrives while a
    // button is down, so a drag begun on the strip continues when the mouse leaves it.
    setMouseCursor (handleArea.contains (e.getPosition()) ? Cursors::move : juce::MouseCursor::NormalCursor);
}

void LegendComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
    {
        const float stepped = getAlpha() - 0.2f;
        // Steps through 1.0, 0.8, 0.6, 0.4, 0.2 and back to 1.0. The tolerance of 0.001 keeps a
        // result that rounding puts just under 0.2 from wrapping one step early.
        setAlpha (stepped < 0.2f - 1.0e-3f ? 1.0f : stepped);
        return;
    }

    if (handleArea.contains (e.getPosition()))
        dragger.startDraggingComponent (this, e);
}

void LegendComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (getMouseCursor() != juce::MouseCursor (Cursors::move))
        return;

    dragger.dragComponent (this, e, &constrainer);
    repaintInParent();
}

void LegendComponent::showResizeCorner (bool shouldShow)
{
    // This flag switches the grip strip as well, because paint() draws the strip only while the
    // corner is visible.
    resizeCorner.setVisible (shouldShow);
    repaint();
    repaintInParent();
}

void LegendComponent::repaintInParent()
{
    if (! isVisible())
        return;

    if (auto* layer = dynamic_cast<LayeredTimeLineView::LayerBaseView*> (getParentComponent()))
        layer->requestRepaint (getBounds());
}

void LegendComponent::DrawHandleUpdater::mouseEnter (const juce::MouseEvent&) { legend.showResizeCorner (true); }
void LegendComponent::DrawHandleUpdater::mouseExit (const juce::MouseEvent&) { legend.showResizeCorner (false); }

//==================================================================================================
void LegendComponent::CustomConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                      const juce::Rectangle<int>&, bool isStretchingTop, bool isStretchingLeft,
                                                      bool isStretchingBottom, bool isStretchingRight)
{
    const auto* parent = legend.getParentComponent();
    const int parentWidth = parent != nullptr ? parent->getWidth() : bounds.getRight();
    const int parentHeight = parent != nullptr ? parent->getHeight() : bounds.getBottom();

    if (isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight)
    {
        // Resized through the corner: the content's aspect ratio at the (at least minimum) height,
        // cut at the parent's right edge.
        const auto [contentWidth, contentHeight] = legend.computeLayout (std::max (bounds.getHeight(), 60));

        // Without rows there is no content to keep the ratio of: the bounds stay as they were.
        if (contentWidth <= 0)
        {
            bounds = previousBounds;
            return;
        }

        // Only the dragged height counts; the dragged width is not read. Content of 148 x 60 at x
        // = 100 in a parent 200 wide overflows by 48, so the width becomes 100 and the height 100
        // * 60 / 148, about 40.5 before rounding. The cut can therefore take the height below 60.
        const int width = std::max (0, contentWidth - std::max (0, bounds.getX() + contentWidth - parentWidth));
        const int height = LayeredTimeLineView::roundToPixel ((float) width * (float) contentHeight / (float) contentWidth);
        bounds.setWidth (width);
        bounds.setHeight (height > 0 ? height : 0);
        return;
    }

    // Size comes before position, because the limits for x and y depend on the reduced width and
    // height.
    bounds.setWidth (std::min (bounds.getWidth(), parentWidth));
    bounds.setHeight (std::min (bounds.getHeight(), parentHeight));
    bounds.setX (juce::jlimit (0, std::max (parentWidth - bounds.getWidth(), 0), bounds.getX()));
    bounds.setY (juce::jlimit (0, std::max (parentHeight - bounds.getHeight(), 0), bounds.getY()));
}
