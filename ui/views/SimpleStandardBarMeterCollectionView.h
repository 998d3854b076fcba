#pragma once

#include "ui/views/StandardBarMeterView.h"

#include <memory>
#include <vector>

/** Several bar meters side by side in one view, each taking a fixed share of its width (the
    editor puts a wide integrated-loudness bar and a narrow loudness-range bar into one meter
    slot this way). Draws nothing itself and accepts no values: values go to the child bars.
    Message thread. */
class SimpleStandardBarMeterCollectionView : public ComponentView
{
public:
    SimpleStandardBarMeterCollectionView();
    ~SimpleStandardBarMeterCollectionView() override;

    /** Adds `bar` (ignored when null) as a visible child taking `relativeWidth` of the view's
        width. It is placed at the next resize. */
    void addMeter (std::unique_ptr<StandardBarMeterView> bar, float relativeWidth);

    int getNumMeters() const noexcept { return (int) meters.size(); }
    StandardBarMeterView* getMeter (int index) const;

protected:
    void valueChanged (ViewValueIdentifier) override {}
    void paintView (juce::Graphics&) override {}
    /** Lays the bars out from the left, full height, each its rounded share of the width and
        never past the right edge. */
    void afterResized() override;

private:
    struct Entry
    {
        std::unique_ptr<StandardBarMeterView> view;
        float relativeWidth = 0.0f;
    };
    std::vector<Entry> meters;
};
