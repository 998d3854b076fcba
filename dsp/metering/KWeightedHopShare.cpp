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
        if (channel.size() != numSamples
            || std::memcmp (channel.getData(), input.data() + (std::size_t) c * (std::size_t) numSamples, bytes) != 0)
            return false;
    }

    energy = hopEnergy;
    after = memoryAfter;
    ++numTaken;
    return true;
}

void KWeightedHopShare::remember (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before, float energy,
                                  const std::vector<float>& after)
{
    valid = false;
    numChannels = hop.getNumChannels();
    numSamples = numChannels > 0 ? hop[0].size() : 0;

    for (int c = 0; c < numChannels; ++c)
        if (hop[c].size() != numSamples)
            return;

    input.resize ((std::size_t) numChannels * (std::size_t) numSamples);
    for (int c = 0; c < numChannels; ++c)
        std::copy_n (hop[c].getData(), numSamples, input.data() + (std::size_t) c * (std::size_t) numSamples);

    hopEnergy = energy;
    settingsBefore = before;
    memoryAfter = after;
    valid = true;
}

} // namespace tulmar::Metering
