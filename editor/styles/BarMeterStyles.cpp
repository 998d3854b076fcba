#include "editor/styles/BarMeterStyles.h"

#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

#include <algorithm>
#include <cmath>

namespace Styles::BarMeterView
{

namespace
{
/** The view-value identifier under which the styles pass values through a view's transforms. */
const juce::Identifier dummyID { "dummy" };

/** A cached colour scale following the tree, property and default of `other`, read now. */
void referToSame (juce::CachedValue<ColoredScaleDescription>& value, juce::CachedValue<ColoredScaleDescription>& other)
{
    auto tree = other.getValueTree();
    value.referTo (tree, other.getPropertyID(), nullptr, other.getDefault());
}

/** A fresh copy of the colour scale as the tree holds it now. */
ColoredScaleDescription readNow (juce::CachedValue<ColoredScaleDescription>& colours)
{
    colours.forceUpdateOfCachedValue();
    return colours.get();
}

/** `value` passed through the view's transforms (unchanged without them). */
float transformed (const StandardBarMeterView& view, float value)
{
    return (float) (double) ComponentView::ValueTransform::applyChain (view.getValueTransform(), dummyID, value);
}

/** An empty vertical gradient: position 0 at the bottom of the view, 1 at its top. */
juce::ColourGradient verticalGradient (const juce::Component& view)
{
    juce::ColourGradient gradient;
    gradient.point1 = { 0.0f, (float) view.getHeight() };
    gradient.point2 = { 0.0f, 0.0f };
    gradient.isRadial = false;
    return gradient;
}

/** The value at the relative position `l` of the scale, or 0 when no pair of points holds it. */
float valueAtPosition (const tulmar::ScaleDescription& scale, float l)
{
    const auto& points = scale.getPoints();
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& p = points[i];
        const auto& q = points[i + 1];
        if (p.position <= l && l <= q.position)
            return p.position == q.position ? p.value : p.value + (l - p.position) / (q.position - p.position) * (q.value - p.value);
    }
    return 0.0f;
}

/** The value of point `index` of a colour scale, or 0 when it has none. */
float pointValue (const ColoredScaleDescription& colours, std::size_t index)
{
    const auto& points = colours.scale.getPoints();
    return index < points.size() ? points[index].value : 0.0f;
}

/** The fill of a gradient: opaque black carrying the gradient. */
juce::FillType gradientFill (const juce::ColourGradient& gradient)
{
    return juce::FillType (gradient); // its colour is opaque black
}

const juce::Colour neutralBar = Palette::curveNeutral.darker (0.4f);
} // namespace

juce::ColourGradient fade (juce::ColourGradient gradient, float a, float b)
{
    if (a == b)
        return gradient;
    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        const double t = (gradient.getColourPosition (i) - (double) a) / ((double) b - (double) a);
        const float h = juce::jlimit (0.0f, 0.7f, (float) t);
        const int alpha = h <= 0.0f ? 0 : (int) std::nearbyint (h * 255.0f);
        gradient.setColour (i, gradient.getColour (i).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) alpha)));
    }
    return gradient;
}

//==============================================================================
namespace StandardMutable
{
LookAndFeel::LookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours)
{
    referToSame (colourScale, colours);
}

juce::FillType LookAndFeel::getBarFill (const StandardBarMeterView& view)
{
    // The bands move with the view's display: relative display shifts them by its reference.
    auto shifted = readNow (colourScale);
    const float offset = transformed (view, 0.0f);
    auto points = shifted.scale.getPoints();
    for (auto& p : points)
        p.value += offset;
    shifted.scale = tulmar::ScaleDescription (points, shifted.scale.getText());

    // Each band between two marks takes the colour of the value in its middle: a mark's own value
    // may land a rounding error below the boundary it stands for (-49.2, -25.3) and would give the
    // band the colour of the one beneath.
    auto gradient = verticalGradient (view);
    const auto& marks = view.getScaleMarks();
    juce::Colour previous;
    for (std::size_t i = 0; i < marks.size(); ++i)
    {
        const float mark = marks[i];
        const float lower = juce::jlimit (0.0f, 1.0f, mark);
        const float upper = i + 1 < marks.size() ? juce::jlimit (0.0f, 1.0f, marks[i + 1]) : 1.0f;
        // Above the top mark there is no band: the bar keeps its last colour.
        const bool band = upper > lower;
        const auto colour = band || previous.getARGB() == 0
                                ? shifted.getColourForValue (valueAtPosition (view.getScaleDescription(), (lower + upper) * 0.5f))
                                : previous;
        if (previous.getARGB() != 0)
            gradient.addColour (mark, previous);
        gradient.addColour (mark, colour);
        previous = colour;
    }

    const auto& scale = view.getScaleDescription();
    const auto& shiftedPoints = shifted.scale.getPoints();
    const float a = scale.interpolate (shiftedPoints.size() >= 2 ? shiftedPoints[1].value : 0.0f);
    const float b = scale.interpolate (! shiftedPoints.empty() ? shiftedPoints[0].value : 0.0f);
    return gradientFill (fade (gradient, a, b));
}

juce::FillType LookAndFeel::getBackgroundFill (const StandardBarMeterView&)
{
    return Palette::readoutBackground;
}

juce::FillType LookAndFeel::getNeedleFill (const StandardBarMeterView& view)
{
    return getBarFill (view);
}

std::unique_ptr<StandardBarMeterView> createView (juce::CachedValue<ColoredScaleDescription>& colours)
{
    auto view = std::make_unique<StandardBarMeterView>();
    tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (*view, std::make_unique<LookAndFeel> (colours));
    return view;
}

namespace
{
class Factory : public BarMeterCollection::AbstractFactory
{
public:
    explicit Factory (juce::CachedValue<ColoredScaleDescription>& colours) { referToSame (colourScale, colours); }

    std::unique_ptr<ComponentView> create() override { return createView (colourScale); }

private:
    juce::CachedValue<ColoredScaleDescription> colourScale;
};
} // namespace

std::unique_ptr<BarMeterCollection::AbstractFactory> getFactory (juce::CachedValue<ColoredScaleDescription>& colours)
{
    return std::make_unique<Factory> (colours);
}
} // namespace StandardMutable

//==============================================================================
namespace Integrated
{
LookAndFeel::LookAndFeel (juce::CachedValue<ColoredScaleDescription>& colours)
{
    referToSame (colourScale, colours);
}

juce::FillType LookAndFeel::getBarFill (const StandardBarMeterView&)
{
    return neutralBar;
}

juce::FillType LookAndFeel::getBackgroundFill (const StandardBarMeterView&)
{
    return juce::Colours::transparentBlack;
}

juce::FillType LookAndFeel::getNeedleFill (const StandardBarMeterView& view)
{
    const auto colours = readNow (colourScale);
    const auto marks = view.getScaleMarks();
    const auto& c = colours.colours;

    auto gradient = verticalGradient (view);
    if (! marks.empty() && ! c.empty())
    {
        gradient.addColour (marks[0], c[0]);
        for (std::size_t i = 1; i < marks.size() && i - 1 < c.size(); ++i)
        {
            gradient.addColour (marks[i], c[i - 1]);
            if (i < c.size())
                gradient.addColour (marks[i], c[i]);
        }
    }

    const auto& scale = view.getScaleDescription();
    const float a = scale.interpolate (transformed (view, pointValue (colours, 1)));
    const float b = scale.interpolate (transformed (view, pointValue (colours, 0)));
    return gradientFill (fade (gradient, a, b));
}

std::unique_ptr<StandardBarMeterView> createView (juce::CachedValue<ColoredScaleDescription>& colours)
{
    auto view = std::make_unique<StandardBarMeterView>();
    tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (*view, std::make_unique<LookAndFeel> (colours));
    return view;
}
} // namespace Integrated

//==============================================================================
namespace Range
{
juce::FillType LookAndFeel::getBarFill (const StandardBarMeterView&)
{
    return neutralBar;
}

juce::FillType LookAndFeel::getBackgroundFill (const StandardBarMeterView&)
{
    return juce::Colours::transparentBlack;
}

juce::FillType LookAndFeel::getNeedleFill (const StandardBarMeterView&)
{
    return Palette::curveNeutral;
}

namespace
{
/** A view's share of the one range style: the style lives while a range view does. */
struct SharedStyle
{
    juce::SharedResourcePointer<LookAndFeel> style;
};
} // namespace

std::unique_ptr<StandardBarMeterView> createView()
{
    auto view = std::make_unique<StandardBarMeterView>();
    auto share = std::make_unique<SharedStyle>();
    view->setLookAndFeel (&share->style.get());
    // The share goes after the view, on a later turn of the message loop.
    tulmar::ComponentOwnedObjectDeleteHelper<SharedStyle>::attach (*view, std::move (share), true);
    return view;
}
} // namespace Range

} // namespace Styles::BarMeterView
