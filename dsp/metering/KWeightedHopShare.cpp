/*
 * Keeps the outcome of one measured hop so that an identical hop can be answered by comparison.
 * take is the lookup; when it returns false, the measured outcome is stored by remember or
 * rememberInPlace, replacing the previous entry. Both pass through rememberAllButSamples, then
 * record where the samples are and set valid last. Later lookups read the samples from the copy or
 * from the owner's buffers.
 */
#include "dsp/metering/KWeightedHopShare.h"

#include <algorithm>
#include <cstring>

namespace tulmar::Metering
{

bool KWeightedHopShare::take (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float& energy,
                              std::vector<float>& after) const
{
    if (! valid || hop.getNumChannels() != numChannels || before != settingsBefore)
        return false;

    const auto bytes = (std::size_t) numSamples * sizeof (float);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto channel = hop[c];
        // A null owner means the samples were copied: with 480 samples per channel, channel 1
        // starts at index 480 of input.
        const float* remembered = inPlaceOwner != nullptr ? inPlace[(std::size_t) c] : input.data() + (std::size_t) c * (std::size_t) numSamples;
        // Comparing bytes tells 0.0 from -0.0 and matches NaNs with equal bits.
        if (channel.size() != numSamples || std::memcmp (channel.getData(), remembered, bytes) != 0)
            return false;
    }

    energy = hopEnergy;
    after = memoryAfter;
    ++numTaken;
    return true;
}

bool KWeightedHopShare::rememberAllButSamples (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before,
                                               float energy, const std::vector<float>& after)
{
    // Clearing first leaves nothing to take if the channel lengths turn out to differ.
    clear();
    numChannels = hop.getNumChannels();
    numSamples = numChannels > 0 ? hop[0].size() : 0;

    for (int c = 0; c < numChannels; ++c)
        if (hop[c].size() != numSamples)
            return false;

    hopEnergy = energy;
    settingsBefore = before;
    memoryAfter = after;
    return true;
}

void KWeightedHopShare::remember (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float energy,
                                  const std::vector<float>& after)
{
    if (! rememberAllButSamples (hop, before, energy, after))
        return;

    input.resize ((std::size_t) numChannels * (std::size_t) numSamples);
    for (int c = 0; c < numChannels; ++c)
        std::copy_n (hop[c].getData(), numSamples, input.data() + (std::size_t) c * (std::size_t) numSamples);
    valid = true;
}

void KWeightedHopShare::rememberInPlace (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float energy,
                                         const std::vector<float>& after, const void* owner)
{
    // take reads a null owner as "copied", so a hop without an owner must be copied.
    if (owner == nullptr)
    {
        remember (hop, before, energy, after);
        return;
    }
    if (! rememberAllButSamples (hop, before, energy, after))
        return;

    inPlace.resize ((std::size_t) numChannels);
    for (int c = 0; c < numChannels; ++c)
        inPlace[(std::size_t) c] = hop[c].getData();
    inPlaceOwner = owner;
    valid = true;
}

} // namespace tulmar::Metering
