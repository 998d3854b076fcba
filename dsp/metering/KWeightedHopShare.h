#pragma once

#include "dsp/framework/MultiChannel.h"

#include <cstdint>
#include <vector>

namespace tulmar::Metering
{

/** Lets loudness meters that measure the same audio on one thread K-weight each hop and measure
    its energy once. The first meter to measure a hop remembers the hop, the settings before (its
    filters' settings and memory and its energy weights), the hop's weighted energy and the
    filters' memory after; a meter that then gets the same hop with the same settings before takes
    the energy and the memory after instead of filtering and measuring. Both are pure functions of
    these, so the result is the same to the bit; anything that differs (another hop, another
    alignment, a meter reset in between, other weights) simply measures again.

    The meters use it from one thread at a time; it allocates while its sizes grow only. */
class KWeightedHopShare
{
public:
    /** When `hop` and `before` equal the remembered ones: gives the remembered energy and memory
        after, and returns true. */
    bool take (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float& energy,
               std::vector<float>& after) const;

    /** Remembers a hop that was just measured, as a copy. */
    void remember (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float energy,
                   const std::vector<float>& after);

    /** Remembers a hop that was just measured by referring to its samples where they lie: `owner`
        leaves them there, unchanged, until it calls `release (owner)`, which it must do before
        they change or go away. */
    void rememberInPlace (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float energy,
                          const std::vector<float>& after, const void* owner);

    /** Forgets the remembered hop if `owner` remembered it in place. */
    void release (const void* owner) noexcept
    {
        if (owner != nullptr && owner == inPlaceOwner)
            clear();
    }

    /** Forgets the remembered hop. */
    void clear() noexcept
    {
        valid = false;
        inPlaceOwner = nullptr;
    }

    /** How many hops were taken instead of measured (for tests and benchmarks). */
    std::uint64_t getNumTaken() const noexcept { return numTaken; }

private:
    /** Sets the sizes and the settings for a hop of equal channel lengths; false otherwise. */
    bool rememberAllButSamples (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float energy,
                                const std::vector<float>& after);

    mutable std::uint64_t numTaken = 0;
    bool valid = false;
    int numChannels = 0;
    int numSamples = 0;
    float hopEnergy = 0.0f;
    std::vector<float> input;            // channel after channel, when copied
    std::vector<const float*> inPlace;   // the channels where they lie, when remembered in place
    const void* inPlaceOwner = nullptr;
    std::vector<float> settingsBefore, memoryAfter;
};

} // namespace tulmar::Metering
