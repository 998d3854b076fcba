#pragma once

#include "engine/base/IdentifierVariantConverter.h"
#include "engine/base/NestedTimer.h"
#include "ui/controllers/ControllerHost.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <map>

/** Keeps the start/stop and reset buttons in step with the measurement: the start/stop button
    shows a play triangle while nothing is measured and two bars (a square on the system-clock
    time line) while measuring; while synchronised to the host its toggle state follows the
    measurement, set without a click, so the measurement is never toggled again by it. While a
    measurement is paused (stopped with data kept) on the host or sample-count time line, the
    start/stop button swaps its on and off look every second.

    Both buttons are `juce::DrawableButton`s; either may be missing or deleted at any time.
    Message thread. */
class MeasurementStateButtonController
{
public:
    /** The blink period while paused. */
    static constexpr int blinkPeriodMs = 1000;

    /** Icon fills: normal, over and down off; the same on; disabled images darker. */
    static inline const juce::Colour iconColour { 0xff9aa1b4 };
    static inline const juce::Colour iconColourOn { 0xff1b2028 };

    explicit MeasurementStateButtonController (ControllerHost& host);
    ~MeasurementStateButtonController();

    /** Sets the buttons (null for none) and draws the start/stop icon for the current state. */
    void setButtons (juce::Button* startStop, juce::Component* reset);

    /** The start/stop icon, in a 20 x 20 box: two bars or (system clock) a square while
        measuring, a triangle otherwise. */
    static juce::Path createIcon (bool measuring, bool systemClock);

    bool isBlinking() const { return blinkTimer.isTimerRunning(); }

private:
    void updateIcon();
    void stateChanged();
    void stopBlinkingWhenUnsynchronised();
    void blink();
    /** The button's eight images: `icon` filled with `off` (normal, over, down), `on` (the same
        while on), and each darker while disabled. */
    static void setIconImages (juce::DrawableButton& button, const juce::Path& icon, const juce::FillType& off, const juce::FillType& on);
    static void swapBackgrounds (juce::DrawableButton& button);
    /** Puts the blinking button's backgrounds back when the blink left them swapped. */
    void unswapBackgrounds();
    void saveLook (juce::Component* button, const juce::String& name);
    void restoreLook (juce::Component* button, const juce::String& name);

    const RealtimeParameter<Audio::RealtimeParameters::MeasurementState>& measurementState;
    const RealtimeParameter<bool>& hostPlaying;
    juce::ValueTree engineState;
    juce::CachedValue<juce::Identifier> timeLineType;
    juce::CachedValue<bool> syncToHost;
    juce::CachedValue<bool> shouldMeasure;
    juce::WeakReference<juce::Component> startStopButton, resetButton, blinkingButton;
    NestedTimer blinkTimer;
    std::map<juce::String, juce::FillType> savedFills;
    /** Whether the blink left `blinkingButton`'s two backgrounds exchanged. */
    bool backgroundsSwapped = false;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> stateListener;
    RealtimeParameterChangeListener<bool> playingListener;
    ValueTreePropertyListener propertyListener;

    JUCE_DECLARE_NON_COPYABLE (MeasurementStateButtonController)
};
