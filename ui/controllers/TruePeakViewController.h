#pragma once

#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/controllers/ComponentViewControllerBase.h"
#include "ui/controllers/ControllerHost.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/controllers/events/EventHook.h"

/** Gives the true-peak views their scale: the true-peak bars, their grid, the maximum true-peak
    read-outs and the history's true-peak layer. The scale is fixed, -54 to +6 dBTP with 0 dBTP
    at nine tenths; the grid's reference mark is the active profile's maximum true peak, with a
    hot zone of one mark per dB within 6 dB of it, in the colour of the last range of
    "barMeterTruePeakColorDescription"; the bars get marks at that description's colour
    boundaries. Values are shown rounded to tenths, never shifted. The history layer draws its
    marks pixel-aligned while nothing is measured.

    Restyles on `addView` (that view), right after construction, on changes of the measurement
    state, of the colour description and of the active profile (another one, or edited). A
    profile without a maximum true-peak value changes nothing and is reported once.
    Message thread. */
class TruePeakViewController : public ComponentViewControllerBase
{
public:
    explicit TruePeakViewController (ControllerHost& host);
    ~TruePeakViewController() override;

    /** The fixed true-peak scale: -54 .. +6 dBTP, a point every 6 dB, 0 at position 0.9. */
    static tulmar::ScaleDescription createScale();

    /** The hot zone around the maximum `truePeakMax` on `scale`: 6 dB either side, within the
        scale. */
    static juce::Range<float> hotZoneFor (float truePeakMax, const tulmar::ScaleDescription& scale);

protected:
    void update (ViewList& views) override;

private:
    ControllerHost& host;
    juce::ValueTree settings;
    juce::CachedValue<ColoredScaleDescription> colours;
    Events::EventHook hook;
    const RealtimeParameter<Audio::RealtimeParameters::MeasurementState>& measurementState;
    RealtimeParameterChangeListener<Audio::RealtimeParameters::MeasurementState> stateListener;

    JUCE_DECLARE_NON_COPYABLE (TruePeakViewController)
};
