#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An opaque overlay over the whole editor that shows the product emblem fading in and out once
    every 800 ms while it is visible; each time it is shown again the pulse restarts at alpha 0.
    Shown with `OverlayManager::showOverlay`, removed with `closeAllOverlays`. Message thread. */
class ProgressOverlay : public juce::Component, private juce::Timer
{
public:
    /** Implemented by the product's look-and-feel; the default emblem is a plain disc. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        /** The product logo as a path; arrangement 2 is the emblem alone. */
        virtual juce::Path createProductLogoPath (int arrangement);
    };

    ProgressOverlay();
    ~ProgressOverlay() override;

    /** The emblem's alpha (0 .. 255) `elapsedMs` after the pulse started. */
    static int getPulseAlpha (juce::int64 elapsedMs);

    /** The square the emblem is drawn in: 120 px, centred. */
    juce::Rectangle<int> getEmblemArea() const;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;


private:
    void timerCallback() override;

    juce::int64 animationStartMs = 0;
    bool restartAnimation = true;
};
