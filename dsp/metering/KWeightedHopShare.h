#pragma once

#include "dsp/framework/MultiChannel.h"

#include <cstdint>
#include <vector>

namespace tulmar::Metering
{

/** Lets loudness meters that measure the same audio on one thread K-weight each hop once. The
    first meter to filter a hop remembers the hop, its filters' settings and memory before, the
    filtered hop and the memory after; a meter that then gets the same hop with filters holding
    the same settings and memory takes the filtered hop and the memory after instead of filtering.
    Filtering is a pure function of these, so the result is the same to the bit; anything that
    differs (another hop, another alignment, a meter reset in between) simply filters again.

    The meters use it from one thread at a time; it allocates while its sizes grow only. */
class KWeightedHopShare
{
public:
    /** When `hop` and `before` (the filters' settings and memory, channel after channel) equal
        the remembered ones: copies the filtered hop into `filtered`, the memory after into
        `after` and returns true. `hop` and `filtered` must not overlap. */
    bool take (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, MultiChannel<Vector<float>>& filtered,
               std::vector<float>& after) const;

    /** Remembers a hop that was just filtered. `hop` and `filtered` must not overlap. */
    void remember (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before,
                   const MultiChannel<Vector<float>>& filtered, const std::vector<float>& after);

    /** Forgets the remembered hop. */
    void clear() noexcept { valid = false; }

    /** How many hops were taken instead of filtered (for tests and benchmarks). */
    std::uint64_t getNumTaken() const noexcept { return numTaken; }

private:
    mutable std::uint64_t numTaken = 0;
    bool valid = false;
    int numChannels = 0;
    int numSamples = 0;
    std::vector<float> input;    // channel after channel
    std::vector<float> output;   // channel after channel
    std::vector<float> settingsBefore, memoryAfter;
};

} // namespace tulmar::Metering
