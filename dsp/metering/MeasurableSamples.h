#pragma once

#include <cstdint>

namespace tulmar::Metering
{

/** Keeps samples within what every meter measures alike, before they reach the meters.

    NaN and infinite samples carry no level: they are measured as silence (as the loudness meters
    would treat them on their own, while a true-peak meter would lose the channel's peak).
    Finite samples beyond +-maxMagnitude (+300 dBFS) would overflow the loudness meters' float
    sums, which then drop the hop, while the true-peak meters still measure them: they are
    limited to +-maxMagnitude, so that every meter measures the same, very loud, signal. Up to
    that magnitude every meter's arithmetic stays finite (hops of up to 0.52 s at 384 kHz, ten
    channels, the K-filter's gain). */
class MeasurableSamples
{
public:
    static constexpr float maxMagnitude = 1.0e15f;

    /** How many samples were changed, by kind. */
    struct Counts
    {
        std::int64_t nonFinite = 0;   ///< NaN or infinite, now 0
        std::int64_t beyondRange = 0; ///< finite beyond +-maxMagnitude, now +-maxMagnitude

        Counts& operator+= (const Counts& other) noexcept
        {
            nonFinite += other.nonFinite;
            beyondRange += other.beyondRange;
            return *this;
        }
    };

    /** Whether all `numSamples` samples are measurable as they are (finite, within
        +-maxMagnitude). Wait-free; allocates nothing. */
    static bool isMeasurable (const float* samples, int numSamples) noexcept;

    /** Makes `numSamples` samples measurable in place. Wait-free; allocates nothing. */
    static Counts makeMeasurable (float* samples, int numSamples) noexcept;
};

} // namespace tulmar::Metering
