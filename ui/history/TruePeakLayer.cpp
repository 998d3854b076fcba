/*
 * Shades the layer and draws a vertical mark for each point of frontBuffer. paintView keeps the
 * columns it marked in drawnExtent, and getRepaintArea joins them with those of the present
 * points, so one repaint wipes old marks and draws new ones. shownPixelsMoved shifts drawnExtent
 * along with the picture. markExtent takes no lock itself: its callers must hold it.
 */
#include "ui/history/TruePeakLayer.h"

#include <cmath>

TruePeakLayer::TruePeakLayer (const juce::Identifier& identifier, std::unique_ptr<DataProvider> provider)
    : TimeBasedValueLayer (identifier, std::move (provider))
{
    setColour (backgroundColourId, juce::Colour (0x80000000));
}

void TruePeakLayer::setPixelAlignedMarks (bool shouldAlign)
{
    if (shouldAlign == pixelAligned)
        return;

    pixelAligned = shouldAlign;
    placingChanged();
    requestRepaint ({});
}

juce::Range<int> TruePeakLayer::markExtent (const Audio::TimeRange& range) const
{
    const int w = getWidth();
    float left = 1.0e9f, right = -1.0e9f;

    for (const auto& p : frontBuffer)
    {
        const auto x = timeToX (p.position, range, w);

        if (std::isfinite (x))
        {
            left = std::min (left, x);
            right = std::max (right, x);
        }
    }

    if (left > right)
        return {};

    // The limits keep far-off marks within the int range. The end is exclusive, so a single mark
    // at x 50 gives 50 to 51 and not an empty range.
    return { juce::roundToInt (juce::jmax (-1.0e8f, left)), juce::roundToInt (juce::jmin (1.0e8f, right)) + 1 };
}

juce::Rectangle<int> TruePeakLayer::getRepaintArea()
{
    const auto range = getTimeRange();
    const juce::ScopedLock sl (lock);

    if (! hasDrawableData (range))
        return getLocalBounds();

    auto extent = markExtent (range);

    if (! drawnExtent.isEmpty())
        extent = extent.isEmpty() ? drawnExtent : extent.getUnionWith (drawnExtent);

    // The margin covers a line at a fractional x, which spreads over two pixel columns: 50 to 51
    // becomes 48 to 53.
    return { extent.getStart() - 2, 0, extent.getLength() + 4, getHeight() };
}

void TruePeakLayer::paintView (juce::Graphics& g)
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();

    g.setColour (findColour (backgroundColourId));
    g.fillRect (0, 0, w, h);

    const juce::ScopedLock sl (lock);

    if (w <= 0 || h <= 0 || ! hasDrawableData (range))
    {
        // No marks are on screen after this paint, so the next repaint area has none to erase.
        drawnExtent = {};
        return;
    }

    g.setFillType (curveFills.get (getHighlightState()));

    for (const auto& p : frontBuffer)
    {
        const auto x = timeToX (p.position, range, w);

        if (! pixelAligned)
            g.drawLine (x, 2.0f, x, (float) h - 2.0f, 1.0f);
        else if (h - 2 > 2)
            g.fillRect (juce::roundToInt (x), 2, 1, h - 4);
    }

    drawnExtent = markExtent (range);
}

void TruePeakLayer::shownPixelsMoved (int dx)
{
    TimeBasedValueLayer::shownPixelsMoved (dx);
    if (! drawnExtent.isEmpty())
        drawnExtent += dx;
}
