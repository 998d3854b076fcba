#include "engine/units/ContiniousAudioSampleCache.h"

#include <algorithm>

void ContiniousAudioSampleCache::ChannelRing::clear()
{
    readIndex = writeIndex = numCached = 0;
    std::fill (samples.begin(), samples.end(), 0.0f);
}

void ContiniousAudioSampleCache::ChannelRing::write (const float* source, int numSamples)
{
    if (capacity == 0 || numSamples <= 0)
        return;

    const auto n = static_cast<std::uint32_t> (numSamples);

    // Only the newest `capacity` samples of a long block can remain.
    const auto kept = std::min (n, capacity);
    const auto skipped = n - kept;
    auto start = static_cast<std::uint32_t> ((static_cast<std::uint64_t> (writeIndex) + skipped) % capacity);

    const auto firstPart = std::min (kept, capacity - start);
    std::copy_n (source + skipped, firstPart, samples.begin() + start);
    std::copy_n (source + skipped + firstPart, kept - firstPart, samples.begin());

    writeIndex = static_cast<std::uint32_t> ((static_cast<std::uint64_t> (writeIndex) + n) % capacity);

    if (static_cast<std::uint64_t> (numCached) + n >= capacity)
    {
        numCached = capacity;
        readIndex = writeIndex;
    }
    else
    {
        numCached += n;
    }
}

void ContiniousAudioSampleCache::resize (int numChannels, int capacity)
{
    channels.assign (static_cast<std::size_t> (std::max (0, numChannels)), ChannelRing {});

    for (auto& ring : channels)
    {
        ring.capacity = static_cast<std::uint32_t> (std::max (0, capacity));
        ring.samples.assign (ring.capacity, 0.0f);
    }
}

void ContiniousAudioSampleCache::setPosition (std::int64_t newPosition)
{
    if (newPosition == position)
        return;

    position = newPosition;

    for (auto& ring : channels)
        ring.clear();
}

void ContiniousAudioSampleCache::write (const ProcessingBlock& block)
{
    if (block.buffer == nullptr || block.numSamples <= 0)
        return;

    const auto numChannels = std::min (block.buffer->getNumChannels(), getNumChannels());

    for (int i = 0; i < numChannels; ++i)
        channels[static_cast<std::size_t> (i)].write (block.buffer->getReadPointer (i, block.startSample), block.numSamples);

    position += block.numSamples;
}

juce::AudioBuffer<float> ContiniousAudioSampleCache::copyToBuffer() const
{
    const auto numSamples = getNumCached();
    juce::AudioBuffer<float> buffer (getNumChannels(), numSamples);

    for (int i = 0; i < getNumChannels(); ++i)
    {
        const auto& ring = channels[static_cast<std::size_t> (i)];
        const auto count = std::min (ring.numCached, static_cast<std::uint32_t> (numSamples));
        // Not yet full: the first `numCached` entries in order; full: from `readIndex`, wrapping.
        const auto start = ring.numCached == ring.capacity ? ring.readIndex : 0u;

        for (std::uint32_t k = 0; k < count; ++k)
            buffer.setSample (i, static_cast<int> (k), ring.samples[(start + k) % ring.capacity]);
    }

    return buffer;
}
