/*
 * Paints a light whose colours and text depend on whether a watched value passes a predicate. The
 * constructor stores both texts as view values next to the watched one, and setScopePredicate()
 * wraps the typed test so that it accepts a juce::var. Nothing caches the outcome: each paint asks
 * isInScope() again, so a new value, predicate or colour needs no more than a repaint.
 */
#include "editor/ValueInScopedView.h"

#include "ui/toolkit/ProductConstants.h"

template <typename T>
const juce::Identifier ValueInScopedView<T>::valueInScopeTextID { "valueInScopeText" };
// The stored spelling of this identifier.
template <typename T>
const juce::Identifier ValueInScopedView<T>::valueExceedsScopeTextID { "val{ueExceedsScopeText" };
template <typename T>
const juce::Identifier ValueInScopedView<T>::reflectedValueID { "reflectedValue" };

namespace
{
// Declared without a general body: a further T needs its own specialisation here and an
// instantiation at the end.
template <typename T>
T fromVar (const juce::var& v);

template <>
bool fromVar<bool> (const juce::var& v) { return (bool) v; }

template <>
float fromVar<float> (const juce::var& v) { return (float) (double) v; }
} // namespace

template <typename T>
ValueInScopedView<T>::ValueInScopedView (const juce::String& inScopeText, const juce::String& exceedsText)
{
    // Both backgrounds start out the same, so by default only the text and its colour tell the
    // states apart.
    setColour (inScopeBackgroundColourId, Palette::statusLightDark);
    setColour (outOfScopeBackgroundColourId, Palette::statusLightDark);
    setColour (inScopeTextColourId, Palette::statusLightMid);
    setColour (outOfScopeTextColourId, Palette::statusLightBackground);
    addViewableIDs ({ valueInScopeTextID, valueExceedsScopeTextID, reflectedValueID });
    setOpaque (false);
    setValue (valueInScopeTextID, inScopeText);
    setValue (valueExceedsScopeTextID, exceedsText.isEmpty() ? inScopeText : exceedsText);
    markAll (updateAllActionId);
}

template <typename T>
ValueInScopedView<T>::~ValueInScopedView() = default;

template <typename T>
void ValueInScopedView<T>::setScopePredicate (std::function<bool (const T&)> isInScope)
{
    scopePredicate = [isInScope = std::move (isInScope)] (const juce::var& v) { return isInScope (fromVar<T> (v)); };
    markAll (updateAllActionId);
}

template <typename T>
bool ValueInScopedView<T>::isInScope() const
{
    if (! hasValue (reflectedValueID) || ! scopePredicate)
        return true;
    return scopePredicate (getValue (reflectedValueID));
}

template <typename T>
void ValueInScopedView<T>::mouseDown (const juce::MouseEvent&)
{
    // Pressing changes no value, so the film drawn by paintView() needs its own repaint, here and
    // on release.
    repaint();
}

template <typename T>
void ValueInScopedView<T>::mouseUp (const juce::MouseEvent&)
{
    repaint();
}

template <typename T>
void ValueInScopedView<T>::colourChanged()
{
    repaint();
}

template <typename T>
juce::Rectangle<float> ValueInScopedView<T>::getValueArea (ViewValueIdentifier, const juce::var&, const juce::var&)
{
    // One new value can change the background, the text and its colour, so its area is the whole
    // light.
    return getLocalBounds().toFloat();
}

template <typename T>
void ValueInScopedView<T>::paintView (juce::Graphics& g)
{
    // Tested once per paint, so background, text colour and text agree even if a value arrives
    // meanwhile.
    const bool inScope = isInScope();
    const int w = getWidth(), h = getHeight();

    g.setColour (findColour (inScope ? inScopeBackgroundColourId : outOfScopeBackgroundColourId));
    // Leaves a one-pixel rim for the translucent border: 40 by 16 fills 38 by 14. Sizes up to 2
    // give 0 rather than a negative width.
    g.fillRect (1, 1, w > 2 ? w - 2 : 0, h > 2 ? h - 2 : 0);

    const juce::Rectangle<float> whole (0.0f, 0.0f, (float) w, (float) h);
    g.setColour (juce::Colour (0x4c000000));
    g.drawRect (whole, 1.0f);

    // The film goes on before the text, which therefore keeps its full colour.
    if (isMouseButtonDown (false))
    {
        g.setColour (juce::Colour (0x12ffffff));
        g.fillRect (whole);
    }

    g.setColour (findColour (inScope ? inScopeTextColourId : outOfScopeTextColourId));
    const auto text = getValue (inScope ? valueInScopeTextID : valueExceedsScopeTextID).toString();
    g.drawText (text, whole, juce::Justification::centred, true);
}

// These stay below all member definitions, since an instantiation covers only members already
// defined; the header's extern declarations rely on them.
template class ValueInScopedView<bool>;
template class ValueInScopedView<float>;
