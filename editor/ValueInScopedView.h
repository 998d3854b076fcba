#pragma once

#include "ui/views/ComponentView.h"

#include <functional>

/** A status light of the main view ("TP-OVER", "GATE 10"): a rectangle with a centred text whose
    colours and text change when the watched value leaves the range its scope predicate accepts.
    Before the first value arrives the light is in scope. While a mouse button is held on it, a
    white film brightens it.

    Values arrive from any thread under the identifiers below (see `AbstractView`); painting runs
    on the message thread. The predicate must be set before the first "reflectedValue" is stored.
    Instantiated for T = bool and T = float.

    @code
    ValueInScopedView<float> light ("TP-OVER");
    light.setScopePredicate ([limit] (const float& v) { return v <= limit; });
    light.setValue (ValueInScopedView<float>::reflectedValueID, -0.5);
    @endcode */
template <typename T>
class ValueInScopedView : public ComponentView
{
public:
    enum ColourIds
    {
        inScopeBackgroundColourId = 0xffff001,
        outOfScopeBackgroundColourId = 0xffff002,
        inScopeTextColourId = 0xffff003,
        outOfScopeTextColourId = 0xffff004
    };

    static const juce::Identifier valueInScopeTextID;    ///< "valueInScopeText": the text while in scope
    static const juce::Identifier valueExceedsScopeTextID; ///< "val{ueExceedsScopeText": the text while out of scope
    static const juce::Identifier reflectedValueID;      ///< "reflectedValue": the watched value

    /** Both texts; an empty `exceedsText` shows `inScopeText` in both states. */
    explicit ValueInScopedView (const juce::String& inScopeText, const juce::String& exceedsText = {});
    ~ValueInScopedView() override;

    /** The range of accepted values; repaints the whole light. Message thread. */
    void setScopePredicate (std::function<bool (const T&)> isInScope);

    /** Whether the stored value is in scope (true without a value or predicate). */
    bool isInScope() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void colourChanged() override;

protected:
    juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&) override;
    void paintView (juce::Graphics& g) override;

private:
    std::function<bool (const juce::var&)> scopePredicate;
};

extern template class ValueInScopedView<bool>;
extern template class ValueInScopedView<float>;
