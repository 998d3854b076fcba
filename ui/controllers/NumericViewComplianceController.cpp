/*
 * Judges the values behind each registered read-out against the active profile and colours the
 * view by the result. Changes of a watched value, the measurement state or the profile call
 * restyleAll, which passes all views to update; registerView passes just the new one. update first
 * collects a verdict for each view and colour id and only then sets colours. The registrations are
 * keyed by view address and hold a weak reference, so entries of deleted views must be dropped
 * before a lookup.
 */
#include "ui/controllers/NumericViewComplianceController.h"

#include "profiles/DialogAwareChecker.h"
#include "ui/toolkit/ProductConstants.h"
#include "engine/base/FailureReport.h"
#include "ui/views/BaseNumericView.h"

#include <tuple>

NumericViewComplianceController::NumericViewComplianceController (Audio::Engine& engineToUse, juce::ValueTree settingsToUse)
    : engine (engineToUse),
      settings (std::move (settingsToUse)),
      alarmColours (settings, UIKeys::barMeterLoudnessColorDescription, nullptr)
{
    listenTo (alarmColours);
    measurementStateListener.listenTo (engine.getRealtimeParameters().measurementState,
                                       std::function<void()> ([this] { restyleAll(); }), true, 50);
    auto& profiles = engine.getProfileManager();
    profiles.otherProfileActiveEvent.subscribe ([this] { restyleAll(); }, hook);
    profiles.activeProfileEditedEvent.subscribe ([this] { restyleAll(); }, hook);
}

NumericViewComplianceController::~NumericViewComplianceController() = default;

void NumericViewComplianceController::registerView (ComponentView* view, int colourId, ParameterList parameters)
{
    addView (view);
    if (view == nullptr)
        return;

    // One changed value restyles every view, not just this one, so the callback needs no reference
    // to the view and cannot outlast it.
    for (const auto& parameter : parameters)
        valueListener.listenTo (parameter.get(), std::function<void()> ([this] { restyleAll(); }), true, 50);

    // Must come before the lookup, or a new view at a deleted one's address would meet the old
    // entry.
    dropDeadRegistrations();
    auto& registration = registrations[view];
    if (registration.view.get() != view) // a new view, perhaps where a deleted one was
        registration = Registration { view, {} };
    registration.parametersByColourId[colourId] = std::move (parameters);

    // The registration did not exist yet when addView ran, so the view is styled here.
    ViewList one { juce::WeakReference<juce::Component> (view) };
    update (one);
}

juce::Colour NumericViewComplianceController::getAlarmColour()
{
    alarmColours.forceUpdateOfCachedValue();
    return alarmColours.get().getColourForValue (1.0f);
}

void NumericViewComplianceController::restyleAll()
{
    update (getViews());
}

void NumericViewComplianceController::dropDeadRegistrations()
{
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns and
    // has no increment of its own.
    for (auto it = registrations.begin(); it != registrations.end();)
        it = it->second.view.get() == nullptr ? registrations.erase (it) : std::next (it);
}

void NumericViewComplianceController::update (ViewList& views)
{
    Audio::guardedOnce ("read-out compliance colouring", [&]
    {
        dropDeadRegistrations();

        const auto& parameters = engine.getRealtimeParameters();
        const auto& profile = engine.getProfileManager().getActiveProfile();
        const Compliancy::DialogAwareChecker checker (profile, parameters.dialogRatio);
        const auto state = (int) parameters.measurementState.value.load();
        // The checker is given the state itself only for measuring and paused; any other state is
        // passed as 0.
        const int mode = (state == Audio::RealtimeParameters::measuring || state == Audio::RealtimeParameters::paused) ? state : 0;

        // Judge everything first: a profile that cannot judge a value leaves every view as it is.
        std::vector<std::tuple<BaseNumericView*, int, bool>> verdicts;
        for (auto& reference : views)
        {
            auto* view = dynamic_cast<BaseNumericView*> (reference.get());
            if (view == nullptr)
                continue;
            const auto found = registrations.find (view);
            // A view that was added without registerView has no entry and keeps its colours.
            if (found == registrations.end())
                continue;

            for (const auto& [colourId, judged] : found->second.parametersByColourId)
            {
                bool violation = false;
                for (const auto& parameter : judged)
                {
                    // One value out of tolerance is enough for this colour id, so the rest of the
                    // list need not be judged.
                    if (violation)
                        break;
                    const auto& p = parameter.get();
                    // The profile is asked for a tolerance only when the value is relevant. If a
                    // list holds integrated and dialogue-gated loudness, the one the checker finds
                    // irrelevant cannot raise the alarm.
                    if (checker.isRelevant (p.identifier))
                        violation = ! checker.checkValue (p, profile.getValue (p.identifier), mode).compliant;
                }
                verdicts.emplace_back (view, colourId, violation);
            }
        }

        // Fetched before the first setColour, so a failure up to this point leaves the views
        // untouched.
        const auto alarm = getAlarmColour();
        for (const auto& [view, colourId, violation] : verdicts)
        {
            view->setColour (BaseNumericView::outlineColourId, violation ? alarm : neutralOutline);
            // Compliant views are set back to neutral explicitly, which is how an earlier alarm
            // goes away.
            view->setColour (colourId, violation ? alarm : neutralColour);
        }
    });
}
