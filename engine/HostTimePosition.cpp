/*
 * Keeps an optional sample position that follows the host's play head. update creates it from the
 * first block with host information, converts it when the sample rate changes and corrects it
 * against the host; advance and rewind shift it in between and do nothing while it is empty.
 */
#include "engine/HostTimePosition.h"

#include "engine/base/TimeLineKeys.h"

#include <cmath>

namespace Audio
{

int HostTimePosition::save (juce::ValueTree tree)
{
    if (position.has_value())
        tree.setProperty (TimeLineKeys::position, juce::VariantConverter<Time>::toVar (*position), nullptr);

    return saved;
}

int HostTimePosition::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    // Without the key the current position stays as it is.
    if (tree.hasProperty (TimeLineKeys::position))
        position = juce::VariantConverter<Time>::fromVar (tree.getProperty (TimeLineKeys::position));

    return restored;
}

void HostTimePosition::advance (std::int64_t numSamples)
{
    if (position.has_value())
        position->samples += numSamples;
}

void HostTimePosition::rewind (std::int64_t numSamples)
{
    if (position.has_value())
        position->samples -= numSamples;
}

void HostTimePosition::update (double sampleRate, const std::optional<juce::AudioPlayHead::PositionInfo>& info)
{
    std::int64_t hostSamples = 0;

    if (info.has_value())
        if (auto samples = info->getTimeInSamples())
            hostSamples = *samples;

    if (! position.has_value())
    {
        if (! info.has_value())
            return;

        position = Time { hostSamples, sampleRate };
    }

    if (position->sampleRate != sampleRate || std::isnan (position->sampleRate) || std::isnan (sampleRate))
        position = position->convertedTo (sampleRate);

    // At position 48000 a host time of 48001 is tolerated, while 48002 replaces it.
    if (info.has_value()
        && std::abs (static_cast<double> (hostSamples) - static_cast<double> (position->samples)) > 1.0)
        position->samples = hostSamples;
}

} // namespace Audio
