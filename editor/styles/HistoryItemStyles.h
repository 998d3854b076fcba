#pragma once

#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/history/TimeBasedRangeLayer.h"
#include "ui/history/TimeBasedValueLayer.h"
#include "ui/history/TimeRegionsLayer.h"

#include <functional>

/** The colours of the history layers. A layer asks its look-and-feel once per highlight state
    (normal, highlighted while the mouse is over its button, dimmed while another one is) and
    keeps the answers until its look-and-feel changes (see `refillOnChangeOf`):

    - value curves: in the colour bands of a colour scale from the "UI" tree (the bands follow the
      layer's scale and display), optionally faded below the scale's second point and desaturated
      to a brightness (the momentary curve behind the short-term one); or in one colour picked
      from the scale (the true-peak marks); or in one fixed colour (the overview's curves);
    - time regions (not measured, pre-roll): one colour, brighter while highlighted;
    - range bands (the loudness variance): a faint lightening of the history's background.

    A highlighted layer is brighter, a dimmed one grey. Message thread. */
namespace Styles::History
{

using HighlightState = LayeredTimeLineView::LayerBaseView::HighlightState;

/** A colour in a highlight state: brighter (JUCE's `brighter (0.4)`) while highlighted, grey
    (saturation 0, brightness 0.18) while dimmed; alpha kept. */
juce::Colour withHighlight (juce::Colour colour, HighlightState state);

/** Has `layer` ask its style for its fills again, and draw itself anew, whenever the colour scale
    behind `colours` changes (a colour theme, an edited boundary): a layer keeps its fills until
    its look-and-feel changes, and the styles re-read their scale only when asked. For every layer
    styled from a colour scale; the listener belongs to the layer.

    @code
    Styles::History::refillOnChangeOf (settings.barMeterLoudnessColorDescription, shortTermLayer);
    @endcode */
void refillOnChangeOf (juce::CachedValue<ColoredScaleDescription>& colours, LayeredTimeLineView::LayerBaseView& layer);

namespace TimeBasedValueItem
{
/** A curve in the colour bands of a colour scale. */
class LookAndFeel : public juce::LookAndFeel_V3,
                    public TimeBasedValueLayer::LookAndFeelMethods
{
public:
    /** Follows the tree and property of `colours`; `brightness` below 1 desaturates every state
        but the highlighted one to that brightness. */
    LookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours, bool fadeLowestBand, float brightness);

    juce::FillType getCurveFill (const TimeBasedValueLayer& layer, HighlightState state) override;
    /** The curve's fill. */
    juce::FillType getMarkerFill (const TimeBasedValueLayer& layer, HighlightState state) override;

protected:
    /** The faded gradient when fading is on. */
    juce::ColourGradient applyFade (juce::ColourGradient gradient, const TimeBasedValueLayer& layer,
                                    const ColoredScaleDescription& colours) const;

    juce::CachedValue<ColoredScaleDescription> colourScale;
    const bool fadeLowestBand;
    const float brightness;
};

/** A curve in one colour picked from a colour scale (by default its last colour). */
class SingleColorFromColoredScaleDescriptionLookAndFeel : public LookAndFeel
{
public:
    using ColourFunction = std::function<juce::Colour (const ColoredScaleDescription&)>;

    SingleColorFromColoredScaleDescriptionLookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours, bool fadeLowestBand,
                                                       ColourFunction pick = lastColour);

    juce::FillType getCurveFill (const TimeBasedValueLayer& layer, HighlightState state) override;

    /** The last colour of the scale (transparent without one). */
    static juce::Colour lastColour (const ColoredScaleDescription& colours);

private:
    const ColourFunction colourFunction;
};

/** A curve in one fixed colour. */
class SingleColorLookAndFeel : public juce::LookAndFeel_V3,
                               public TimeBasedValueLayer::LookAndFeelMethods
{
public:
    explicit SingleColorLookAndFeel (juce::Colour curveColour) : colour (curveColour) {}

    juce::FillType getCurveFill (const TimeBasedValueLayer& layer, HighlightState state) override;
    juce::FillType getMarkerFill (const TimeBasedValueLayer& layer, HighlightState state) override;

private:
    const juce::Colour colour;
};
} // namespace TimeBasedValueItem

namespace TimeRegionItem
{
/** Regions in one colour: a little more opaque and brighter while highlighted. */
class LookAndFeel : public juce::LookAndFeel_V3,
                    public TimeRegionsLayer::LookAndFeelMethods
{
public:
    explicit LookAndFeel (juce::Colour regionColour) : colour (regionColour) {}

    juce::FillType getRegionFill (const TimeRegionsLayer& layer, HighlightState state) override;
    /** The area's colour, 0.2 more opaque. */
    juce::FillType getOutlineFill (const TimeRegionsLayer& layer, HighlightState state) override;

private:
    const juce::Colour colour;
};
} // namespace TimeRegionItem

namespace TimeBasedRangeItem
{
/** A band slightly lighter than the history's background. */
class LookAndFeel : public juce::LookAndFeel_V3,
                    public TimeBasedRangeLayer::LookAndFeelMethods
{
public:
    juce::FillType getBandFill (const TimeBasedRangeLayer& layer, HighlightState state) override;
    /** The band's colour, 0.2 more opaque. */
    juce::FillType getOutlineFill (const TimeBasedRangeLayer& layer, HighlightState state) override;
};
} // namespace TimeBasedRangeItem

} // namespace Styles::History
