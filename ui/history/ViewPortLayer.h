#pragma once

#include "ui/history/LayeredTimeLineView.h"

#include <optional>

/** The strip of the history overview that marks the span the main history view shows: a
    translucent rectangle with a 2-pixel outline over the full height, never narrower than a
    minimum width. The view-port controller sets both values; the layer handles no clicks itself
    (the controller listens to the overview, whose events land on this topmost layer). Message
    thread only. */
class ViewPortLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    struct ViewableIDs
    {
        /** The marked span, `Audio::TimeRange` var form, in the time base of the layer's range. */
        static const juce::Identifier subRegionTimeRange;
        /** The strip is never drawn narrower than this many pixels (int; 30 at construction). */
        static const juce::Identifier minViewportExtendInPixel;
    };

    enum ColourIds
    {
        outlineColourId = 0xff1a0001,
        fillColourId = 0xff1a0002
    };

    explicit ViewPortLayer (const juce::Identifier& identifier);

    /** The old and the new strip, without the widening to the minimum width. */
    juce::Rectangle<int> getRepaintArea() override;

    /** The strip that a paint draws now; nothing when it draws none. */
    std::optional<juce::Rectangle<float>> getStripBounds() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void afterResized() override;

private:
    float toX (const Audio::Time& t, const Audio::TimeRange& range) const;
    void repaintIfSubRegionValid();

    Audio::TimeRange lastSubRegion;
};
