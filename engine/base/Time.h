#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Audio
{

/** A position on the measurement time line: a sample position at a sample rate. A time whose
    rate is below 1 counts as invalid wherever validity matters. Its `juce::var` form is the
    array [samples, sampleRate]. */
struct Time
{
    std::int64_t samples = 0;
    double sampleRate = 0.0;

    Time() = default;
    constexpr Time (std::int64_t samplesToUse, double sampleRateToUse) noexcept
        : samples (samplesToUse), sampleRate (sampleRateToUse) {}

    /** samples / sampleRate. */
    double getSeconds() const noexcept { return static_cast<double> (samples) / sampleRate; }

    /** The rate is at least 1. */
    bool isValid() const noexcept { return sampleRate >= 1.0; }

    /** The same instant at another rate, the position rounded to the nearest sample. */
    Time convertedTo (double newSampleRate) const noexcept;

    /** Position and rate are equal. */
    bool operator== (const Time& other) const noexcept { return samples == other.samples && sampleRate == other.sampleRate; }
    bool operator!= (const Time& other) const noexcept { return ! operator== (other); }
};

} // namespace Audio

template <>
struct juce::VariantConverter<Audio::Time>
{
    /** [samples as 64-bit int, sampleRate as double]. */
    static juce::var toVar (const Audio::Time& time);

    /** An array of exactly two gives (first as 64-bit int, last as double); anything else (0, 0.0). */
    static Audio::Time fromVar (const juce::var& v);
};
