#pragma once

#include "engine/base/AnimationContextRel.h"
#include "engine/base/NestedTimer.h"
#include "engine/base/RealtimeParameters.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <optional>

/** Keeps the history's view-port state ("animationContext" of the "UI" tree) in step with the
    measurement: the play head, the reference of relative time labels, the span with content, the
    overview's span and the part the main view shows. Whenever the host position, the measured
    range, the measurement state, a reset or one of "showRelativeTime" and "historyAutoScroll"
    changes, the whole state is recomputed on the next 30 ms tick and written when it differs.
    While measuring with "historyAutoScroll" the main view follows the play head (drawn 0.1 s
    behind the host); with "showRelativeTime" the overview slides with it.

    A reset writes the empty state at once and turns following on; the next tick rebuilds the
    state from the content (the main view showing everything, the window at least 10 s long).
    Nothing is written while the host position has no rate. Never writes a fraction that is not
    finite. Draws nothing and touches no view. Message thread. */
class FollowPlayHeadController
{
public:
    /** What one recomputation reads. */
    struct Inputs
    {
        /** The host position last seen by a change of the times. */
        Audio::Time hostTime;
        Audio::Time hostTimeAfterJump;
        Audio::TimeRange hostTimeRange;
        Audio::TimeRange measuredTimeRange;
        Audio::RealtimeParameters::MeasurementState state = Audio::RealtimeParameters::idle;
        /** "showRelativeTime" and "historyAutoScroll". */
        bool relative = false;
        bool follow = false;
        /** One of the two options changed since the last recomputation. */
        bool optionChanged = false;
        /** A reset happened since the last recomputation. */
        bool resetRequested = false;
    };

    /** The play head is drawn this far behind the host while following, in seconds. */
    static constexpr double followLagInSeconds = 0.1;
    /** The overview's window is never shorter, in seconds. */
    static constexpr double minimumWindowInSeconds = 10.0;
    static constexpr int tickPeriodMs = 30;

    FollowPlayHeadController (juce::ValueTree settings, const Audio::RealtimeParameters& parameters);
    ~FollowPlayHeadController();

    /** The state after one recomputation from `previous`; nothing while the host position has no
        rate. Pure. */
    static std::optional<AnimationContextRel> computeState (const AnimationContextRel& previous, const Inputs& inputs);

private:
    enum Change : unsigned
    {
        stateChanged = 1,
        displayOptionChanged = 2,
        timeChanged = 4,
        resetRequested = 8
    };

    void tick();
    void reset();

    juce::ValueTree settings;
    juce::CachedValue<AnimationContextRel> animationContext;
    juce::CachedValue<bool> showRelativeTime;
    juce::CachedValue<bool> historyAutoScroll;
    const Audio::RealtimeParameters& parameters;
    RealtimeParameterChangeListener<Audio::Time> timeListener;
    RealtimeParameterChangeListener<Audio::TimeRange> rangeListener;
    RealtimeParameterChangeListener<bool> resetListener;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> stateListener;
    ValueTreePropertyListener propertyListener;
    Audio::Time capturedHostTime;
    NestedTimer refreshTimer;
    unsigned pendingChanges = 0;

    JUCE_DECLARE_NON_COPYABLE (FollowPlayHeadController)
};
