#pragma once

#include "ui/views/BaseNumericView.h"

/** The read-out of a value on a signed scale (the left/right correlation): the value as a signed
    number and below it a 1-pixel marker whose position shows where the value lies on the view's
    scale and whose colour runs from red through yellow to green along it; at the bottom the
    parameter name, which fires its click event. Opaque. Message thread (values: see
    `AbstractView`). */
class CorrelationGradeView : public BaseNumericView
{
public:
    /** The areas of a view of `width` x `height`. */
    struct Layout
    {
        juce::Rectangle<float> number, parameterName;
    };
    static Layout computeLayout (int width, int height);

    /** Where the marker of a value lies: its column and its rows, or an empty rectangle. */
    juce::Rectangle<int> getMarkerArea() const;
    /** The marker's colour for the value shown now. */
    juce::Colour getMarkerColour() const;

    CorrelationGradeView();
    ~CorrelationGradeView() override;

    /** The signed number ("+0.0", "-0.5"), with no below-scale test; `noNumberText` without a
        value or for NaN. */
    juce::String getDisplayText (ViewValueIdentifier id) const override;

    const juce::String& getParameterNameText() const noexcept { return parameterNameText; }

    void mouseUp (const juce::MouseEvent& e) override;
    void colourChanged() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&) override;
    void afterResized() override;
    void paintView (juce::Graphics& g) override;

private:
    /** The marker band's height and the number text's area inside the number block. */
    int getMarkerBandHeight() const;
    float getMarkerPosition (float value) const;

    juce::String parameterNameText;
    juce::ColourGradient gradient;
};
