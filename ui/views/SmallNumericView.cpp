/*
 * Paints a compact read-out with the number on top, the unit under it and a name row at the
 * bottom, and reports clicks on each of the three. computeLayout serves painting, value areas,
 * clicks and the tooltip alike, so a change there moves all of them together. Number and unit are
 * fetched at paint time, whereas the name comes from a cached text that valueChanged and
 * afterResized refresh.
 */
#include "ui/views/SmallNumericView.h"

// With a frameWidth of 4, a 100 x 70 view has a 16 high name row at y 50 and a number block of 42.
// The unit takes 13 of these at y 35 and the number the 29 above it from y 6, both 90 wide.
SmallNumericView::Layout SmallNumericView::computeLayout (int width, int height)
{
    const int b = frameWidth;
    const int iw = width - 2 * b, ih = height - 2 * b;
    const int labelHeight = juce::jmin (ih, 20 - b);
    // Raising to 4 before taking 4 off keeps the block at 0 or more. Those 4 pixels are the two
    // free rows above the number and the two below the unit.
    const int numberBlock = juce::jmax (ih - labelHeight, 4) - 4;
    // The unit is served first, at 80% of the name row's height; in a low view it can use up the
    // block and leave the number none.
    const int unitHeight = juce::jmin (numberBlock, juce::roundToInt (0.8f * (float) labelHeight));
    const int innerWidth = juce::jmax (iw, 2) - 2;

    return { juce::Rectangle<int> (b + 1, b + 2, innerWidth, numberBlock - unitHeight).toFloat(),
             juce::Rectangle<int> (b + 1, b + 2 + numberBlock - unitHeight, innerWidth, unitHeight).toFloat(),
             juce::Rectangle<int> (b, height - b - labelHeight, width - 2 * b, labelHeight).toFloat() };
}

SmallNumericView::SmallNumericView()
{
    addViewableIDs ({ unitNameID, parameterNameID, numberDisplayID });
    setColour (frameColourId, frameColour);
}

SmallNumericView::~SmallNumericView() = default;

juce::Rectangle<float> SmallNumericView::getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&)
{
    const auto layout = computeLayout (getWidth(), getHeight());
    if (id == numberDisplayID)
        return layout.number;
    if (id == unitNameID)
        return layout.unit;
    if (id == parameterNameID)
        return layout.parameterName;
    return getLocalBounds().toFloat();
}

void SmallNumericView::valueChanged (ViewValueIdentifier id)
{
    // paintView draws this copy, so it is renewed before the base class handles the change.
    if (id == parameterNameID)
        parameterNameText = readParameterNameText();
    ComponentView::valueChanged (id);
}

void SmallNumericView::afterResized()
{
    valueChanged (parameterNameID);
}

void SmallNumericView::colourChanged()
{
    // Colours are looked up while painting, so a full repaint is enough and nothing has to be
    // rebuilt.
    markAll (updateAllActionId);
}

void SmallNumericView::paintView (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    const auto update = getUpdateArea (g);
    const auto layout = computeLayout (getWidth(), getHeight());
    drawFrame (g, update, findColour (frameColourId), findColour (outlineColourId));

    const auto nameArea = roundArea (layout.parameterName);
    if (nameArea.intersects (update))
    {
        drawParameterName (g, nameArea, parameterNameText);
        drawSelectorArrow (g, nameArea);
    }

    const auto unitArea = roundArea (layout.unit);
    if (unitArea.intersects (update))
    {
        const juce::Font smallFont ("lato", "regular", 11.0f);
        g.setFont (juce::Font ("lato", "regular", (float) unitArea.getHeight()));
        g.setColour (findColour (unitTextColourId));
        // The text is shifted down by the descent of the fixed 11 high font, whatever size the
        // unit is drawn in. Text too wide for the area is shortened with an ellipsis.
        g.drawText (getUnitText(), unitArea.translated (0, juce::roundToInt (smallFont.getDescent())),
                    juce::Justification::centredRight, true);
    }

    const auto numberArea = roundArea (layout.number);
    if (numberArea.intersects (update))
    {
        juce::Path path;
        juce::String text;
        // Real numbers are right-aligned above the unit, while the placeholder is centred.
        if (getNumberText (numberDisplayID, text))
            addNumberGlyphs (text, true, juce::Justification::centredRight, numberArea.toFloat(), path);
        else
            addNumberGlyphs (getNoNumberText(), false, juce::Justification::centred, numberArea.toFloat(), path);

        if (! path.isEmpty())
        {
            g.setColour (findColour (numberColourId));
            g.fillPath (path);
        }
    }

    drawSeparator (g, update, nameArea.getY());

    // Drawn last so that the separator at the row's top edge can't cover the hover frame.
    if (isMouseOver (false))
    {
        g.setColour (juce::Colours::white);
        g.drawRect (nameArea, 1);
    }
}

void SmallNumericView::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    const auto layout = computeLayout (getWidth(), getHeight());
    if (containsPoint (layout.number, p))
        fire (getNumberClickEvent());
    else if (containsPoint (layout.unit, p))
        fire (getUnitClickEvent());
    else if (containsPoint (layout.parameterName, p))
        fire (getParameterNameClickEvent());
}

juce::String SmallNumericView::getTooltip()
{
    // Outside the name row the empty string keeps JUCE from showing a tooltip.
    return isMouseInside (computeLayout (getWidth(), getHeight()).parameterName) ? SettableTooltipClient::getTooltip()
                                                                                  : juce::String();
}
