/*
 * Lays out and paints a side number, a main number, a unit and a name row, sized from the glyph
 * cache so that a reference text fills the width. getLayout runs computeLayout anew for painting,
 * value areas, clicks and the tooltip, so no stored layout can go stale. Both numbers go through
 * drawNumber, which reads them at paint time; only the name text is cached, by valueChanged, and
 * afterResized refreshes it too.
 */
#include "ui/views/LargeNumericView.h"

#include <cmath>

const juce::Identifier LargeNumericView::sideNumberDisplayID { "sideNumberDisplay" };

namespace
{
const juce::Array<juce::juce_wchar> digits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
constexpr float nameRowHeight = 16.0f;
} // namespace

// Here c is the glyph height and r the reference width. For 208 x 108 with a frameWidth of 4, c =
// 20 and r = 100, the inner area is 200 x 100 and avail is 82. The main number is 40 high, which
// leaves m = 21 above and below it. The side number becomes 85 x 17 at y 4, the number starts at y
// 25, the unit is 17 high at y 69 and the name row starts at y 88.
LargeNumericView::Layout LargeNumericView::computeLayout (int width, int height, float c, float r)
{
    const float b = (float) frameWidth;
    const float iw = (float) width - 2.0f * b, ih = (float) height - 2.0f * b;
    const float nh = std::min (ih, nameRowHeight);
    const float avail = std::max (ih - nh, 2.0f) - 2.0f;
    // Both measures are divisors below, so without usable glyph sizes the number height and the
    // side number's width fall back to 0.
    const bool glyphsKnown = c > 0.0f && r > 0.0f;
    const float numH = glyphsKnown ? (float) juce::roundToInt (iw / r * c) : 0.0f;
    const float m = std::floor ((avail - numH) / 2.0f);
    const float top = std::min (avail, m);
    const float rest = avail - top;
    // The 4 taken off m is the gap between the main number and the unit, and the side number keeps
    // the same gap above it. When m is 4 or less, both have no height left and are not painted.
    const float unitH = std::min (m - 4.0f, std::min (m, rest));
    const float sw = glyphsKnown ? std::min (iw, (float) juce::roundToInt ((m - 4.0f) / c * r)) : 0.0f;

    return { { b, b, sw, std::min (top, m - 4.0f) },
             { b, b + top, iw, rest - std::min (m, rest) },
             { b, b + avail - unitH, iw, unitH },
             { b, b + ih - nh, iw, nh } };
}

LargeNumericView::LargeNumericView()
{
    addViewableIDs ({ unitNameID, parameterNameID, numberDisplayID, sideNumberDisplayID });
    // This copies the unit colour of the moment; a later change of the unit colour does not reach
    // the side number.
    setColour (sideNumberColourId, findColour (unitTextColourId));
    setColour (frameColourId, frameColour);
}

LargeNumericView::~LargeNumericView() = default;

LargeNumericView::Layout LargeNumericView::getLayout() const
{
    const auto& glyphs = getGlyphCache();
    return computeLayout (getWidth(), getHeight(), glyphs.getMaxGlyphHeight(), glyphs.getStringWidth ("-120.0", digits));
}

juce::Rectangle<float> LargeNumericView::getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&)
{
    const auto layout = getLayout();
    if (id == sideNumberDisplayID)
        return layout.sideNumber;
    if (id == numberDisplayID)
        return layout.number;
    if (id == unitNameID)
        return layout.unit;
    if (id == parameterNameID)
        return layout.parameterName;
    return getLocalBounds().toFloat();
}

void LargeNumericView::valueChanged (ViewValueIdentifier id)
{
    if (id == parameterNameID)
        parameterNameText = readParameterNameText();
    ComponentView::valueChanged (id);
}

void LargeNumericView::afterResized()
{
    valueChanged (parameterNameID);
}

void LargeNumericView::drawNumber (juce::Graphics& g, ViewValueIdentifier id, juce::Rectangle<float> area,
                                   juce::Rectangle<int> updateArea, juce::Colour colour) const
{
    const auto rounded = roundArea (area);
    // Without a value nothing is drawn, not even the placeholder. The placeholder is for a value
    // that is there but that getNumberText gives no text for.
    if (! hasValue (id) || rounded.isEmpty() || ! rounded.intersects (updateArea))
        return;

    juce::Path path;
    juce::String text;
    if (getNumberText (id, text))
        addNumberGlyphs (text, true, juce::Justification::centredRight, area, path);
    else
        addNumberGlyphs (getNoNumberText(), false, juce::Justification::centred, area, path);

    if (! path.isEmpty() && ! g.getClipBounds().isEmpty())
    {
        g.setColour (colour);
        g.fillPath (path);
    }
}

void LargeNumericView::paintView (juce::Graphics& g)
{
    const auto update = getUpdateArea (g);
    const auto layout = getLayout();

    drawFrame (g, update, findColour (frameColourId), findColour (outlineColourId));

    const auto nameArea = roundArea (layout.parameterName);
    if (! nameArea.isEmpty() && nameArea.intersects (update))
    {
        drawParameterName (g, nameArea, parameterNameText);
        drawSelectorArrow (g, nameArea);
    }

    const auto unitArea = roundArea (layout.unit);
    if (! unitArea.isEmpty() && unitArea.intersects (update))
    {
        const juce::Font unitFont ("lato", "regular", 11.0f);
        // The factor converts font height to points; 1 stands in when there is no typeface to ask.
        const float factor = unitFont.getTypefacePtr() != nullptr ? unitFont.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
        const float ascent = unitFont.getAscent();
        if (ascent > 0.0f && factor > 0.0f)
        {
            // The 11 high font only serves for measuring. Scaling its point size by area height
            // over ascent in points gives a font whose ascent in points equals the area's height.
            // The text then stands with its baseline on the area's bottom edge.
            g.setFont (unitFont.withPointHeight ((float) unitArea.getHeight() * unitFont.getHeightInPoints() / (ascent * factor)));
            g.setColour (findColour (unitTextColourId));
            g.drawSingleLineText (getUnitText(), unitArea.getRight(), unitArea.getBottom(), juce::Justification::right);
        }
    }

    drawNumber (g, sideNumberDisplayID, layout.sideNumber, update, findColour (sideNumberColourId));
    drawNumber (g, numberDisplayID, layout.number, update, findColour (numberColourId));
    drawSeparator (g, update, nameArea.getY());

    // The hover frame comes last so that the name row, its arrow and the separator can't cover it.
    if (isMouseOver (false))
    {
        g.setColour (juce::Colours::white);
        g.drawRect (nameArea, 1);
    }
}

void LargeNumericView::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    const auto layout = getLayout();
    // The side number has no event, so a click on it does nothing.
    if (containsPoint (layout.number, p))
        fire (getNumberClickEvent());
    else if (containsPoint (layout.unit, p))
        fire (getUnitClickEvent());
    else if (containsPoint (layout.parameterName, p))
        fire (getParameterNameClickEvent());
}

juce::String LargeNumericView::getTooltip()
{
    // The tooltip belongs to the name row alone; an empty string elsewhere makes JUCE show none.
    return isMouseInside (getLayout().parameterName) ? SettableTooltipClient::getTooltip() : juce::String();
}
