/*
 * Draws a meter bar and two needles by turning values into positions from 0 to 1 on the scale,
 * then into pixels along the axis of the orientation. The look-and-feel's fills are rendered into
 * view-sized images when size, style, orientation, scale or marks change, and painting only copies
 * rectangles out of them. A new value passes `valueDiffers`, which measures its move in pixels,
 * then `valueChanged`, which marks the band to repaint. `lastDrawn` links one change to the next
 * by keeping the value whose area was last marked.
 */
#include "ui/views/StandardBarMeterView.h"

#include "ui/views/ScalePosition.h"

#include <algorithm>
#include <cmath>

// The four texts must differ from each other: `lastDrawn` and the repaint marks are keyed by the
// `juce::Identifier`, which compares by text.
const juce::Identifier StandardBarMeterView::ViewableIDs::barMax { "StandardBarMeterView::ViewableIDs::barMax" };
const juce::Identifier StandardBarMeterView::ViewableIDs::barMin { "StandardBarMeterView::ViewableIDs::barMin" };
const juce::Identifier StandardBarMeterView::ViewableIDs::barNeedleMax { "StandardBarMeterView::ViewableIDs::barNeedleMax" };
const juce::Identifier StandardBarMeterView::ViewableIDs::barNeedleMin { "StandardBarMeterView::ViewableIDs::barNeedleMin" };

namespace
{
// Zero and negative sizes both count as empty, so callers can pass an intersection without
// checking it first.
bool isNonEmpty (juce::Rectangle<float> r)
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}

bool isVertical (AbstractView::Orientation o)
{
    return o == AbstractView::Orientation::bottomToTop || o == AbstractView::Orientation::topToBottom;
}

// A gradient is invisible only if each of its colour stops has zero alpha; an image fill counts as
// visible.
bool isInvisible (const juce::FillType& fill)
{
    if (fill.isGradient())
    {
        for (int i = 0; i < fill.gradient->getNumColours(); ++i)
            if (! fill.gradient->getColour (i).isTransparent())
                return false;
        return true;
    }
    return fill.isColour() && fill.colour.isTransparent();
}
} // namespace

StandardBarMeterView::StandardBarMeterView()
{
    setOpaque (true);
    setOrientation (Orientation::bottomToTop);
    // The view has no size yet, so this sets the marks but renders no layer; the first layout does
    // that through `afterResized`.
    resetScaleMarks();
    setLookAndFeel (&defaultLookAndFeel.get());
    addViewableIDs ({ ViewableIDs::barMax, ViewableIDs::barMin, ViewableIDs::barNeedleMax, ViewableIDs::barNeedleMin });
}

StandardBarMeterView::~StandardBarMeterView()
{
    // The shared default look-and-feel may go with this view.
    setLookAndFeel (nullptr);
}

void StandardBarMeterView::resetScaleMarks()
{
    scaleMarks = { 0.0f, 1.0f };
    rebuildAndRepaintAll();
}

void StandardBarMeterView::addScaleMark (float position)
{
    scaleMarks.insert (std::upper_bound (scaleMarks.begin(), scaleMarks.end(), position), position);
    rebuildAndRepaintAll();
}

float StandardBarMeterView::getScalePosition (ViewValueIdentifier id, const juce::var& value) const
{
    // The value is narrowed to float before the transforms run. A void value converts to 0, so it
    // gets the position of 0 in the scale's unit.
    const auto transformed = applyValueTransforms (id, juce::var ((double) (float) (double) value));
    return clampedPositionOnScale (getScaleDescription(), (float) (double) transformed);
}

float StandardBarMeterView::coordinateOf (float p) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    switch (getOrientation())
    {
        case Orientation::bottomToTop: return (1.0f - p) * h;
        case Orientation::topToBottom: return p * h;
        case Orientation::leftToRight: return p * w;
        case Orientation::rightToLeft: return (1.0f - p) * w;
    }
    return p * w;
}

void StandardBarMeterView::calculateBarAreas (juce::Rectangle<float>& bar, juce::Rectangle<float>& belowMin,
                                              juce::Rectangle<float>& aboveMax) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    float pMax = 0.0f, pMin = 0.0f;
    {
        // Values may be set from other threads, so the checks and reads of both ends happen under
        // one lock. An end without a value stays at position 0.
        const juce::ScopedLock sl (getValueLock());
        if (hasValue (ViewableIDs::barMax))
            pMax = getScalePosition (ViewableIDs::barMax, getValue (ViewableIDs::barMax));
        if (hasValue (ViewableIDs::barMin))
            pMin = getScalePosition (ViewableIDs::barMin, getValue (ViewableIDs::barMin));
    }

    const auto o = getOrientation();
    const float extent = isVertical (o) ? h : w;
    // `a` is the length above the maximum and `b` the length below the minimum. With an extent of
    // 100, a maximum at 0.8 and a minimum at 0.2, both are 20 and the bar gets 60. Limiting `b` to
    // what `a` leaves keeps the bar from going negative when the minimum lies above the maximum:
    // for 0.3 and 0.6, `a` is 70, `b` is 30 and the bar is 0.
    const float a = std::min (extent, (1.0f - pMax) * extent);
    const float b = std::min (extent - a, pMin * extent);

    switch (o)
    {
        case Orientation::bottomToTop:
            aboveMax = { 0.0f, 0.0f, w, a };
            bar = { 0.0f, a, w, h - a - b };
            belowMin = { 0.0f, h - b, w, b };
            break;
        case Orientation::topToBottom:
            aboveMax = { 0.0f, h - a, w, a };
            bar = { 0.0f, b, w, h - a - b };
            belowMin = { 0.0f, 0.0f, w, b };
            break;
        case Orientation::leftToRight:
            aboveMax = { w - a, 0.0f, a, h };
            bar = { b, 0.0f, w - a - b, h };
            belowMin = { 0.0f, 0.0f, b, h };
            break;
        case Orientation::rightToLeft:
            aboveMax = { 0.0f, 0.0f, a, h };
            bar = { a, 0.0f, w - a - b, h };
            belowMin = { w - b, 0.0f, b, h };
            break;
    }

    if (isVertical (o))
    {
        // Truncating ten times the length gives 0 below a tenth of a pixel. Only the size is
        // replaced, so the lengthened bar grows downwards or to the right and may overlap the
        // neighbouring part.
        if ((int) (bar.getHeight() * 10.0f) == 0)
            bar.setHeight (minimumBarLength);
    }
    else if ((int) (bar.getWidth() * 10.0f) == 0)
    {
        bar.setWidth (minimumBarLength);
    }
}

juce::Rectangle<float> StandardBarMeterView::getNeedleArea (bool max) const
{
    const ViewValueIdentifier id = max ? ViewableIDs::barNeedleMax : ViewableIDs::barNeedleMin;
    float p = 0.0f;
    {
        const juce::ScopedLock sl (getValueLock());
        if (! hasValue (id))
            return {};
        p = getScalePosition (id, getValue (id));
    }
    // A position below a thousandth of the scale, such as 0.0009, yields an empty area, so a
    // needle resting at the bottom of the scale is not drawn.
    if ((int) (p * 1000.0f) == 0)
        return {};

    const float w = (float) getWidth(), h = (float) getHeight(), t = needleThickness;
    // The needle is centred on its position: at coordinate 50 with thickness 2 it covers 49 to 51.
    const float c = coordinateOf (p);
    return isVertical (getOrientation()) ? juce::Rectangle<float> (0.0f, c - t / 2.0f, w, t)
                                         : juce::Rectangle<float> (c - t / 2.0f, 0.0f, t, h);
}

// For a bar value this is exactly the band its edge crosses. A needle also needs its old and new
// body covered, so the band grows by a full thickness at both ends: moving from 50 to 60 with
// thickness 2 gives 48 to 62, while the needle itself touches 49 to 61.
juce::Rectangle<float> StandardBarMeterView::getValueArea (ViewValueIdentifier id, const juce::var& oldValue, const juce::var& newValue)
{
    const float cOld = coordinateOf (getScalePosition (id, oldValue));
    const float cNew = coordinateOf (getScalePosition (id, newValue));
    const float start = std::min (cOld, cNew), d = std::abs (cNew - cOld);
    const float w = (float) getWidth(), h = (float) getHeight(), t = needleThickness;
    const bool needle = id == ViewableIDs::barNeedleMax || id == ViewableIDs::barNeedleMin;

    if (isVertical (getOrientation()))
        return needle ? juce::Rectangle<float> (0.0f, start - t, std::max (w, 0.0f), std::max (0.0f, 2.0f * t + d))
                      : juce::Rectangle<float> (0.0f, start, w, d);

    return needle ? juce::Rectangle<float> (start - t, 0.0f, std::max (0.0f, 2.0f * t + d), std::max (h, 0.0f))
                  : juce::Rectangle<float> (start, 0.0f, d, h);
}

bool StandardBarMeterView::valueDiffers (ViewValueIdentifier id, const juce::var& oldValue, const juce::var& newValue)
{
    // Until the view has a size no change can be measured in pixels: every real change is kept,
    // so the first layout shows the latest value.
    if (! oldValue.isDouble() || getWidth() < 1 || getHeight() < 1)
        return oldValue != newValue;

    // Rounding to whole pixels decides the result for a bar: a move of 0.4 pixels gives an extent
    // of 0 and is rejected. The kept value then stays the reference, so slow drift adds up until
    // it becomes visible.
    const auto area = getValueArea (id, oldValue, newValue).toNearestInt().getIntersection (getLocalBounds());
    const int extent = isVertical (getOrientation()) ? area.getHeight() : area.getWidth();
    const bool needle = id == ViewableIDs::barNeedleMax || id == ViewableIDs::barNeedleMin;
    const int threshold = needle ? juce::roundToInt (needleThickness) : 0;
    return extent > threshold;
}

void StandardBarMeterView::setNeedleThickness (float thickness)
{
    // A negative thickness becomes 0, which makes the needle areas empty and hides them. The
    // layers have the view's size whatever the thickness, so a repaint is enough.
    needleThickness = std::max (0.0f, thickness);
    repaint();
}

// Until one of the four values has been recorded the whole view is marked; later changes mark only
// their band.
void StandardBarMeterView::valueChanged (ViewValueIdentifier id)
{
    bool wasDrawn = false;
    for (const auto* registered : { &ViewableIDs::barMax, &ViewableIDs::barMin, &ViewableIDs::barNeedleMax, &ViewableIDs::barNeedleMin })
        wasDrawn = wasDrawn || lastDrawn.count (*registered) != 0;

    const auto current = getValue (id);
    // `lastDrawn` holds values, not pixels, so both ends of the band are computed with the current
    // size, scale and orientation. It is updated last because the band needs the previous entry.
    const auto area = wasDrawn ? getValueArea (id, lastDrawn[id.getIdentifier()], current).toNearestInt()
                               : getLocalBounds();
    markArea (id.getIdentifier(), area);
    lastDrawn[id.getIdentifier()] = current;
}

void StandardBarMeterView::fillWith (juce::Graphics& g, const FillLayer& layer)
{
    // The untransformed image lines up with the view's origin, so a rectangle copies the pixels at
    // its own place, and a gradient stays fixed to the view while the bar moves over it. Without a
    // rendered image the plain fill is used.
    if (layer.image.isValid())
        g.setFillType (juce::FillType (layer.image, juce::AffineTransform()));
    else
        g.setFillType (layer.fill);
}

void StandardBarMeterView::paintView (juce::Graphics& g)
{
    // Background and needles are tested against this area to skip needless drawing. The order
    // matters: needles come last so that they lie over the bar.
    const auto clip = isPaintingUnclipped() ? getLocalBounds().toFloat() : g.getClipBounds().toFloat();
    juce::Rectangle<float> bar, belowMin, aboveMax;
    calculateBarAreas (bar, belowMin, aboveMax);

    const auto belowVisible = belowMin.getIntersection (clip), aboveVisible = aboveMax.getIntersection (clip);
    if (isNonEmpty (belowVisible) || isNonEmpty (aboveVisible))
    {
        fillWith (g, backgroundLayer);
        if (isNonEmpty (belowVisible))
            g.fillRect (belowVisible);
        if (isNonEmpty (aboveVisible))
            g.fillRect (aboveVisible);
    }

    const float w = (float) getWidth(), h = (float) getHeight();
    bool barFillSet = false;
    // Each pair of neighbouring marks is one segment, cut to the bar. With marks {0, 0.5, 1},
    // height 100, `bottomToTop` and a bar from y = 20 to 80, the pieces are 50 to 80 and 20 to 50.
    // Equal marks give an empty segment, which is skipped.
    for (size_t i = 0; i + 1 < scaleMarks.size(); ++i)
    {
        const float m0 = scaleMarks[i], m1 = scaleMarks[i + 1];
        juce::Rectangle<float> segment;
        switch (getOrientation())
        {
            case Orientation::bottomToTop: segment = { 0.0f, (1.0f - m1) * h, w, (m1 - m0) * h }; break;
            case Orientation::topToBottom: segment = { 0.0f, m0 * h, w, (m1 - m0) * h }; break;
            case Orientation::leftToRight: segment = { m0 * w, 0.0f, (m1 - m0) * w, h }; break;
            case Orientation::rightToLeft: segment = { (1.0f - m1) * w, 0.0f, (m1 - m0) * w, h }; break;
        }
        const auto visible = segment.getIntersection (bar);
        if (! isNonEmpty (visible))
            continue;
        // The fill is set once, at the first visible piece, and stays valid for the rest because
        // nothing else changes it in this loop.
        if (! barFillSet)
        {
            fillWith (g, barLayer);
            barFillSet = true;
        }
        g.fillRect (visible);
    }

    if (hasValue (ViewableIDs::barNeedleMax) || hasValue (ViewableIDs::barNeedleMin))
    {
        fillWith (g, needleLayer);
        for (bool max : { true, false })
        {
            const auto needle = getNeedleArea (max);
            if (isNonEmpty (needle.getIntersection (clip)))
                g.fillRect (needle);
        }
    }
}

void StandardBarMeterView::rebuildAndRepaintAll()
{
    // The layers are rendered before the view is marked, so the repaint finds images that match
    // the new state.
    rebuildFillLayers();
    markAll (updateAllActionId);
}

void StandardBarMeterView::orientationChanged (Orientation)
{
    rebuildAndRepaintAll();
}

void StandardBarMeterView::scaleDescriptionChanged()
{
    rebuildAndRepaintAll();
}

void StandardBarMeterView::afterResized()
{
    rebuildAndRepaintAll();
}

void StandardBarMeterView::afterLookAndFeelChanged()
{
    rebuildAndRepaintAll();
}

void StandardBarMeterView::mouseEnter (const juce::MouseEvent&)
{
    // Hovering changes no fill, so the view is marked without rendering the layers again.
    markAll (allActionId);
}

void StandardBarMeterView::mouseExit (const juce::MouseEvent&)
{
    markAll (allActionId);
}

void StandardBarMeterView::rebuildFillLayers()
{
    auto* style = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
    // With no area to render, or a look-and-feel that is not a bar style, the earlier layers and
    // opacity stay as they are.
    if (getWidth() < 1 || getHeight() < 1 || style == nullptr)
        return;

    backgroundLayer = createFillLayer (style->getBackgroundFill (*this));
    barLayer = createFillLayer (style->getBarFill (*this));
    needleLayer = createFillLayer (style->getNeedleFill (*this));
    // An opaque component promises to cover its area, so a fully transparent background must clear
    // the flag for the parent to be painted behind it.
    setOpaque (! isInvisible (backgroundLayer.fill));
}

StandardBarMeterView::FillLayer StandardBarMeterView::createFillLayer (const juce::FillType& fill) const
{
    // The image starts cleared and has an alpha channel, so a translucent fill keeps its
    // transparency. It is one row taller than the view.
    FillLayer layer { fill, juce::Image (juce::Image::ARGB, getWidth(), getHeight() + 1, true, juce::SoftwareImageType()) };
    juce::Graphics g (layer.image);
    g.setFillType (fill);
    g.fillAll();
    return layer;
}
