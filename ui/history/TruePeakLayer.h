#pragma once

#include "ui/history/TimeBasedValueLayer.h"

/** Marks the true-peak overs in the history view: a value-curve layer (same provider, updater
    thread, inspection) that shades its whole area and draws one thin vertical mark at the time of
    every point, whatever its value. Message thread, apart from the base's updater. */
class TruePeakLayer : public TimeBasedValueLayer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xffaa001
    };

    /** The base (which starts the updater thread), then a half-transparent black background. */
    TruePeakLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> provider);

    /** False: each mark is a line at its exact x; true: a one-pixel bar at the rounded x. */
    void setPixelAlignedMarks (bool shouldAlign);
    bool hasPixelAlignedMarks() const noexcept { return pixelAligned; }

    /** The full height over the marks to draw and the marks drawn last (2 pixels to each side),
        so that new marks are drawn whole and vanished ones erased; the layer while there is
        nothing to draw. */
    juce::Rectangle<int> getRepaintArea() override;

protected:
    void paintView (juce::Graphics& g) override;
    void shownPixelsMoved (int dx) override;

private:
    /** The x extent of the marks of the point list over `range`; empty when there is none. */
    juce::Range<int> markExtent (const Audio::TimeRange& range) const;

    bool pixelAligned = false;
    juce::Range<int> drawnExtent;
};
