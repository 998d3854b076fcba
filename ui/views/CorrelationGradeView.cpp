/*
 * Paints a signed number with a coloured marker under it and a name row at the bottom, and turns
 * clicks into events. Painting, value areas and clicks take their rectangles from computeLayout,
 * so they agree as long as that one function is changed. The number is read afresh at each paint,
 * while the name text and the gradient are kept in members that valueChanged and afterResized
 * refresh. One position on the scale gives both the marker's column and its colour. The gradient
 * has no colours before the first resize, and no marker is drawn until then.
 */
#include "ui/views/CorrelationGradeView.h"

#include "ui/views/ScalePosition.h"

#include <cmath>

// With a frameWidth of 4, a 100 x 60 view gets a 16 high name row at y 40 and a 90 x 32 number
// block at (5, 6), which ends two pixels above that row.
CorrelationGradeView::Layout CorrelationGradeView::computeLayout (int width, int height)
{
    const int b = frameWidth;
    const int labelHeight = juce::jmin (height - 2 * b, 16);
    // Raising the size to 2 or 4 before subtracting the same amount keeps the number block from
    // going negative in a tiny view; it shrinks to 0 instead.
    return { juce::Rectangle<int> (b + 1, b + 2, juce::jmax (width - 2 * b, 2) - 2,
                                   juce::jmax (height - 2 * b - labelHeight, 4) - 4).toFloat(),
             juce::Rectangle<int> (b, height - b - labelHeight, width - 2 * b, labelHeight).toFloat() };
}

CorrelationGradeView::CorrelationGradeView()
{
    addViewableIDs ({ numberDisplayID, parameterNameID });
}

CorrelationGradeView::~CorrelationGradeView() = default;

juce::Rectangle<float> CorrelationGradeView::getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&)
{
    const auto layout = computeLayout (getWidth(), getHeight());
    if (id == numberDisplayID)
        return layout.number;
    if (id == parameterNameID)
        return layout.parameterName;
    // An id without an area of its own is given the whole view.
    return getLocalBounds().toFloat();
}

void CorrelationGradeView::valueChanged (ViewValueIdentifier id)
{
    // The cached text must be fresh before the base class handles the change, because paintView
    // draws the cached copy and doesn't read the value itself.
    if (id == parameterNameID)
        parameterNameText = readParameterNameText();
    ComponentView::valueChanged (id);
}

void CorrelationGradeView::afterResized()
{
    valueChanged (parameterNameID);
    // Starting from a new gradient drops the colours of the previous resize, which would otherwise
    // pile up.
    gradient = juce::ColourGradient();
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { (float) getWidth(), 0.0f };
    gradient.isRadial = false;
    gradient.addColour (0.0, juce::Colours::red);
    gradient.addColour (0.5, juce::Colours::yellow);
    gradient.addColour (1.0, juce::Colours::green);
}

juce::String CorrelationGradeView::getDisplayText (ViewValueIdentifier id) const
{
    if (! hasValue (id))
        return getNoNumberText();
    const float value = readNumber (id);
    if (std::isnan (value))
        return getNoNumberText();
    // Zero counts as positive and gets a plus sign. The prefix is added only here, so formatNumber
    // has to supply the minus of a negative value.
    return (value >= 0.0f ? "+" : "") + formatNumber (value);
}

void CorrelationGradeView::colourChanged()
{
    markAll (updateAllActionId);
}

int CorrelationGradeView::getMarkerBandHeight() const
{
    const auto layout = computeLayout (getWidth(), getHeight());
    const auto name = roundArea (layout.parameterName), number = roundArea (layout.number);
    // The band takes 80% of the name row's height, so a 16 high row gives 13, but never more than
    // the number block has.
    return juce::jmin (juce::roundToInt (0.8f * (float) name.getHeight()), number.getHeight());
}

float CorrelationGradeView::getMarkerPosition (float value) const
{
    return clampedPositionOnScale (getScaleDescription(), value);
}

juce::Rectangle<int> CorrelationGradeView::getMarkerArea() const
{
    const auto number = roundArea (computeLayout (getWidth(), getHeight()).number);
    const int band = getMarkerBandHeight();
    // Of the band's rows two stay free above the marker and one below: a band of 13 leaves a
    // marker 10 high. A band of 3 or less leaves none.
    const int height = juce::jmax (band - 3, 0);
    if (height <= 0 || ! hasValue (numberDisplayID))
        return {};

    const float value = readNumber (numberDisplayID);
    // A NaN must stop here, since the scale position of NaN is 0 and would put a marker at the
    // left end as if the value were the lowest.
    if (std::isnan (value))
        return {};

    const float r = getMarkerPosition (value);
    // The column is cut to a whole pixel between the block's second and last column. In a block 90
    // wide, position 0 gives offset 1, 0.5 gives 45 and 1 gives 89.
    const int x = number.getX() + 1 + (int) (r * (float) juce::jmax (number.getWidth() - 2, 0));
    return { x, number.getBottom() - band + 2, 1, height };
}

juce::Colour CorrelationGradeView::getMarkerColour() const
{
    if (gradient.getNumColours() == 0 || ! hasValue (numberDisplayID))
        return {};
    // The gradient is looked up by relative position, not by pixel, so 0.5 is yellow at any width.
    // A NaN would come out red; paintView asks for the colour only after ruling that out.
    return gradient.getColourAtPosition ((double) getMarkerPosition (readNumber (numberDisplayID)));
}

void CorrelationGradeView::paintView (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    const auto update = getUpdateArea (g);
    const auto layout = computeLayout (getWidth(), getHeight());
    drawFrame (g, update, frameColour, juce::Colours::transparentBlack);

    const auto nameArea = roundArea (layout.parameterName);
    if (nameArea.intersects (update))
    {
        drawParameterName (g, nameArea, parameterNameText);
        if (isMouseOver (false))
        {
            g.setColour (hoverTint);
            g.fillRect (nameArea.reduced (1));
        }
    }

    const auto number = roundArea (layout.number);
    if (number.intersects (update))
    {
        const int band = getMarkerBandHeight();
        // The text gets only the rows above the marker band, so digits and marker don't share
        // rows.
        const auto textArea = number.withHeight (number.getHeight() - band).toFloat();
        juce::Path path;

        // A missing value and a NaN are treated alike: the placeholder is centred and no marker
        // appears.
        const bool showsNumber = hasValue (numberDisplayID) && ! std::isnan (readNumber (numberDisplayID));
        if (showsNumber)
        {
            addNumberGlyphs (getDisplayText (numberDisplayID), true, juce::Justification::centredRight, textArea, path);
            const auto marker = getMarkerArea();
            if (! marker.isEmpty() && gradient.getNumColours() > 0)
            {
                g.setColour (getMarkerColour());
                g.fillRect (marker);
            }
        }
        else
        {
            addNumberGlyphs (getNoNumberText(), false, juce::Justification::centred, textArea, path);
        }

        if (! path.isEmpty())
        {
            g.setColour (findColour (numberColourId));
            g.fillPath (path);
        }
    }

    drawSeparator (g, update, nameArea.getY());
}

void CorrelationGradeView::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    const auto layout = computeLayout (getWidth(), getHeight());
    // The number block includes the marker band, so a click on the marker counts as a click on the
    // number. A click on the frame or in the gap fires nothing.
    if (containsPoint (layout.number, p))
        fire (getNumberClickEvent());
    else if (containsPoint (layout.parameterName, p))
        fire (getParameterNameClickEvent());
}
