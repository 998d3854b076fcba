/*
 * Draws a theme's colours once per resize into an image, then paints from that image, so the pulse
 * under the mouse costs only a partial copy. A timer asks for repaints while the mouse is inside,
 * and `paint` turns the wall-clock time into the width to show. The image is sized by the display
 * scale, and `paint` divides by that scale again.
 */
#include "panels/ColorThemePreviewComponent.h"

#include "panels/PanelMetrics.h"

#include <cmath>

ColorThemePreviewComponent::ColorThemePreviewComponent (const juce::String& name, const std::vector<juce::Colour>& themeColours)
    : juce::PopupMenu::CustomComponent (false), themeName (name), colours (themeColours), idealHeight (getDefaultRowHeight())
{
    // Every 50 ms gives about 20 steps to each one-second pulse.
    startTimer (50);
}

ColorThemePreviewComponent::~ColorThemePreviewComponent()
{
    stopTimer();
}

void ColorThemePreviewComponent::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

float ColorThemePreviewComponent::getScale() const
{
    const auto topLeft = localPointToGlobal (juce::Point<int>());
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A corner outside the displays, as with a menu partly off screen, falls back to the display
    // found for a one-pixel rectangle there, and then to a scale of 1.
    if (const auto* display = displays.getDisplayForPoint (topLeft))
        return (float) display->scale;
    if (const auto* nearest = displays.getDisplayForRect ({ topLeft.x, topLeft.y, 1, 1 }))
        return (float) nearest->scale;
    return 1.0f;
}

void ColorThemePreviewComponent::resized()
{
    const float scale = getScale();
    // At least one pixel each way, so a component of zero size still gets a valid image.
    preview = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) getWidth() * scale)),
                           std::max (1, juce::roundToInt ((float) getHeight() * scale)), true);
    juce::Graphics g (preview);

    const float w = (float) getWidth();
    const float h = (float) (getHeight() - std::min (getHeight(), 2));
    const auto n = (float) colours.size();
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        // With four colours the edges lie at 0, 0.32, 0.58, 0.81 and 1 of the width, so the last
        // band ends exactly at the right edge. Without colours the loop does not run and nothing
        // is divided by zero.
        const float left = std::log2 (1.0f + (float) i / n) * w;
        const float right = std::log2 (1.0f + (float) (i + 1) / n) * w;
        g.setColour (colours[i]);
        g.fillRect (juce::Rectangle<float> (left, 0.0f, right - left, h));
    }
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w, h / 2.0f,
                                             juce::Colours::black.withAlpha ((juce::uint8) 0x99), 0.0f, h / 2.0f, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
}

float ColorThemePreviewComponent::getPulseLevel (juce::int64 milliseconds)
{
    const double p = (double) (milliseconds % 1000) / 1000.0;
    const double d = 20.0 * std::log10 (std::sin (juce::MathConstants<double>::pi * p));
    // The sine is read in decibels, which keeps the level near 1 for most of the second.
    // Mid-second gives 0 dB and 1.0; a tenth of a second in gives about -10 dB and 0.9. At p = 0
    // the logarithm is minus infinity, and the floor of 0.5 catches it, meeting the other branch
    // at -50 dB.
    const double level = d < -50.0 ? 0.5 : (std::min (d, 0.0) + 100.0) / 100.0;
    return (float) juce::jlimit (0.0, 1.0, level);
}

bool ColorThemePreviewComponent::isMouseInside() const
{
    const auto p = getMouseXYRelative();
    return p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight();
}

void ColorThemePreviewComponent::paint (juce::Graphics& g)
{
    if (! preview.isValid())
        return;
    int width = preview.getWidth();
    // Dividing by the scale turns image pixels back into component units: 100 units at scale 2
    // make a 200-pixel image, and a level of 0.5 shows 0.5 / 2 x 200 = 50 units.
    if (isMouseInside())
        width = juce::roundToInt (getPulseLevel (juce::Time::currentTimeMillis()) / getScale() * (float) preview.getWidth());
    if (width > 0)
        g.drawImage (preview, 0, 0, width, preview.getHeight(), 0, 0, width, preview.getHeight());
}

void ColorThemePreviewComponent::mouseUp (const juce::MouseEvent&)
{
    // The constructor passes false to `CustomComponent`, which turns off the menu's automatic
    // triggering, so the click has to select the item here.
    triggerMenuItem();
}

void ColorThemePreviewComponent::timerCallback()
{
    if (isMouseInside())
        repaint();
}
