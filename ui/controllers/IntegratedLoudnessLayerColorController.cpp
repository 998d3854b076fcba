#include "ui/controllers/IntegratedLoudnessLayerColorController.h"

#include "engine/base/FailureReport.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

IntegratedLoudnessLayerColorController::IntegratedLoudnessLayerColorController (juce::ValueTree settings,
                                                                                const Audio::RealtimeParameters& parameters,
                                                                                LayeredTimeLineView::LayerBaseView* layer)
    : integrated (parameters.integrated),
      colours (settings, UIKeys::barMeterLoudnessColorDescription, nullptr)
{
    addView (layer);
    listenTo (colours);
    listener.listenTo (integrated, std::function<void()> ([this] { update (getViews()); }), true, 50);
}

IntegratedLoudnessLayerColorController::~IntegratedLoudnessLayerColorController() = default;

IntegratedLoudnessLayerColorController* IntegratedLoudnessLayerColorController::attachTo (LayeredTimeLineView::LayerBaseView& layer,
                                                                                          juce::ValueTree settings,
                                                                                          const Audio::RealtimeParameters& parameters,
                                                                                          bool deleteAsynchronously)
{
    return tulmar::ComponentOwnedObjectDeleteHelper<IntegratedLoudnessLayerColorController>::attach (
        layer, std::make_unique<IntegratedLoudnessLayerColorController> (std::move (settings), parameters, &layer), deleteAsynchronously);
}

void IntegratedLoudnessLayerColorController::update (ViewList& views)
{
    Audio::guardedOnce ("integrated line colour", [&]
    {
        colours.forceUpdateOfCachedValue();
        const auto colour = colours.get().getColourForValue (integrated.value.load());
        for (auto& view : views)
            if (auto* line = dynamic_cast<TimeInvariantValueLayer*> (view.get()))
                line->setColour (TimeInvariantValueLayer::lineColourId, colour);
    });
}
