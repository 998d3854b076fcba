/*
 * Gives the integrated-loudness line the colour its current value has in the loudness colour
 * description. A polled listener on the value and a listener on the description both lead to
 * update(), which recolours the registered views. The layer's component owns the controller, and
 * stop() cuts it off from the published values when the layer goes, because the deletion itself
 * may follow later.
 */
#include "ui/controllers/IntegratedLoudnessLayerColorController.h"

#include "engine/base/FailureReport.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

#include <atomic>

namespace
{
std::atomic<int> instances { 0 };

/** Stops the controller when its layer goes, before a deletion that may come later. */
struct StopWithLayer : tulmar::ComponentOwnedObjectDeleteHelper<IntegratedLoudnessLayerColorController>::Listener
{
    void aboutToDeleteObject (juce::Component&, IntegratedLoudnessLayerColorController* controller) override
    {
        if (controller != nullptr)
            controller->stop();
    }
};
} // namespace

IntegratedLoudnessLayerColorController::IntegratedLoudnessLayerColorController (juce::ValueTree settings,
                                                                                const Audio::RealtimeParameters& parameters,
                                                                                LayeredTimeLineView::LayerBaseView* layer)
    : integrated (parameters.integrated),
      colours (settings, UIKeys::barMeterLoudnessColorDescription, nullptr)
{
    ++instances;
    // The view and the colour description are registered before polling starts, so the first poll
    // finds both in place.
    addView (layer);
    listenTo (colours);
    listener = std::make_unique<RealtimeParameterChangeListener<float>> (
        integrated, std::function<void()> ([this] { update (getViews()); }), true, 50);
}

IntegratedLoudnessLayerColorController::~IntegratedLoudnessLayerColorController()
{
    --instances;
}

int IntegratedLoudnessLayerColorController::getNumInstances() noexcept
{
    return instances.load();
}

void IntegratedLoudnessLayerColorController::stop()
{
    // Dropping the listener ends the polling only. The flag also silences updates caused by the
    // colour description, which can still change until the controller is deleted.
    stopped = true;
    listener.reset();
}

IntegratedLoudnessLayerColorController* IntegratedLoudnessLayerColorController::attachTo (LayeredTimeLineView::LayerBaseView& layer,
                                                                                          juce::ValueTree settings,
                                                                                          const Audio::RealtimeParameters& parameters,
                                                                                          bool deleteAsynchronously)
{
    // The controller passes into the component's ownership here; the returned pointer is only for
    // looking at and must not be deleted by the caller.
    return tulmar::ComponentOwnedObjectDeleteHelper<IntegratedLoudnessLayerColorController>::attach (
        layer, std::make_unique<IntegratedLoudnessLayerColorController> (std::move (settings), parameters, &layer), deleteAsynchronously,
        std::make_unique<StopWithLayer>());
}

void IntegratedLoudnessLayerColorController::update (ViewList& views)
{
    if (stopped)
        return;
    Audio::guardedOnce ("integrated line colour", [&]
    {
        colours.forceUpdateOfCachedValue();
        const auto colour = colours.get().getColourForValue (integrated.value.load());
        // A view that is gone or of another type fails the cast and is passed over.
        for (auto& view : views)
            if (auto* line = dynamic_cast<TimeInvariantValueLayer*> (view.get()))
                line->setColour (TimeInvariantValueLayer::lineColourId, colour);
    });
}
