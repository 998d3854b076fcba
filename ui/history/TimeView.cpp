/*
 * Shows a stored number of seconds as clock text in a framed box. A new value passes valueDiffers
 * first; once it is taken over, valueChanged marks the whole view, and paintView formats the text
 * anew through getText, so no text is cached here.
 */
#include "ui/history/TimeView.h"

#include "ui/history/ClockText.h"

#include <cmath>

const juce::Identifier TimeView::ViewableIDs::timeInSec { "timeInSec" };
const juce::Identifier TimeView::ViewableIDs::framesPerSecond { "framesPerSecond" };
const juce::Identifier TimeView::ViewableIDs::showFPS { "showFPS" };

namespace
{
const juce::Colour backgroundColour (0xff171b21), frameColour (0xff17191f);
constexpr int border = 4;
} // namespace

TimeView::TimeView()
    : glyphs (juce::Font ("lato", "medium", 12.0f), { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', '-' })
{
    addViewableIDs ({ ViewableIDs::timeInSec, ViewableIDs::framesPerSecond, ViewableIDs::showFPS });
    setColour (textColourId, juce::Colour (0xffffffff));
}

TimeView::~TimeView() = default;

juce::String TimeView::getText() const
{
    return ClockText::format ((double) getValue (ViewableIDs::timeInSec, 0.0), true);
}

bool TimeView::valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming)
{
    if (id == ViewableIDs::framesPerSecond || id == ViewableIDs::showFPS)
        return stored != incoming;

    // The comparison is with the stored time, so small steps add up: with 10.0 stored, 10.05 is
    // passed over and 10.2 is taken.
    return std::abs ((double) stored - (double) incoming) > 0.1;
}

void TimeView::valueChanged (ViewValueIdentifier id)
{
    markArea (id.getIdentifier(), getLocalBounds());
}

void TimeView::paintView (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.setColour (backgroundColour);
    // The inset keeps the fill off the frame. In a view 6 pixels wide the inset width is -2, and
    // the intersection comes out empty.
    g.fillRect (juce::Rectangle<int> (border, border, w - 2 * border, h - 2 * border).getIntersection (g.getClipBounds()));

    if (g.getClipBounds().intersects (getLocalBounds()) && w > 0 && h > 0)
    {
        g.setColour (frameColour);
        g.drawRect (0, 0, w, h, border);
    }

    // The text stays inside the 4-pixel frame: a view of 100 x 30 leaves 92 x 22. Clamping at 0
    // makes a tiny view give an empty area, which ends the paint below.
    const juce::Rectangle<int> textArea (4, 4, std::max (0, w - 8), std::max (0, h - 8));

    if (textArea.isEmpty())
        return;

    juce::Path path;
    glyphs.drawText (getText(), textArea, juce::Justification::centred, true, GlyphMetricsCache::decimalDigits(), path);

    if (path.isEmpty())
        return;

    g.setColour (findColour (textColourId));
    g.fillPath (path);
}
