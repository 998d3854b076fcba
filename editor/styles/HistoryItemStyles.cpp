/*
 * Computes the fills that history layers ask for in each highlight state. For a curve, the
 * look-and-feel re-reads its colour scale, maps the band boundaries through the layer's transforms
 * and scale to relative heights, builds a vertical gradient, applies the highlight state and last
 * the optional fade. Regions and range bands use solid colours instead, and derive their outline
 * from their own area fill. refillOnChangeOf closes the loop: a change of the colour scale sends
 * the layer a look-and-feel change, so that it asks again.
 */
#include "editor/styles/HistoryItemStyles.h"

#include "editor/styles/BarMeterStyles.h"
#include "ui/history/HighlightFills.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Styles::History
{

namespace
{
// The transform chain takes a property name along with the value. The values passed here come from
// a scale and not from a property, so a fixed name is used.
const juce::Identifier dummyID { "dummy" };

/** `value` passed through the layer's transforms. */
float transformed (const ComponentView& layer, float value)
{
    return (float) (double) ComponentView::ValueTransform::applyChain (layer.getValueTransform(), dummyID, value);
}

/** The alpha of a fraction: 0 at or below 0, 255 at or above 1, else rounded (half to even). */
juce::uint8 alphaOf (float fraction)
{
    if (fraction <= 0.0f)
        return 0;
    if (fraction >= 1.0f)
        return 255;
    return (juce::uint8) std::nearbyint (fraction * 255.0f);
}

/** The relative position of `value` on the layer's scale: 0 at or below its first point, 1 at or
    above its last. */
float clampedPosition (const tulmar::ScaleDescription& scale, float value)
{
    const auto& points = scale.getPoints();
    // The empty check must come first, because front() and back() need at least one point.
    if (points.empty() || value <= points.front().value)
        return 0.0f;
    if (value >= points.back().value)
        return 1.0f;
    return scale.interpolate (value);
}

/** A vertical gradient (bottom 0, top 1) over the layer's height from stops in order. */
juce::ColourGradient verticalGradient (const juce::Component& layer, const std::vector<std::pair<float, juce::Colour>>& stops)
{
    juce::ColourGradient gradient;
    // Component y grows downwards, so point1 at the full height puts position 0 at the bottom. The
    // height is read now: a gradient made before a resize keeps the old one.
    gradient.point1 = { 0.0f, (float) layer.getHeight() };
    gradient.point2 = { 0.0f, 0.0f };
    gradient.isRadial = false;
    // JUCE keeps stops of equal position in the order added, which gives hard edges between bands.
    // At position 0 a later stop replaces the earlier one, so of several bands squeezed to the
    // bottom the uppermost sets the colour there.
    for (const auto& [position, colour] : stops)
        gradient.addColour (position, colour);
    return gradient;
}

juce::FillType withHighlightEach (juce::ColourGradient gradient, HighlightState state)
{
    for (int i = 0; i < gradient.getNumColours(); ++i)
        gradient.setColour (i, withHighlight (gradient.getColour (i), state));
    return juce::FillType (gradient);
}

/** `fill`'s colour made 0.2 more opaque. */
juce::FillType moreOpaque (const juce::FillType& fill)
{
    // Reads the fill's solid colour, so it suits solid fills and not gradients. An alpha of 26
    // becomes 77 (26/255 + 0.2, times 255), and from 0.8 upwards the result is fully opaque.
    return fill.colour.withAlpha (alphaOf ((float) fill.colour.getAlpha() / 255.0f + 0.2f));
}
} // namespace

juce::Colour withHighlight (juce::Colour colour, HighlightState state)
{
    switch (state)
    {
        case HighlightState::highlighted: return colour.brighter (0.4f);
        case HighlightState::dimmed: return HighlightFills::greyedOut (colour);
        case HighlightState::normal: break;
    }
    return colour;
}

void refillOnChangeOf (juce::CachedValue<ColoredScaleDescription>& colours, LayeredTimeLineView::LayerBaseView& layer)
{
    auto listener = std::make_unique<ValueTreePropertyListener>();
    listener->listenTo (
        colours,
        [safeLayer = juce::Component::SafePointer<LayeredTimeLineView::LayerBaseView> (&layer)] {
            if (auto* l = safeLayer.getComponent())
                l->sendLookAndFeelChange();
        },
        ValueTreePropertyListener::whenChanged);
    // Hands the listener to the layer. Without an owner it would be destroyed at the end of this
    // function and no change would arrive.
    tulmar::ComponentOwnedObjectDeleteHelper<ValueTreePropertyListener>::attach (layer, std::move (listener));
}

//==============================================================================
namespace TimeBasedValueItem
{
LookAndFeel::LookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours, bool fade, float curveBrightness)
    : fadeLowestBand (fade), brightness (curveBrightness)
{
    // Copying a ValueTree copies a handle to the same data, so this object's own cached value
    // follows the same property. The default held by `colours` is not taken over: a missing
    // property reads as a default-constructed description.
    auto tree = colours.getValueTree();
    colourScale.referTo (tree, colours.getPropertyID(), nullptr);
}

juce::ColourGradient LookAndFeel::applyFade (juce::ColourGradient gradient, const TimeBasedValueLayer& layer,
                                              const ColoredScaleDescription& colours) const
{
    if (! fadeLowestBand)
        return gradient;
    const auto& points = colours.scale.getPoints();
    const auto& scale = layer.getScaleDescription();
    // The fade is set by the positions of the scale's second point (a) and first point (b), with 0
    // standing in for a missing point. Unlike the curve's stops, these positions do not go through
    // clampedPosition.
    const float a = scale.interpolate (transformed (layer, points.size() >= 2 ? points[1].value : 0.0f));
    const float b = scale.interpolate (transformed (layer, ! points.empty() ? points[0].value : 0.0f));
    return Styles::BarMeterView::fade (gradient, a, b);
}

juce::FillType LookAndFeel::getCurveFill (const TimeBasedValueLayer& layer, HighlightState state)
{
    // Reads the property afresh, so the result does not depend on whether this cached value or the
    // layer's listener hears of a change first.
    colourScale.forceUpdateOfCachedValue();
    const auto colours = colourScale.get();
    const auto& points = colours.scale.getPoints();
    const auto& scale = layer.getScaleDescription();

    std::vector<std::pair<float, juce::Colour>> stops;
    // Band i runs from point i to point i + 1, and its two stops share one colour, so colours meet
    // at an edge without blending. With points -60, -30 and 0 on a linear layer scale from -60 to
    // 0 and no transform, the stops lie at 0, 0.5, 0.5 and 1. Colours without an upper point are
    // left out.
    for (std::size_t i = 0; i < colours.colours.size() && i + 1 < points.size(); ++i)
    {
        stops.emplace_back (clampedPosition (scale, transformed (layer, points[i].value)), colours.colours[i]);
        stops.emplace_back (clampedPosition (scale, transformed (layer, points[i + 1].value)), colours.colours[i]);
    }

    // The ends of the layer take the colours of the outer bands.
    if (stops.empty())
        stops.emplace_back (1.0f, juce::Colours::transparentBlack);
    else
    {
        // Stops come in pairs, so stops[1] has the first band's colour and moving the first stop
        // to 0 stretches that band down: 0.2 to 0.5 becomes 0 to 0.5. At the top a further stop is
        // appended.
        if (stops.front().first != 0.0f)
            stops.front() = { 0.0f, stops.size() > 1 ? stops[1].second : juce::Colours::transparentBlack };
        if (stops.back().first != 1.0f)
            stops.emplace_back (1.0f, stops.back().second);
    }

    // Runs after the ends are filled, so the stretched parts are desaturated too, and before the
    // highlight, so a dimmed curve is greyed from the muted colours. Hue and alpha stay; a
    // brightness of 1 switches the step off.
    if (brightness < 1.0f && state != HighlightState::highlighted)
        for (auto& stop : stops)
            stop.second = stop.second.withSaturation (0.2f).withBrightness (brightness);

    auto fill = withHighlightEach (verticalGradient (layer, stops), state);
    return juce::FillType (applyFade (*fill.gradient, layer, colours));
}

juce::FillType LookAndFeel::getMarkerFill (const TimeBasedValueLayer& layer, HighlightState state)
{
    // A virtual call: a subclass that overrides getCurveFill gets matching markers without
    // overriding this method.
    return getCurveFill (layer, state);
}

//==============================================================================
SingleColorFromColoredScaleDescriptionLookAndFeel::SingleColorFromColoredScaleDescriptionLookAndFeel (
    juce::CachedValue<ColoredScaleDescription>& colours, bool fade, ColourFunction pick)
    : LookAndFeel (colours, fade, 1.0f), colourFunction (std::move (pick))
{
}

juce::Colour SingleColorFromColoredScaleDescriptionLookAndFeel::lastColour (const ColoredScaleDescription& colours)
{
    return colours.colours.empty() ? juce::Colours::transparentBlack : colours.colours.back();
}

juce::FillType SingleColorFromColoredScaleDescriptionLookAndFeel::getCurveFill (const TimeBasedValueLayer& layer, HighlightState state)
{
    colourScale.forceUpdateOfCachedValue();
    const auto colours = colourScale.get();
    const auto c = colourFunction (colours);
    // Two equal stops make a gradient of one colour, because applyFade works on a gradient and not
    // on a solid fill.
    auto fill = withHighlightEach (verticalGradient (layer, { { 0.0f, c }, { 1.0f, c } }), state);
    return juce::FillType (applyFade (*fill.gradient, layer, colours));
}

//==============================================================================
juce::FillType SingleColorLookAndFeel::getCurveFill (const TimeBasedValueLayer&, HighlightState state)
{
    return withHighlight (colour, state);
}

juce::FillType SingleColorLookAndFeel::getMarkerFill (const TimeBasedValueLayer& layer, HighlightState state)
{
    return getCurveFill (layer, state);
}
} // namespace TimeBasedValueItem

//==============================================================================
namespace TimeRegionItem
{
juce::FillType LookAndFeel::getRegionFill (const TimeRegionsLayer&, HighlightState state)
{
    const float alpha = (float) colour.getAlpha() / 255.0f;
    switch (state)
    {
        // JUCE's brighter() keeps the alpha, so the added 0.05 is the whole change in opacity: 51
        // (0.2) becomes 64 (0.25).
        case HighlightState::highlighted: return colour.brighter (0.4f).withAlpha (alphaOf (alpha + 0.05f));
        case HighlightState::dimmed: return HighlightFills::greyedOut (colour);
        case HighlightState::normal: break;
    }
    return colour;
}

juce::FillType LookAndFeel::getOutlineFill (const TimeRegionsLayer& layer, HighlightState state)
{
    // Starts from the area fill of the same state, so the outline follows highlighting and dimming
    // with no cases of its own.
    return moreOpaque (getRegionFill (layer, state));
}
} // namespace TimeRegionItem

//==============================================================================
namespace TimeBasedRangeItem
{
juce::FillType LookAndFeel::getBandFill (const TimeBasedRangeLayer&, HighlightState state)
{
    const auto base = Palette::historyBackground.brighter (0.4f);
    switch (state)
    {
        // withAlpha replaces the alpha: 0x33 is 51, or 20 %, and 0x1a is 26, about 10 %. The
        // highlighted band is thus brightened a second time and twice as opaque as the normal one,
        // and their outlines come out at 102 and 77.
        case HighlightState::highlighted: return base.brighter (0.4f).withAlpha ((juce::uint8) 0x33);
        case HighlightState::dimmed: return HighlightFills::greyedOut (base.withAlpha ((juce::uint8) 0x1a));
        case HighlightState::normal: break;
    }
    return base.withAlpha ((juce::uint8) 0x1a);
}

juce::FillType LookAndFeel::getOutlineFill (const TimeBasedRangeLayer& layer, HighlightState state)
{
    return moreOpaque (getBandFill (layer, state));
}
} // namespace TimeBasedRangeItem

} // namespace Styles::History
