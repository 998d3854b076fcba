#pragma once

#include "engine/base/NestedTimer.h"
#include "engine/base/RealtimeParameters.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/history/LayeredTimeLineView.h"

/** Puts the history views into frequent-update mode while a measurement runs, so the curves
    advance without the usual repaint merging, and flushes their layers every 33 ms meanwhile.
    Views may be deleted at any time; they are skipped then. Message thread only.

    @code
    LayeredTimeLineViewFrequentUpdateController frequent { engine.getRealtimeParameters().measurementState };
    frequent.addView (historyView);
    frequent.addView (overview);
    @endcode */
class LayeredTimeLineViewFrequentUpdateController
{
public:
    static constexpr int flushPeriodMs = 33;

    /** `measurementState` must outlive the controller; polled at 50 Hz, once at once. */
    explicit LayeredTimeLineViewFrequentUpdateController (
        const RealtimeParameter<Audio::RealtimeParameters::MeasurementState>& measurementState);
    ~LayeredTimeLineViewFrequentUpdateController();

    /** Adds a view (once); it follows the measurement from the next state change on. */
    void addView (LayeredTimeLineView& view);

    /** Whether the 33 ms flushing runs (for tests). */
    bool isFlushing() const noexcept { return refreshTimer.isTimerRunning(); }

private:
    void stateChanged();
    void flush();

    juce::Array<juce::Component::SafePointer<LayeredTimeLineView>> views;
    const RealtimeParameter<Audio::RealtimeParameters::MeasurementState>& measurementState;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> stateListener;
    NestedTimer refreshTimer;

    JUCE_DECLARE_NON_COPYABLE (LayeredTimeLineViewFrequentUpdateController)
};
