#pragma once

// Probes of a rendered history view: where a curve layer draws a level at a time, and whether
// anything is drawn there.

#include "support/GuiTestSupport.h"
#include "ui/history/LayeredTimeLineView.h"

namespace orvala::test
{

/** Where, in the coordinates of the layer's view, `curve` draws `lufs` at sample position
    `position` of its time line. */
inline juce::Point<int> historyPoint (LayeredTimeLineView::LayerBaseView& curve, double position, double lufs)
{
    using Layer = LayeredTimeLineView::LayerBaseView;
    const auto shown = (double) ComponentView::ValueTransform::applyChain (curve.getValueTransform(), Layer::genericID, lufs);
    const float y = (float) curve.getHeight() * (1.0f - curve.getScaleDescription().interpolate ((float) shown));
    const float x = Layer::timeToX ((std::int64_t) position, curve.getTimeRange(), curve.getWidth());
    return (juce::Point<float> (x, y) + curve.getPosition().toFloat()).roundToInt();
}

/** Whether something other than the background is drawn within a pixel of `p`: compared with
    the pixels 8 rows higher, where no curve passes. */
inline bool drawnAt (const juce::Image& image, juce::Point<int> p)
{
    for (int dy = -1; dy <= 1; ++dy)
        if (! coloursClose (pixelAt (image, p.translated (0, dy)), pixelAt (image, p.translated (0, dy - 8)), 24))
            return true;
    return false;
}

} // namespace orvala::test
