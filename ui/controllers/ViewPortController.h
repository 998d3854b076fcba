#pragma once

#include "engine/base/AnimationContextRel.h"
#include "engine/base/NestedTimer.h"
#include "engine/base/RealtimeParameters.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/controllers/TimeLineInteraction.h"
#include "ui/history/LayeredTimeLineView.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <optional>
#include <string>

/** The mouse controller of the history overview, the narrow view under the main history that
    shows the whole scroll range with the main view's range marked as a strip.

    A drag of 6 px or more decides between moving the strip (mostly horizontal; turns following
    off) and resizing it around the pointer (mostly vertical); a zoom's length snaps to the grid on
    release. A click centres the strip on the clicked time (ctrl: nothing); ctrl-double-click fits
    the main view to the overview, alt-double-click turns following on. Every change of
    "fitViewportSignal" fits as well.

    It keeps the overview (its span, play head and strip) and the history panel's time-scale combo
    box in step with the view-port state ("animationContext") on a 30 ms tick, and fills the combo
    box with the preset spans and "Full" (disabled while measuring).

    Draws nothing, never touches the main view. Message thread only.

    @code
    ViewPortController controller { overview, uiTree, engine.getRealtimeParameters() };
    controller.setComboBox (timeScaleBox);
    @endcode */
class ViewPortController : public juce::MouseListener
{
public:
    /** How `formatDuration` writes a time. */
    struct DurationFormat
    {
        enum class Style : int
        {
            units = 0,     ///< "1h 2m 5s"
            clock = 1,     ///< "01:02:05"
            shortClock = 2 ///< the clock without leading zero fields: "02:05"
        };
        enum class Fraction : int
        {
            milliseconds = 0,
            tenths = 1,
            none = 2 ///< frames may follow
        };

        Style style = Style::units;
        Fraction fraction = Fraction::none;
        /** Frames are appended when greater than 0 and the fraction is `none`. */
        float framesPerSecond = -1.0f;
    };

    /** The text of the combo box item that shows the whole content. */
    static constexpr const char* fullText = "Full";
    /** The strip is never narrower than this, in pixels. */
    static constexpr int minimumStripWidth = 18;
    static constexpr int refreshPeriodMs = 30;

    /** `parameters` must outlive the controller; `overview` may go first (the controller then
        does nothing). `settings` is the "UI" tree. */
    ViewPortController (LayeredTimeLineView& overview, juce::ValueTree settings, const Audio::RealtimeParameters& parameters);
    ~ViewPortController() override;

    /** Attaches the history panel's time-scale combo box (makes its text not editable and fills
        its menu). The box may be deleted at any time. */
    void setComboBox (juce::ComboBox* box);

    /** Refills the combo box menu: the preset spans (ids 1-8), then "Full" (id 9). */
    void updateComboMenuItems();

    /** Fits the main view to the overview: the whole scroll range, the scroll range no longer
        than the content. */
    void fitViewport();

    /** A duration as text: units "1h 0m 0s" (nothing for 0), clock "01:02:05", short clock "02:05";
        milliseconds or tenths after ":"; frames after ":" when asked for. Negative with "-". */
    static std::string formatDuration (double seconds, DurationFormat format);

    /** The text of a span in the combo box: units, no fraction. */
    static juce::String spanText (double seconds);

    /** The state showing a span of `seconds`: centred on the shown range while the content is
        longer, else an overview exactly that long at the content's start (its end with
        `relative`). Nothing for a state without rates. Pure. */
    static std::optional<AnimationContextRel> withSpan (const AnimationContextRel& state, double seconds, bool relative);

    /** The state centred on the fraction `x` of the overview's width, the shown length kept
        (shorter near the overview's ends). Nothing for a state without rates. Pure. */
    static std::optional<AnimationContextRel> centredOn (const AnimationContextRel& state, float x);

    /** The state with the scroll range no longer than the content and the whole of it shown.
        Nothing for a state without content. Pure. */
    static std::optional<AnimationContextRel> fitted (const AnimationContextRel& state);

    /** The gesture state (for tests). */
    const TimeLineInteraction& getInteraction() const noexcept { return interaction; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    void refresh();
    void measurementStateChanged();
    void showAll();
    void showSpan (double seconds);
    AnimationContextRel applied (const AnimationContextRel& state, bool invertX, bool snap) const;
    void write (const std::optional<AnimationContextRel>& state);

    /** Null once the view is gone (its owner may delete it first). */
    juce::Component::SafePointer<LayeredTimeLineView> view;
    juce::ValueTree settings;
    juce::CachedValue<AnimationContextRel> animationContext;
    juce::CachedValue<bool> historyAutoScroll;
    juce::CachedValue<bool> showRelativeTime;
    juce::CachedValue<bool> fitViewportSignal;
    const Audio::RealtimeParameters& parameters;
    TimeLineInteraction interaction;
    RealtimeParameterChangeListener<Audio::Time> timeListener;
    RealtimeParameterChangeListener<Audio::TimeRange> rangeListener;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> stateListener;
    ValueTreePropertyListener propertyListener;
    juce::Component::SafePointer<juce::ComboBox> comboBox;
    bool needsRefresh = false;
    NestedTimer refreshTimer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ViewPortController)
    JUCE_DECLARE_NON_COPYABLE (ViewPortController)
};
