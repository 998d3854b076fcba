#pragma once

#include "engine/base/RealtimeParameter.h"
#include "engine/base/TimeRange.h"
#include "profiles/ProfileManager.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/views/ComponentView.h"

#include <type_traits>

/** Binds published values to view values. Each binding polls its parameters on the message
    thread (`RealtimeParameterChangeListener`, the first value about 1 ms after binding) and is
    owned by the view's component: deleting the view ends its polling and its subscriptions at
    once. Message thread.

    @code
    ParameterToViewBinder::bind (readout, BaseNumericView::numberDisplayID, parameters.momentaryMax, 30);
    @endcode */
class ParameterToViewBinder
{
public:
    /** The view value form of a published value: floats as doubles, flags as bools, times and
        ranges in their var forms. */
    template <typename T>
    static juce::var toViewValue (const T& value)
    {
        if constexpr (std::is_same_v<T, float>)
            return (double) value;
        else if constexpr (std::is_same_v<T, Audio::Time> || std::is_same_v<T, Audio::TimeRange>)
            return juce::VariantConverter<T>::toVar (value);
        else
            return value;
    }

    /** Stores every new value of `parameter` in `view` under `id`, polled at `rateHz`. The
        parameter must outlive the view. */
    template <typename T>
    static void bind (ComponentView& view, ViewValueIdentifier id, const RealtimeParameter<T>& parameter, unsigned rateHz)
    {
        auto listener = std::make_unique<RealtimeParameterChangeListener<T>>();
        listener->listenTo (parameter,
                            [&view, id] (const RealtimeParameter<T>& p) { view.setValue (id, toViewValue (p.value.load())); },
                            true, rateHz);
        tulmar::ComponentOwnedObjectDeleteHelper<RealtimeParameterChangeListener<T>>::attach (view, std::move (listener));
    }

    /** Shows under `id` the dialogue-gated loudness `second` while the active profile switches
        its speech-ratio value on and the measured `ratio` lies strictly above that value's target,
        and the ungated `first` otherwise (also for a profile without a speech-ratio value). Chosen
        again whenever one of the three values changes and whenever another profile becomes active
        or the active one is edited. The parameters and `profiles` must outlive the view. */
    static void bindSwitchableLoudnessParameter (ComponentView& view, ViewValueIdentifier id,
                                                 const RealtimeParameter<float>& ratio,
                                                 const RealtimeParameter<float>& first,
                                                 const RealtimeParameter<float>& second,
                                                 Processing::ProfileManager& profiles);

    /** The choice of `bindSwitchableLoudnessParameter`: `second` when `profile` switches the
        speech-ratio value on and `ratio`'s value is greater than its target, else `first`. */
    static const RealtimeParameter<float>& chooseLoudness (const Processing::Profile& profile,
                                                           const RealtimeParameter<float>& ratio,
                                                           const RealtimeParameter<float>& first,
                                                           const RealtimeParameter<float>& second);
};
