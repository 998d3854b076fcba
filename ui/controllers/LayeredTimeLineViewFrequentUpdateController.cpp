/*
 * Switches a list of history views into and out of frequent updating as the measurement state
 * changes, and has a timer flush their layers while measuring. The state listener drives
 * stateChanged, which alone starts the timer; the timer then drives flush. Both walk the same list
 * of weak pointers and pass over deleted views.
 */
#include "ui/controllers/LayeredTimeLineViewFrequentUpdateController.h"

#include "engine/base/FailureReport.h"

LayeredTimeLineViewFrequentUpdateController::LayeredTimeLineViewFrequentUpdateController (
    const RealtimeParameter<Audio::RealtimeParameters::MeasurementState>& state)
    : measurementState (state),
      refreshTimer ([this] { Audio::guardedOnce ("history flush", [this] { flush(); }); })
{
    // Comes last, when the timer exists, because the first callback runs at once and starts or
    // stops it.
    stateListener.listenTo (measurementState, std::function<void()> ([this] { stateChanged(); }), true, 50);
}

LayeredTimeLineViewFrequentUpdateController::~LayeredTimeLineViewFrequentUpdateController()
{
    refreshTimer.stopTimer();
}

void LayeredTimeLineViewFrequentUpdateController::addView (LayeredTimeLineView& view)
{
    for (const auto& existing : views)
        if (existing.getComponent() == &view)
            return;
    views.add (&view);
}

void LayeredTimeLineViewFrequentUpdateController::stateChanged()
{
    const bool measuring = measurementState.value.load() == Audio::RealtimeParameters::measuring;
    for (auto& view : views)
        if (view != nullptr)
            view->setFrequentUpdate (measuring);

    if (measuring)
        refreshTimer.startTimer (flushPeriodMs);
    else
        refreshTimer.stopTimer();
}

void LayeredTimeLineViewFrequentUpdateController::flush()
{
    for (auto& view : views)
        if (view != nullptr)
            view->updateLayerBounds();
}
