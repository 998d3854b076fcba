#pragma once

#include "ui/history/LayeredTimeLineView.h"

/** One horizontal line across a history view at a level that does not depend on time (the
    integrated loudness), interrupted by three text boxes: the value with its unit at a quarter
    and at three quarters of the width and a label in the middle. The level maps to a height
    through the layer's scale description (clamped to the layer) after the layer's value
    transforms. Message thread only. */
class TimeInvariantValueLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    struct ViewableIDs
    {
        /** The level, a number in the units of the scale description. */
        static const juce::Identifier horizontalLine;
        /** The middle text. */
        static const juce::Identifier label;
    };

    enum ColourIds
    {
        lineColourId = 0xfffd001,
        textColourId = 0xfffd002,
        boxColourId = 0xfffd003
    };

    explicit TimeInvariantValueLayer (const juce::Identifier& identifier);
    ~TimeInvariantValueLayer() override;

    /** The band of the line, as high as the value text plus 5 pixels. */
    juce::Rectangle<int> getRepaintArea() override;

    /** The y of the line for the current level. */
    int getLineY() const;

    void valueTransformChanged() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override;

private:
    /** The level after the value transforms; the scale's first value without a level. */
    double getLevel() const;

    juce::Path valuePath;
    juce::Path labelPath;
};
