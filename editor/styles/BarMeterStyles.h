#pragma once

#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/views/BarMeterCollection.h"
#include "ui/views/StandardBarMeterView.h"

#include <memory>

/** The styles of the bar meters. A `StandardBarMeterView` asks its look-and-feel for the fill of
    its bar, of its background and of its needles; these styles answer:

    - StandardMutable: the loudness and true-peak bars. The bar is a step gradient of the colour
      bands of a colour scale held in the "UI" tree (changing at any time: themes, the scale
      editor), changing colour exactly at the view's scale marks and fading towards black below
      the scale's second point; the bands follow the view's relative display. Opaque background.
    - Integrated: the integrated-loudness bar, one neutral colour; its needle carries the bands.
    - Range: the loudness-range bar, neutral colours only.

    Each colour style re-reads its colour scale whenever the view asks for fills (on a resize or a
    look-and-feel change), so theme and scale edits reach the views without listeners of their
    own. Message thread. */
namespace Styles::BarMeterView
{

/** Darkens the stops of `gradient` towards black between the relative positions `a` (nothing)
    and `b`: by (e - a) / (b - a) at position e, at most 70 % (also beyond `b`). Nothing when
    a equals b. */
juce::ColourGradient fade (juce::ColourGradient gradient, float a, float b);

namespace StandardMutable
{
class LookAndFeel : public juce::LookAndFeel_V3,
                    public StandardBarMeterView::LookAndFeelMethods
{
public:
    /** Follows the tree, property and default of `colours`. */
    explicit LookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours);

    /** The bands of the colour scale at the view's marks, shifted by the view's transform of 0. */
    juce::FillType getBarFill (const StandardBarMeterView& view) override;
    /** The read-outs' dark background, opaque. */
    juce::FillType getBackgroundFill (const StandardBarMeterView& view) override;
    /** The bar's fill. */
    juce::FillType getNeedleFill (const StandardBarMeterView& view) override;

    juce::CachedValue<ColoredScaleDescription> colourScale;
};

/** A view of this style, which owns its style. */
std::unique_ptr<StandardBarMeterView> createView (juce::CachedValue<ColoredScaleDescription>& colours);

/** A factory of bar-meter slots whose bars are views of this style on the colour scale of
    `colours` (its own cached value of the same property). */
std::unique_ptr<BarMeterCollection::AbstractFactory> getFactory (juce::CachedValue<ColoredScaleDescription>& colours);
} // namespace StandardMutable

namespace Integrated
{
class LookAndFeel : public juce::LookAndFeel_V3,
                    public StandardBarMeterView::LookAndFeelMethods
{
public:
    explicit LookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours);

    /** The neutral curve colour, darkened. */
    juce::FillType getBarFill (const StandardBarMeterView& view) override;
    /** Transparent. */
    juce::FillType getBackgroundFill (const StandardBarMeterView& view) override;
    /** Colour i of the scale between the view's marks i and i + 1, faded like the bar style. */
    juce::FillType getNeedleFill (const StandardBarMeterView& view) override;

    juce::CachedValue<ColoredScaleDescription> colourScale;
};

/** A view of this style, which owns its style. */
std::unique_ptr<StandardBarMeterView> createView (juce::CachedValue<ColoredScaleDescription>& colours);
} // namespace Integrated

namespace Range
{
class LookAndFeel : public juce::LookAndFeel_V3,
                    public StandardBarMeterView::LookAndFeelMethods
{
public:
    /** The neutral curve colour, darkened. */
    juce::FillType getBarFill (const StandardBarMeterView& view) override;
    /** Transparent. */
    juce::FillType getBackgroundFill (const StandardBarMeterView& view) override;
    /** The neutral curve colour. */
    juce::FillType getNeedleFill (const StandardBarMeterView& view) override;
};

/** A view of the range style. All range views alive share one style object. */
std::unique_ptr<StandardBarMeterView> createView();
} // namespace Range

} // namespace Styles::BarMeterView
