/*
 * Names all slots at construction, then lets resize set how many are in use and what they start
 * with. Slots at or beyond the count keep their names and old values.
 */
#include "engine/base/RealtimeParameterVector.h"

#include <stdexcept>

namespace Audio
{

RealtimeParameterVector::RealtimeParameterVector (const RealtimeParameterIdentifier& base)
{
    for (int n = 0; n < maxNumChannels; ++n)
        slots[static_cast<std::size_t> (n)].identifier = RealtimeParameterIdentifier (base, channelModifier (n));
}

juce::String RealtimeParameterVector::channelModifier (int channel)
{
    return juce::String ("@ [%]").replace ("%", juce::String (channel));
}

void RealtimeParameterVector::resize (int numChannels, float initial)
{
    // A request for 70 channels gives 64, and -1 gives 0.
    const auto n = juce::jlimit (0, maxNumChannels, numChannels);

    for (int i = 0; i < n; ++i)
    {
        slots[static_cast<std::size_t> (i)].defaultValue = initial;
        slots[static_cast<std::size_t> (i)].value = initial;
    }

    // Stored after the loop, so a reader that sees a larger count finds the added entries already
    // set.
    count.store (n);
}

RealtimeParameter<float>& RealtimeParameterVector::at (int channel)
{
    // operator[] has no such check.
    if (channel < 0 || channel >= size())
        throw std::out_of_range ("channel index of a per-channel value out of range");

    return slots[static_cast<std::size_t> (channel)];
}

const RealtimeParameter<float>& RealtimeParameterVector::at (int channel) const
{
    return const_cast<RealtimeParameterVector&> (*this).at (channel);
}

} // namespace Audio
