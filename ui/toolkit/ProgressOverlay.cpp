/*
 * Draws an emblem whose alpha pulses over an opaque background. Becoming visible starts a 40 ms
 * timer and flags a restart. Each tick invalidates only the emblem's square, and paint turns the
 * time elapsed since its own start stamp into the alpha.
 */
#include "ui/toolkit/ProgressOverlay.h"

#include "ui/toolkit/ProductConstants.h"

#include <cmath>

juce::Path ProgressOverlay::LookAndFeelMethods::createProductLogoPath (int)
{
    juce::Path disc;
    disc.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
    return disc;
}

ProgressOverlay::ProgressOverlay()
{
    setOpaque (true);
}

ProgressOverlay::~ProgressOverlay()
{
    stopTimer();
}

int ProgressOverlay::getPulseAlpha (juce::int64 elapsedMs)
{
    // Half a sine wave per 800 ms: 0 ms gives 0, 200 ms gives 180 and 400 ms gives 255. A clock
    // set back makes the remainder negative, which ends as 0.
    const auto f = std::sin (juce::MathConstants<double>::pi * (double) (elapsedMs % 800) / 800.0);
    return f <= 0.0 ? 0 : f >= 1.0 ? 255 : juce::roundToInt (f * 255.0);
}

juce::Rectangle<int> ProgressOverlay::getEmblemArea() const
{
    return { getWidth() / 2 - 60, getHeight() / 2 - 60, 120, 120 };
}

void ProgressOverlay::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }
    startTimer (40);
    restartAnimation = true;
}

void ProgressOverlay::timerCallback()
{
    const int w = getWidth(), h = getHeight();
    // Cut to the component, which may be smaller than the emblem.
    repaint (juce::Rectangle<int>::leftTopRightBottom (std::max (0, w / 2 - 60), std::max (0, h / 2 - 60),
                                                       std::min (w, w / 2 + 60), std::min (h, h / 2 + 60)));
}

void ProgressOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::dialogBackground);

    static LookAndFeelMethods fallback;
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
    auto emblem = (methods != nullptr ? methods : &fallback)->createProductLogoPath (2);
    if (emblem.isEmpty())
        return;
    emblem.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                               .getTransformToFit (emblem.getBounds(), getEmblemArea().toFloat()));

    const auto now = juce::Time::currentTimeMillis();
    // The pulse starts at the first paint, so a delay before it skips none of the fade-in.
    if (restartAnimation)
    {
        animationStartMs = now;
        restartAnimation = false;
    }
    g.setColour (Palette::accent.withAlpha ((juce::uint8) getPulseAlpha (now - animationStartMs)));
    g.fillPath (emblem);
}
