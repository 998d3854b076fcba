#pragma once

#include "ui/views/BaseNumericView.h"

/** The compact read-out of the main panel: the number drawn large, its unit in a smaller line
    beneath it and, at the bottom below a thin line, the name of the measurement, which doubles
    as a selector (hover outline, drop-down arrow while the mouse moves, tooltip, click event).
    Each part is drawn only when the paint's area meets it, so a number change redraws only the
    number. Opaque. Message thread (values: see `AbstractView`). */
class SmallNumericView : public BaseNumericView
{
public:
    /** The areas of a view of `width` x `height`. */
    struct Layout
    {
        juce::Rectangle<float> number, unit, parameterName;
    };
    static Layout computeLayout (int width, int height);

    SmallNumericView();
    ~SmallNumericView() override;

    const juce::String& getParameterNameText() const noexcept { return parameterNameText; }

    void mouseUp (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;
    void colourChanged() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&) override;
    void afterResized() override;
    void paintView (juce::Graphics& g) override;

private:
    juce::String parameterNameText;
};
