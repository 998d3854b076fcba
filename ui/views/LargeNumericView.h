#pragma once

#include "ui/views/BaseNumericView.h"

/** The big read-out of the main view. Inside a 4-pixel frame, top to bottom: a small side number
    in the top-left corner ("sideNumberDisplay", e.g. the maximum of the same measurement), the
    main number across the full width, the unit right-aligned under it, and the measurement's
    name in a row at the bottom below a thin line. A click on the name row fires the parameter
    name event (the editor opens the measurement menu there); the row shows a drop-down arrow while
    the mouse moves and a frame while the mouse is over the view. Opaque.
    Message thread (values: see `AbstractView`). */
class LargeNumericView : public BaseNumericView
{
public:
    /** "sideNumberDisplay": the small number in the top-left corner. */
    static const juce::Identifier sideNumberDisplayID;

    /** The areas of a view of `width` x `height` whose number glyphs are `glyphHeight` high and in
        which the reference text "-120.0" is `referenceWidth` wide. */
    struct Layout
    {
        juce::Rectangle<float> sideNumber, number, unit, parameterName;
    };
    static Layout computeLayout (int width, int height, float glyphHeight, float referenceWidth);

    /** Registers the four values; the factory sets the frame and side-number colours. */
    LargeNumericView();
    ~LargeNumericView() override;

    const juce::String& getParameterNameText() const noexcept { return parameterNameText; }
    Layout getLayout() const;

    void mouseUp (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&) override;
    void afterResized() override;
    void paintView (juce::Graphics& g) override;

private:
    void drawNumber (juce::Graphics& g, ViewValueIdentifier id, juce::Rectangle<float> area,
                     juce::Rectangle<int> updateArea, juce::Colour colour) const;

    juce::String parameterNameText;
};
