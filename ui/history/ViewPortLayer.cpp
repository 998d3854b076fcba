/*
 * Draws a strip over the part of the layer's time range that is marked by a stored sub-range.
 * getStripBounds turns that value into a rectangle, or into nothing when it cannot be placed, and
 * paintView draws it and keeps the span in lastSubRegion. getRepaintArea joins this remembered
 * span with the new one, so that the old strip is erased as the new one appears. Value changes,
 * resizing and the mouse entering or leaving all go through repaintIfSubRegionValid.
 */
#include "ui/history/ViewPortLayer.h"

#include <cmath>

const juce::Identifier ViewPortLayer::ViewableIDs::subRegionTimeRange { "subRegionTimeRange" };
const juce::Identifier ViewPortLayer::ViewableIDs::minViewportExtendInPixel { "minViewportExtendInPixel" };

namespace
{
/** Position first, then rate. */
bool before (const Audio::Time& a, const Audio::Time& b) noexcept
{
    // Sample counts are compared without converting rates, so callers check that the rates agree
    // before they rely on the order.
    return a.samples < b.samples || (a.samples == b.samples && a.sampleRate < b.sampleRate);
}

bool valid (const Audio::TimeRange& r) noexcept { return r.start.isValid() && r.end.isValid(); }

/** t's start in [r.start, r.end), or its end in (r.start, r.end), or t covering r. */
bool overlaps (const Audio::TimeRange& t, const Audio::TimeRange& r) noexcept
{
    // For a range of 100 to 200, spans of 50 to 100 and 200 to 300 only touch it and do not
    // overlap. A span of 50 to 200 fails the strict end test but is caught by covers.
    const bool startInside = ! before (t.start, r.start) && before (t.start, r.end);
    const bool endInside = before (r.start, t.end) && before (t.end, r.end);
    const bool covers = ! before (r.start, t.start) && ! before (t.end, r.end);
    return startInside || endInside || covers;
}
} // namespace

ViewPortLayer::ViewPortLayer (const juce::Identifier& identifier) : LayerBaseView (identifier)
{
    addViewableIDs ({ ViewableIDs::subRegionTimeRange, ViewableIDs::minViewportExtendInPixel });
    setValue (ViewableIDs::minViewportExtendInPixel, 30);
    const juce::Colour outline (0xffffffff);
    setColour (outlineColourId, outline);
    // A fifth of the outline's alpha, 51 for an opaque colour. The cast selects the 0 to 255
    // overload of withAlpha, as a float would be read as 0 to 1, and the limit keeps the cast from
    // wrapping.
    setColour (fillColourId, outline.withAlpha ((juce::uint8) std::min (255, LayeredTimeLineView::roundToPixel ((float) outline.getAlpha() * 0.2f))));
}

float ViewPortLayer::toX (const Audio::Time& t, const Audio::TimeRange& range) const
{
    // The range must not have equal ends, or this divides by zero; both callers rule that out. In
    // a layer 480 pixels wide showing 0 to 48000, sample 12000 lands at x 120. Times outside the
    // range give an x outside the layer.
    return (float) ((double) (t.samples - range.start.samples) / (double) (range.end.samples - range.start.samples) * getWidth());
}

void ViewPortLayer::repaintIfSubRegionValid()
{
    if (valid (juce::VariantConverter<Audio::TimeRange>::fromVar (getValue (ViewableIDs::subRegionTimeRange))))
        requestRepaint ({});
}

void ViewPortLayer::valueChanged (ViewValueIdentifier) { repaintIfSubRegionValid(); }
void ViewPortLayer::afterResized() { repaintIfSubRegionValid(); }
void ViewPortLayer::mouseEnter (const juce::MouseEvent&) { repaintIfSubRegionValid(); }
void ViewPortLayer::mouseExit (const juce::MouseEvent&) { repaintIfSubRegionValid(); }

std::optional<juce::Rectangle<float>> ViewPortLayer::getStripBounds() const
{
    const auto range = getTimeRange();
    const auto sub = juce::VariantConverter<Audio::TimeRange>::fromVar (getValue (ViewableIDs::subRegionTimeRange));

    // toX subtracts raw sample counts, so the span has to share the rate of the layer's range.
    if (! hasValue (ViewableIDs::subRegionTimeRange) || range.start.samples == range.end.samples || ! valid (range) || ! valid (sub)
        || range.start.sampleRate != sub.start.sampleRate || ! overlaps (sub, range))
        return std::nullopt;

    const float x1 = toX (sub.start, range), x2 = toX (sub.end, range);
    const float w = (float) getWidth();
    float left = std::min (x1, x2);
    float width = std::max (x1, x2) - left;

    // Never narrower than the minimum, centred on the span and kept inside the layer.
    const int minimum = (int) getValue (ViewableIDs::minViewportExtendInPixel, 0);

    // A span that is wide enough keeps its true edges, even where they lie outside the layer; only
    // a widened strip is moved inside.
    if ((float) minimum > width)
    {
        // Half of the missing width goes to each side: a span from 290 to 300 with a minimum of 30
        // gives d = 10 and a strip from 280 to 310. In a layer 300 wide it is then moved to 270.
        const int d = (minimum - LayeredTimeLineView::roundToPixel (width)) >> 1;
        left -= (float) d;
        width = std::max (width + 2.0f * (float) d, 0.0f);

        if (left + width > w)
            left = w - width;

        // This comes after the right edge, so a strip wider than the layer starts at 0 and runs
        // out on the right.
        if (left < 0.0f)
            left = 0.0f;
    }

    return juce::Rectangle<float> { left, 0.0f, width, (float) getHeight() };
}

void ViewPortLayer::paintView (juce::Graphics& g)
{
    const auto strip = getStripBounds();

    if (! strip.has_value())
        return;

    // Reached only when a strip is drawn, so a paint without one leaves the earlier span in place.
    lastSubRegion = juce::VariantConverter<Audio::TimeRange>::fromVar (getValue (ViewableIDs::subRegionTimeRange));

    juce::Path path;
    path.addRectangle (*strip);
    g.setColour (findColour (fillColourId));
    g.fillPath (path);
    g.setColour (findColour (outlineColourId));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

juce::Rectangle<int> ViewPortLayer::getRepaintArea()
{
    const auto range = getTimeRange();
    const auto sub = juce::VariantConverter<Audio::TimeRange>::fromVar (getValue (ViewableIDs::subRegionTimeRange));

    // The old and the new span are joined in samples, which needs one rate for both and for the
    // layer's range.
    if (! hasValue (ViewableIDs::subRegionTimeRange) || range.start.samples == range.end.samples || ! valid (lastSubRegion)
        || lastSubRegion.start.sampleRate != range.start.sampleRate || ! valid (range) || ! valid (sub)
        || sub.start.sampleRate != lastSubRegion.start.sampleRate || ! overlaps (lastSubRegion, range))
        return {};

    // The earlier start and the later end: an old span of 100 to 200 and a new one of 150 to 260
    // give 100 to 260.
    const auto xa = toX (before (sub.start, lastSubRegion.start) ? sub.start : lastSubRegion.start, range);
    const auto xb = toX (before (lastSubRegion.end, sub.end) ? sub.end : lastSubRegion.end, range);
    const int left = LayeredTimeLineView::roundToPixel (std::min (xa, xb) - 0.5f);
    const int right = LayeredTimeLineView::roundToPixel (std::max (xa, xb) + 0.5f);
    const int top = LayeredTimeLineView::roundToPixel (-0.5f);
    const int bottom = LayeredTimeLineView::roundToPixel ((float) getHeight() + 0.5f);
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}
