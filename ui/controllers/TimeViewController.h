#pragma once

#include "engine/interface/Engine.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/history/TimeView.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <optional>

/** Feeds the clock read-out with the measured time in seconds: the end of the host's range (or of
    the measured range when the host gives none), absolute or, with "showRelativeTime", as the
    time since the range's start. As a mouse listener of the read-out it offers a right-click
    menu "FPS" with frame rates (an offline engine only). Message thread only.

    @code
    TimeViewController controller { clock, uiTree, engine };
    @endcode */
class TimeViewController : public juce::MouseListener
{
public:
    /** The frame-rate menu's ids: the rate x 1000; `noFramesId` shows none. */
    static constexpr int noFramesId = 20000;

    /** `view`, `settings` (the "UI" tree) and `engine` must outlive the controller. */
    TimeViewController (TimeView& view, juce::ValueTree settings, Audio::Engine& engine);
    ~TimeViewController() override;

    /** The seconds to show for a host range, a measured range and the measurement state, or
        nothing when no range has a rate. Pure. */
    static std::optional<double> secondsToShow (const Audio::TimeRange& host, const Audio::TimeRange& measured,
                                                Audio::RealtimeParameters::MeasurementState state, bool relative);

    /** The right-click menu: a sub-menu "FPS" (empty unless the engine is an offline one). */
    juce::PopupMenu createMenu() const;

    /** Applies a chosen menu id: 20000 no frames, 23976 .. 60000 that rate; others nothing. */
    void chooseFrameRate (int id);

    void mouseUp (const juce::MouseEvent& event) override;

private:
    void update();

    TimeView& view;
    juce::ValueTree settings;
    Audio::Engine& engine;
    juce::CachedValue<bool> showRelativeTime;
    const Audio::RealtimeParameters& parameters;
    RealtimeParameterChangeListener<Audio::TimeRange> rangeListener;
    ValueTreePropertyListener propertyListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TimeViewController)
    JUCE_DECLARE_NON_COPYABLE (TimeViewController)
};
