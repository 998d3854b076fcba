/*
 * Feeds one view value from whichever of two loudness parameters the active profile calls for. A
 * single update closure chooses and writes; a polling listener runs it when a published value
 * changes, and two profile events run it when the rules change. Listener and event hook are both
 * handed to the view, because the closure refers to it.
 */
#include "ui/controllers/ParameterToViewBinder.h"

#include "ui/controllers/events/EventHook.h"

#include <typeinfo>

// The result refers to one of the arguments and is not a copy, so the caller must keep both alive.
// A NaN ratio fails the comparison and yields `first`.
const RealtimeParameter<float>& ParameterToViewBinder::chooseLoudness (const Processing::Profile& profile,
                                                                       const RealtimeParameter<float>& ratio,
                                                                       const RealtimeParameter<float>& first,
                                                                       const RealtimeParameter<float>& second)
{
    // A profile without a speech-ratio value does not gate by dialogue: the ungated loudness.
    if (profile.findValueEnabled (ratio.identifier).value_or (false))
        if (const auto* threshold = profile.findValue (ratio.identifier))
            if (ratio.value.load() > threshold->value)
                return second;
    return first;
}

void ParameterToViewBinder::bindSwitchableLoudnessParameter (ComponentView& view, ViewValueIdentifier id,
                                                             const RealtimeParameter<float>& ratio,
                                                             const RealtimeParameter<float>& first,
                                                             const RealtimeParameter<float>& second,
                                                             Processing::ProfileManager& profiles)
{
    auto update = [&view, id, &ratio, &first, &second, &profiles]
    {
        // The active profile is fetched on every run, since a captured one would go stale after a
        // switch.
        const auto& chosen = chooseLoudness (profiles.getActiveProfile(), ratio, first, second);
        view.setValue (id, toViewValue (chosen.value.load()));
    };

    auto listeners = std::make_unique<RealtimeParameterChangeListener<float>>();
    for (const auto* parameter : { &ratio, &first, &second })
        listeners->listenTo (*parameter, std::function<void()> (update), true, 30);
    tulmar::ComponentOwnedObjectDeleteHelper<RealtimeParameterChangeListener<float>>::attach (view, std::move (listeners));

    auto hook = std::make_unique<Events::EventHook> (juce::String (typeid (view).name()) + ":" + view.getComponentID());
    // Polling sees only the three measured values; an edited target would otherwise go unnoticed
    // until one of them moved.
    profiles.otherProfileActiveEvent.subscribe (update, *hook);
    profiles.activeProfileEditedEvent.subscribe (update, *hook);
    tulmar::ComponentOwnedObjectDeleteHelper<Events::EventHook>::attach (view, std::move (hook));
}
