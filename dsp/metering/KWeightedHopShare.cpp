#include "dsp/metering/KWeightedHopShare.h"

#include <algorithm>
#include <cstring>

namespace tulmar::Metering
{

bool KWeightedHopShare::take (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before,
                              MultiChannel<Vector<float>>& filtered, std::vector<float>& after) const
{
    if (! valid || hop.getNumChannels() != numChannels || filtered.getNumChannels() != numChannels || before != settingsBefore)
        return false;

    const auto bytes = (std::size_t) numSamples * sizeof (float);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto channel = hop[c];
        if (channel.size() != numSamples || filtered[c].size() != numSamples
            || std::memcmp (channel.getData(), input.data() + (std::size_t) c * (std::size_t) numSamples, bytes) != 0)
            return false;
    }

    for (int c = 0; c < numChannels; ++c)
        std::memcpy (filtered[c].getData(), output.data() + (std::size_t) c * (std::size_t) numSamples, bytes);
    after = memoryAfter;
    ++numTaken;
    return true;
}

void KWeightedHopShare::remember (const MultiChannel<Vector<float>>& hop, const std::vector<float>& before,
                                  const MultiChannel<Vector<float>>& filtered, const std::vector<float>& after)
{
    valid = false;
    numChannels = hop.getNumChannels();
    numSamples = numChannels > 0 ? hop[0].size() : 0;

    for (int c = 0; c < numChannels; ++c)
        if (hop[c].size() != numSamples || c >= filtered.getNumChannels() || filtered[c].size() != numSamples)
            return;

    const auto total = (std::size_t) numChannels * (std::size_t) numSamples;
    input.resize (total);
    output.resize (total);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto offset = (std::size_t) c * (std::size_t) numSamples;
        std::copy_n (hop[c].getData(), numSamples, input.data() + offset);
        std::copy_n (filtered[c].getData(), numSamples, output.data() + offset);
    }

    settingsBefore = before;
    memoryAfter = after;
    valid = true;
}

} // namespace tulmar::Metering
