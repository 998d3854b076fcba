/*
 * Converts a sample position between rates by way of seconds, and stores a time as a two-element
 * array that is read back in the same order.
 */
#include "engine/base/Time.h"

#include <cmath>

namespace Audio
{

Time Time::convertedTo (double newSampleRate) const noexcept
{
    // Equal rates return early, which spares the position a trip through double, exact only up to
    // 2^53 samples.
    if (newSampleRate == sampleRate)
        return *this;

    // 48000 samples at 48000 Hz are one second, so they become 44100 at 44100 Hz.
    const auto converted = static_cast<double> (samples) / sampleRate * newSampleRate;

    // A position at rate 0 (or a rate that is not a number) has no place at another rate.
    if (! std::isfinite (converted))
        return { 0, newSampleRate };

    return { std::llround (converted), newSampleRate };
}

} // namespace Audio

juce::var juce::VariantConverter<Audio::Time>::toVar (const Audio::Time& time)
{
    juce::Array<juce::var> elements;
    elements.add (juce::var (static_cast<juce::int64> (time.samples)));
    elements.add (juce::var (time.sampleRate));
    return juce::var (elements);
}

Audio::Time juce::VariantConverter<Audio::Time>::fromVar (const juce::var& v)
{
    const auto* elements = v.getArray();

    if (elements == nullptr || elements->size() != 2)
        return {};

    return { static_cast<std::int64_t> (static_cast<juce::int64> (elements->getFirst())),
             static_cast<double> (elements->getLast()) };
}
