#pragma once

#include "engine/base/AnimationContextRel.h"
#include "engine/base/IdentifierVariantConverter.h"
#include "engine/base/RealtimeParameters.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/controllers/TimeLineInteraction.h"
#include "ui/history/LayeredTimeLineView.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <optional>

/** The mouse controller and updater of a loudness history view.

    Gestures write the shared view-port state ("animationContext" of the settings tree): a drag of
    6 px or more decides between pan (mostly horizontal) and zoom (mostly vertical) and moves the
    shown range with every further event, snapping its length to the grid on release; a double
    click zooms in by a fifth around the pointer (out with ctrl); a vertical wheel zooms, a
    horizontal one pans, and a notched wheel snaps 200 ms later. A pan turns following
    ("historyAutoScroll") off. The right button opens a menu that shows or hides the legend and
    turns following on or off.

    Whenever the state, "showRelativeTime", "showHistoryLegend", the host time, the measured range
    or the measurement state changes, the view gets the shown range, its layers the play head and
    reference time, and the inspection layer's legend is shown as "showHistoryLegend" says.
    A change of the engine's time line to "processedSampleCounter" turns relative time and
    following on, to "hostTime" relative time off.

    The dropped-file window switches the menu off and limits zooming to the content.

    Message thread only. The delayed wheel repeat holds weak references and does nothing when the
    controller or the component is gone.

    @code
    HistoryViewController controller { historyView, uiTree, engine.getState(), engine.getRealtimeParameters() };
    @endcode */
class HistoryViewController : public juce::MouseListener
{
public:
    /** Texts of the right-click menu. */
    static constexpr const char* showLegendText = "Show Legend";
    static constexpr const char* hideLegendText = "Hide Legend";
    static constexpr const char* enableFollowText = "Enable follow cursor";
    static constexpr const char* disableFollowText = "Disable follow cursor";

    /** A double click zooms by this share of the shown range. */
    static constexpr float doubleClickZoomShare = 0.2f;
    /** A double click never makes the shown range shorter than this many pixels' worth. */
    static constexpr double minimumPixelsAfterDoubleClick = 18.0;

    /** `parameters` must outlive the controller; `view` may go first (the controller then does
        nothing). `settings` is the "UI" tree, `engineState` the "Engine" tree. */
    HistoryViewController (LayeredTimeLineView& view, juce::ValueTree settings, juce::ValueTree engineState,
                           const Audio::RealtimeParameters& parameters);
    ~HistoryViewController() override;

    /** Whether the right button opens the controller's own menu (on by default). */
    void setMenuEnabled (bool shouldOpenMenu) noexcept { menuEnabled = shouldOpenMenu; }
    bool isMenuEnabled() const noexcept { return menuEnabled; }

    /** Whether zoom gestures keep the shown range within the length of the content (off by
        default). */
    void setZoomLimitedToContent (bool shouldLimit) noexcept { zoomLimitedToContent = shouldLimit; }
    bool isZoomLimitedToContent() const noexcept { return zoomLimitedToContent; }

    /** The gesture state (for tests). */
    const TimeLineInteraction& getInteraction() const noexcept { return interaction; }

    /** The right-click menu for the current settings; its items toggle them. */
    juce::PopupMenu createMenu();

    /** The view-port state after a double click at `fractionOfWidth` of a view `width` pixels
        wide: a fifth shorter (`zoomOut`: longer) around that point; nothing when the result
        would be shorter than 18 px of the overview's scale. Pure. */
    static std::optional<AnimationContextRel> zoomedByDoubleClick (const AnimationContextRel& state, float fractionOfWidth,
                                                                    int width, bool zoomOut);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    class Updater : public juce::AsyncUpdater
    {
    public:
        explicit Updater (HistoryViewController& c) : controller (c) {}
        ~Updater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

    private:
        HistoryViewController& controller;
    };

    void update();
    void timeLineKindChanged();
    AnimationContextRel applied (const AnimationContextRel& state, bool snap) const;
    bool isInspectionVisible() const;
    void setInspectionVisible (bool shouldBeVisible);

    /** Null once the view is gone (its owner may delete it first). */
    juce::Component::SafePointer<LayeredTimeLineView> view;
    juce::ValueTree settings;
    juce::ValueTree engineState;
    juce::CachedValue<AnimationContextRel> animationContext;
    juce::CachedValue<bool> historyAutoScroll;
    juce::CachedValue<bool> showHistoryLegend;
    juce::CachedValue<bool> showRelativeTime;
    juce::CachedValue<juce::Identifier> timelineGenerationType;
    const Audio::RealtimeParameters& parameters;
    Updater updater { *this };
    TimeLineInteraction interaction;
    bool inspectionWasVisible = true;
    bool inspectionHiddenByGesture = false;
    bool menuEnabled = true;
    bool zoomLimitedToContent = false;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> stateListener;
    RealtimeParameterChangeListener<Audio::Time> timeListener;
    RealtimeParameterChangeListener<Audio::TimeRange> rangeListener;
    ValueTreePropertyListener propertyListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HistoryViewController)
    JUCE_DECLARE_NON_COPYABLE (HistoryViewController)
};
