#pragma once

#include "engine/base/RealtimeParameters.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/controllers/ComponentViewControllerBase.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/history/LayeredTimeLineView.h"

/** Paints the history's integrated-loudness line in the colour of the loudness colour range
    ("barMeterLoudnessColorDescription" of the settings tree, absolute LUFS) that holds the
    measured integrated loudness. Recolours on every change of the value (polled at 50 Hz) and of
    the description. Only `TimeInvariantValueLayer`s are coloured. Message thread only.

    Owned by its layer: `attachTo` hands it to the layer's component, which deletes it with itself.
    It stops as its layer goes, so that one deleted later reads neither the layer nor the published
    values, which may be gone by then.

    @code
    IntegratedLoudnessLayerColorController::attachTo (*integratedLine, uiTree, engine.getRealtimeParameters(), true);
    @endcode */
class IntegratedLoudnessLayerColorController : public ComponentViewControllerBase
{
public:
    /** `settings` (the "UI" tree) and `parameters` must outlive the controller. */
    IntegratedLoudnessLayerColorController (juce::ValueTree settings, const Audio::RealtimeParameters& parameters,
                                            LayeredTimeLineView::LayerBaseView* layer);
    ~IntegratedLoudnessLayerColorController() override;

    /** Creates a controller for `layer` and makes the layer's component its owner: it stops when
        the layer is deleted and is deleted with it, at once or (`deleteAsynchronously`) on a
        later turn of the message loop. */
    static IntegratedLoudnessLayerColorController* attachTo (LayeredTimeLineView::LayerBaseView& layer, juce::ValueTree settings,
                                                             const Audio::RealtimeParameters& parameters, bool deleteAsynchronously);

    /** Stops polling and recolouring for good. */
    void stop();

    /** The controllers alive in the process, those waiting for their deletion included. */
    static int getNumInstances() noexcept;

protected:
    void update (ViewList& views) override;

private:
    const RealtimeParameter<float>& integrated;
    std::unique_ptr<RealtimeParameterChangeListener<float>> listener;
    juce::CachedValue<ColoredScaleDescription> colours;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (IntegratedLoudnessLayerColorController)
};
