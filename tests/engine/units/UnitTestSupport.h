#pragma once

// Fixtures shared by the measuring-unit tests: stream descriptions, algorithm properties and a
// feeder that hands a signal to a unit block by block, stamped on the time line.

#include "engine/units/AudioStreamDescription.h"
#include "engine/units/ProcessingBlock.h"
#include "profiles/ProfileKeys.h"
#include "support/Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvala::test
{

inline tulmar::AudioStreamDescription stereoDescription (float sampleRate = 48000.0f, int maxBlockSize = 512)
{
    return { sampleRate, maxBlockSize, { 0, 0 } };
}

/** Algorithm properties of a loudness unit ("intergatedMomentary": 0.1 s hops, 0.4 s blocks,
    -70 LUFS, -10 LU; "rangeShortterm": 3 s blocks and -20 LU). */
inline juce::NamedValueSet loudnessProperties (double blockSeconds, double relativeGate)
{
    juce::NamedValueSet p;
    p.set (Processing::Keys::hopSizeInSec, 0.1);
    p.set (Processing::Keys::blockSizeInSec, blockSeconds);
    p.set (Processing::Keys::absoluteGatingThresholdInLUFS, -70);
    p.set (Processing::Keys::relativeGatingThresholdInLU, relativeGate);
    return p;
}

inline juce::NamedValueSet momentaryProperties() { return loudnessProperties (0.4, -10); }
inline juce::NamedValueSet shortTermProperties() { return loudnessProperties (3.0, -20); }

inline juce::AudioBuffer<float> toBuffer (const Channels& channels)
{
    juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), static_cast<int> (channels.front().size()));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, channels[static_cast<std::size_t> (c)].data(), buffer.getNumSamples());
    return buffer;
}

/** Feeds `signal` to `unit` in blocks of `blockSize`, each stamped with its time line position
    from `startPosition` on (as the per-block step does). Returns the position after the last block. */
template <typename Unit>
std::int64_t feed (Unit& unit, juce::AudioBuffer<float>& signal, int blockSize, std::int64_t startPosition = 0,
                   double sampleRate = 48000.0)
{
    auto position = startPosition;
    for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
    {
        const auto n = std::min (blockSize, signal.getNumSamples() - offset);
        unit.setCurrentTime (position, sampleRate);
        unit.process ({ &signal, offset, n });
        position += n;
    }
    return position;
}

} // namespace orvala::test
