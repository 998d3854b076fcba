/*
 * Owns a row of bar meters and divides its width among them in proportion to their relative
 * widths. The widths need not add up to 1, as afterResized divides by their sum.
 */
#include "ui/views/SimpleStandardBarMeterCollectionView.h"

SimpleStandardBarMeterCollectionView::SimpleStandardBarMeterCollectionView()
{
    setOpaque (false);
}

SimpleStandardBarMeterCollectionView::~SimpleStandardBarMeterCollectionView()
{
    // Last added goes first.
    while (! meters.empty())
        meters.pop_back();
}

void SimpleStandardBarMeterCollectionView::addMeter (std::unique_ptr<StandardBarMeterView> bar, float relativeWidth)
{
    if (bar == nullptr)
        return;

    // The child must be added before the move, which leaves bar null.
    addAndMakeVisible (*bar);
    meters.push_back ({ std::move (bar), relativeWidth });
}

StandardBarMeterView* SimpleStandardBarMeterCollectionView::getMeter (int index) const
{
    return juce::isPositiveAndBelow (index, getNumMeters()) ? meters[(size_t) index].view.get() : nullptr;
}

void SimpleStandardBarMeterCollectionView::afterResized()
{
    if (meters.empty())
        return;

    float sum = 0.0f;
    for (const auto& m : meters)
        sum += m.relativeWidth;
    const float k = sum > 0.0f ? 1.0f / sum : 0.0f;

    const int width = getWidth(), height = getHeight();
    int x = 0, remaining = width;
    for (auto& m : meters)
    {
        const float share = m.relativeWidth * k * (float) width;
        // Widths 3 and 1 in 100 pixels give 75 and 25. Three equal bars get 33 each and leave one
        // column free at the right. Limiting to what remains stops rounding from pushing a bar
        // past the edge, and a share that isn't finite becomes 0.
        const int w = juce::jlimit (0, remaining, std::isfinite (share) ? juce::roundToInt (share) : 0);
        m.view->setBounds (x, 0, w, height);
        x += w;
        remaining -= w;
    }
}
