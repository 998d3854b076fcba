/*
 * Turns a stored value into the text of a read-out and supplies the drawing helpers that derived
 * read-outs paint with. A number goes from the value store through the transform chain, is tested
 * against the scale and for NaN, and ends as fixed-notation text or as the substitute text;
 * addNumberGlyphs then lays such text out as a path. Hover, mouse movement, colour and scale
 * changes all mark the whole view under one repaint action, while a new underline style is passed
 * on as a change of the number. The frame and separator helpers limit their work to the update
 * area, which a paint gets from getUpdateArea.
 */
#include "ui/views/BaseNumericView.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/StyleDrawing.h"

#include <cmath>

const juce::Identifier BaseNumericView::unitNameID { "unitName" };
const juce::Identifier BaseNumericView::parameterNameID { "parameterName" };
const juce::Identifier BaseNumericView::numberDisplayID { "numberDisplay" };

const juce::Colour BaseNumericView::contentBackground { Palette::readoutBackground };
const juce::Colour BaseNumericView::separatorColour { 0xff41444f };
const juce::Colour BaseNumericView::arrowBoxColour { Palette::readoutBackground.withAlpha ((juce::uint8) 0xe6) };
const juce::Colour BaseNumericView::frameColour { 0xff17191f };
const juce::Colour BaseNumericView::hoverTint { juce::Colours::white.withAlpha ((juce::uint8) 0x12) };

namespace
{
// The letters i, n and f are there for the text of an infinite value, which passes the NaN test
// and is formatted like other numbers.
const juce::Array<juce::juce_wchar> numberCharacters { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-', '.', 'i', 'n', 'f' };
const juce::Array<juce::juce_wchar> digits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
constexpr int mouseMovementTimeoutMs = 2000;
} // namespace

// The callback marks the whole view because drawSelectorArrow decides from the listener's state
// whether the arrow is drawn.
BaseNumericView::BaseNumericView()
    : mouseMovementListener (mouseMovementTimeoutMs, [this] { markAll (allActionId); }),
      glyphCache (juce::Font ("lato", "regular", 16.0f), numberCharacters)
{
    setOrientation (Orientation::bottomToTop);
    setColour (numberColourId, juce::Colour (0xffffffff));
    setColour (parameterNameColourId, juce::Colour (0xff8895a7));
    setColour (unitTextColourId, juce::Colour (0xff6c717f));
    setColour (outlineColourId, juce::Colour (0x00000000));
    mouseMovementListener.listenTo (this); // until the read-out is placed in a window
}

BaseNumericView::~BaseNumericView() = default;

bool BaseNumericView::isValueBelowScale (ViewValueIdentifier id) const
{
    // A scale without points has no lower end, and front() may not be called on an empty list.
    const auto& points = getScaleDescription().getPoints();
    if (points.empty())
        return false;

    const float lowest = points.front().value;
    const auto value = applyValueTransforms (id, getValue (id, (double) lowest));
    // The comparison is strict: with a first point of -60, a value of -60 is still on the scale
    // and -60.5 is below it. NaN compares false, so getNumberText has to test for it separately.
    return lowest > (float) (double) value;
}

juce::String BaseNumericView::getDisplayText (ViewValueIdentifier id) const
{
    juce::String text;
    return getNumberText (id, text) ? text : noNumberText;
}

juce::String BaseNumericView::getUnitText() const
{
    if (hasValue (unitNameID))
        return getValue (unitNameID).toString();
    // The scale's text is decoded explicitly as UTF-8, so unit signs outside ASCII survive the
    // conversion.
    return juce::String::fromUTF8 (getScaleDescription().getText().c_str());
}

void BaseNumericView::addNumberGlyphs (const juce::String& text, bool allowUnderline, juce::Justification justification,
                                       juce::Rectangle<float> area, juce::Path& path) const
{
    // Clearing comes before the early return, so a caller that reuses its path is not left with
    // the glyphs of an earlier text.
    path.clear();
    if (area.getWidth() == 0.0f || area.getHeight() == 0.0f || ! area.isFinite())
        return;

    glyphCache.drawText (text, roundArea (area), justification, true, digits, path);

    if (numberUnderlined && allowUnderline && ! path.isEmpty())
    {
        // The bounds are taken before the line is added, so they cover the glyphs alone. With
        // glyphs ending at y = 20 the line is centred on 22 and, being 1 pixel thick, covers 21.5
        // to 22.5.
        const auto b = path.getBounds();
        path.addLineSegment ({ b.getX(), b.getBottom() + 2.0f, b.getRight(), b.getBottom() + 2.0f }, 1.0f);
    }
}

void BaseNumericView::setNumberUnderlined (bool underlined)
{
    if (underlined == numberUnderlined)
        return;
    numberUnderlined = underlined;
    // The flag is set first, because valueChanged is virtual and an override that lays the number
    // out again reads it through addNumberGlyphs.
    valueChanged (numberDisplayID);
}

bool BaseNumericView::isMouseRecentlyMoved() const
{
    return mouseMovementListener.isOn();
}

void BaseNumericView::parentHierarchyChanged()
{
    // The top-level component changes when the view or one of its parents is moved to another
    // window, so the listener is pointed at the new one each time. A view without a parent is its
    // own top-level component.
    mouseMovementListener.listenTo (getTopLevelComponent());
    ComponentView::parentHierarchyChanged();
}

void BaseNumericView::mouseEnter (const juce::MouseEvent&)
{
    markAll (allActionId);
}

void BaseNumericView::mouseExit (const juce::MouseEvent&)
{
    markAll (allActionId);
}

void BaseNumericView::colourChanged()
{
    // Goes through the virtual scale hook instead of marking directly, so whatever a derived view
    // refreshes for a new scale is refreshed for a new colour too.
    scaleDescriptionChanged();
}

void BaseNumericView::orientationChanged (Orientation)
{
    // The size is unchanged, but calling resized() runs the afterResized hook, where a derived
    // view does its layout.
    resized();
}

void BaseNumericView::scaleDescriptionChanged()
{
    markAll (allActionId);
}

float BaseNumericView::readNumber (ViewValueIdentifier id) const
{
    // The number is narrowed to float before it enters the chain and again after it, so transforms
    // work on a value of float precision.
    const auto stored = (float) (double) getValue (id);
    return (float) (double) applyValueTransforms (id, (double) stored);
}

juce::String BaseNumericView::formatNumber (float value) const
{
    return juce::String (value, numberOfDecimalPlaces);
}

// Writes to text only on success, so a caller must check the result before using it. With a scale
// starting at -60, -72.5 gives false and -23.04 gives "-23.0".
bool BaseNumericView::getNumberText (ViewValueIdentifier id, juce::String& text) const
{
    if (! hasValue (id) || isValueBelowScale (id))
        return false;

    const float value = readNumber (id);
    if (std::isnan (value))
        return false;

    text = formatNumber (value);
    return true;
}

juce::String BaseNumericView::readParameterNameText() const
{
    const juce::var name = hasValue (parameterNameID) ? juce::var (getValue (parameterNameID).toString()) : juce::var (juce::String());
    // The chain also runs on the empty string used when no name is stored, so a transform can
    // supply a name of its own.
    return applyValueTransforms (parameterNameID, name).toString();
}

void BaseNumericView::fire (Events::Event<>& event)
{
    event.notifyCatching ([] (std::exception_ptr failure) { Audio::reportFailureOnce ("read-out click", failure); });
}

// The background fills only the inside of the frame: in a 100 by 40 view it covers 92 by 32 pixels
// from (4, 4). The outline goes last because it lies over the outermost pixel of the frame; with
// the transparent colour set in the constructor the frame shows through.
void BaseNumericView::drawFrame (juce::Graphics& g, juce::Rectangle<int> updateArea, juce::Colour frame, juce::Colour outline) const
{
    const auto bounds = getLocalBounds();
    g.setColour (contentBackground);
    g.fillRect (bounds.reduced (frameWidth).getIntersection (updateArea));
    Styles::drawBorder (g, updateArea, bounds, frame, { frameWidth, frameWidth, frameWidth, frameWidth });
    Styles::drawBorder (g, updateArea, bounds, outline, { 1, 1, 1, 1 });
}

void BaseNumericView::drawParameterName (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const
{
    g.setFont (juce::Font ("lato", "regular", 14.0f));
    g.setColour (findColour (parameterNameColourId));
    g.drawText (text, area, juce::Justification::centred, true);
}

void BaseNumericView::drawSelectorArrow (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (! isMouseRecentlyMoved())
        return;

    auto colour = findColour (parameterNameColourId);
    // A disabled view keeps 30 percent of the colour's own alpha, so 200 becomes 60.
    if (! isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.3f)));

    // The box is sized from the shorter side and set against the right end. An area 100 wide and
    // 20 high with its right edge at 104 gives a box from x = 86 to 102, 16 pixels high. The lower
    // limit of 0 keeps very small areas from giving negative sizes.
    const int s = juce::jmin (area.getWidth(), area.getHeight());
    const juce::Rectangle<float> box ((float) (area.getRight() - s + 2), (float) (area.getY() + 3),
                                      (float) juce::jmax (0, s - 4), (float) juce::jmax (0, area.getHeight() - 4));
    Styles::drawDropDownArrow (g, arrowBoxColour, colour, box, 0.5f);
}

void BaseNumericView::drawSeparator (juce::Graphics& g, juce::Rectangle<int> updateArea, int y) const
{
    // The line stays between the left and right frame: a width of 100 gives 92 pixels from x = 4.
    // A view of 8 pixels or less has no room between them and draws nothing.
    const int right = getWidth() - frameWidth;
    if (right <= frameWidth || ! updateArea.intersects (juce::Rectangle<int> (frameWidth, y, right - frameWidth, 1)))
        return;
    g.setColour (separatorColour);
    g.fillRect (frameWidth, y, right - frameWidth, 1);
}

juce::Rectangle<int> BaseNumericView::getUpdateArea (const juce::Graphics& g) const
{
    // With unclipped painting JUCE does not confine the clip to the component, so the clip bounds
    // could reach beyond the view.
    return isPaintingUnclipped() ? getLocalBounds() : g.getClipBounds();
}

bool BaseNumericView::containsPoint (juce::Rectangle<float> area, juce::Point<float> p)
{
    // Two rows that share an edge never both claim a point: with rows from 0 to 20 and 20 to 40, y
    // = 20 belongs to the second. An empty area contains no point.
    return p.x >= area.getX() && p.y >= area.getY() && p.x < area.getRight() && p.y < area.getBottom();
}

bool BaseNumericView::isMouseInside (juce::Rectangle<float> area) const
{
    // The position is read from the desktop at the time of the call, as there is no mouse event to
    // take it from; the null source means screen coordinates.
    return containsPoint (area, getLocalPoint (nullptr, juce::Desktop::getMousePosition()).toFloat());
}
