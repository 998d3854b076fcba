#pragma once

#include "ui/views/BaseNumericView.h"

/** The plainest read-out: one number ("numberDisplay") drawn over whatever lies behind it; the
    bar-meter slots show two of them above each bar. The number's outline is kept as a ready path,
    rebuilt when the value, the size, a colour, the transform chain (the LU offset) or the scale
    changes; painting only fills it. Not opaque.
    Message thread (values: see `AbstractView`). */
class SimpleNumericView : public BaseNumericView
{
public:
    SimpleNumericView();
    ~SimpleNumericView() override;

    /** The outline of the text shown now, in local coordinates. */
    const juce::Path& getNumberPath() const noexcept { return numberPath; }

    void mouseUp (const juce::MouseEvent&) override;
    void colourChanged() override;
    void valueTransformChanged() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void afterResized() override;
    void scaleDescriptionChanged() override;
    void paintView (juce::Graphics& g) override;

private:
    void rebuildNumber();
    void markNumberBounds();

    juce::Path numberPath;
};
