#pragma once

#include "engine/interface/Engine.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/controllers/ComponentViewControllerBase.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/controllers/events/EventHook.h"

#include <functional>
#include <map>
#include <vector>

/** Colours the numeric read-outs by compliance: while a relevant value behind a registered view
    lies outside the active profile's tolerance, the view's outline (colour 0xffff005) and the
    registered colour id turn to the alarm colour, the colour of the last range of
    "barMeterLoudnessColorDescription"; otherwise the outline is transparent and the colour id
    white. Which values are relevant is the dialogue-aware checker's decision (integrated or
    dialogue-gated loudness, by the speech ratio).

    Restyles when a watched value (polled at 50 Hz), the measurement state, the colour
    description or the active profile (another one, or edited) changes. A registration lives
    exactly as long as its view: a later view at the same address starts without one. A profile
    that cannot judge a relevant value leaves every view as it is and is reported once.
    Message thread.

    @code
    compliance.registerView (&readout, BaseNumericView::numberColourId, { parameters.integrated });
    @endcode */
class NumericViewComplianceController : public ComponentViewControllerBase
{
public:
    using ParameterList = std::vector<std::reference_wrapper<const RealtimeParameter<float>>>;

    NumericViewComplianceController (Audio::Engine& engine, juce::ValueTree settings);
    ~NumericViewComplianceController() override;

    /** Judges `parameters` for the view's colour `colourId` (replacing an earlier list for that
        colour id) and styles the view at once. The parameters must outlive the controller. */
    void registerView (ComponentView* view, int colourId, ParameterList parameters);

    /** The colour of a value out of tolerance. */
    juce::Colour getAlarmColour();

    /** The outline and colour-id colours for compliant values. */
    static inline const juce::Colour neutralOutline { juce::Colours::transparentBlack };
    static inline const juce::Colour neutralColour { juce::Colours::white };

protected:
    void update (ViewList& views) override;

private:
    struct Registration
    {
        juce::WeakReference<juce::Component> view;
        std::map<int, ParameterList> parametersByColourId;
    };

    void restyleAll();
    void dropDeadRegistrations();

    Audio::Engine& engine;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> measurementStateListener;
    RealtimeParameterChangeListener<float> valueListener;
    juce::ValueTree settings;
    juce::CachedValue<ColoredScaleDescription> alarmColours;
    Events::EventHook hook;
    std::map<const juce::Component*, Registration> registrations;

    JUCE_DECLARE_NON_COPYABLE (NumericViewComplianceController)
};
