#pragma once

#include "ui/history/LayeredTimeLineView.h"

/** One vertical line, a pixel wide and as high as the layer, at a time of the history view: the
    play head. A move repaints only the strip around the new position. Message thread only. */
class TimePositionLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    struct ViewableIDs
    {
        /** The time of the line, `Audio::Time` var form. */
        static const juce::Identifier verticalTimePosition;
    };

    enum ColourIds
    {
        lineColourId = 0xfffe001
    };

    explicit TimePositionLayer (const juce::Identifier& identifier);

    /** The x of the line, -1 when there is none. */
    int getLinePosition() const noexcept { return linePosition; }

    /** The strip from one pixel left of the line to two pixels right of it. */
    juce::Rectangle<int> getRepaintArea() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void afterResized() override;

private:
    int linePosition = -1;
};
