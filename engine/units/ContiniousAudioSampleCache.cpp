/*
 * Keeps the newest input samples per channel in rings and puts off copying where a block's samples
 * stay readable. `write` either copies a block at once or hands it to `refer`, which queues its
 * channel pointers in a circular table. `settle` later replays the queue, oldest first, through
 * the same ring functions, so the indices end up as with direct copying. Until then the rings and
 * their counts lag behind `position`, which already includes the referred blocks, so `settle` has
 * to run before the rings are read.
 */
#include "engine/units/ContiniousAudioSampleCache.h"

#include <algorithm>

void ContiniousAudioSampleCache::ChannelRing::clear()
{
    readIndex = writeIndex = numCached = 0;
    std::fill (samples.begin(), samples.end(), 0.0f);
}

// With capacity 4, `writeIndex` 1 and 6 samples, 2 are skipped and writing starts at index 3:
// source[2] goes there, source[3] to source[5] to indices 0 to 2. `advance` then sets both indices
// to 3, where the oldest kept sample lies.
void ContiniousAudioSampleCache::ChannelRing::write (const float* source, int numSamples)
{
    if (capacity == 0 || numSamples <= 0)
        return;

    const auto n = static_cast<std::uint32_t> (numSamples);

    // Only the newest `capacity` samples of a long block can remain.
    const auto kept = std::min (n, capacity);
    const auto skipped = n - kept;
    // Added in 64 bits, because a 32-bit sum could wrap before the modulo and give a wrong index.
    auto start = static_cast<std::uint32_t> ((static_cast<std::uint64_t> (writeIndex) + skipped) % capacity);

    const auto firstPart = std::min (kept, capacity - start);
    std::copy_n (source + skipped, firstPart, samples.begin() + start);
    std::copy_n (source + skipped + firstPart, kept - firstPart, samples.begin());

    advance (n);
}

void ContiniousAudioSampleCache::ChannelRing::advance (std::uint32_t n)
{
    if (capacity == 0)
        return;

    writeIndex = static_cast<std::uint32_t> ((static_cast<std::uint64_t> (writeIndex) + n) % capacity);

    if (static_cast<std::uint64_t> (numCached) + n >= capacity)
    {
        numCached = capacity;
        // In a full ring the next slot to overwrite holds the oldest sample, so both indices
        // coincide.
        readIndex = writeIndex;
    }
    else
    {
        numCached += n;
    }
}

void ContiniousAudioSampleCache::resize (int numChannels, int capacity)
{
    dropReferences();
    // Sized here for every possible reference, so that `refer` needs no allocation. A row is as
    // wide as the number of rings, so this table and `channels` must change together.
    referencePointers.assign ((std::size_t) maxReferences * (std::size_t) std::max (0, numChannels), nullptr);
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
    // No settling first, since the rings are emptied next anyway.
    dropReferences();

    for (auto& ring : channels)
        ring.clear();
}

void ContiniousAudioSampleCache::write (const ProcessingBlock& block)
{
    if (block.buffer == nullptr || block.numSamples <= 0)
        return;

    const auto numChannels = std::min (block.buffer->getNumChannels(), getNumChannels());

    // With capacity 0 there is nothing to refer to; the block takes the copying path, where the
    // rings ignore it and only the position moves.
    if (block.samplesStay && getCapacity() > 0)
    {
        refer (block, numChannels);
        position += block.numSamples;
        return;
    }

    // Blocks go into the rings in the order in which they came.
    settle();

    for (int i = 0; i < numChannels; ++i)
        channels[static_cast<std::size_t> (i)].write (block.buffer->getReadPointer (i, block.startSample), block.numSamples);

    position += block.numSamples;
}

void ContiniousAudioSampleCache::refer (const ProcessingBlock& block, int numChannels)
{
    // The references all have the same channels, so that the newest samples of every channel are
    // those of the newest references.
    if (numReferences > 0 && oldestReference().numChannels != numChannels)
        settle();
    // The table is full: copying the oldest reference whole frees its slot and keeps the time
    // order.
    if (numReferences == maxReferences)
        settleOldest (0);

    // The table wraps: with `firstReference` 126 and 4 references, the next slot is 130 % 128 = 2.
    const auto slot = (firstReference + numReferences) % maxReferences;
    auto* row = referencePointers.data() + (std::size_t) slot * channels.size();

    for (int i = 0; i < numChannels; ++i)
        row[i] = block.buffer->getReadPointer (i, block.startSample);

    references[(std::size_t) slot] = { numChannels, block.numSamples };
    ++numReferences;
    referredSamples += block.numSamples;

    // A reference whose samples the newer ones overwrite all of is counted and forgotten.
    const auto capacity = static_cast<std::int64_t> (getCapacity());

    // With capacity 1000 and blocks of 400, the fourth makes 1600; without the oldest 1200 remain,
    // so it is dropped. The newest reference always stays, even when longer than the capacity.
    while (numReferences > 1 && referredSamples - oldestReference().numSamples >= capacity)
    {
        const auto& oldest = oldestReference();

        for (int i = 0; i < oldest.numChannels; ++i)
            channels[static_cast<std::size_t> (i)].advance (static_cast<std::uint32_t> (oldest.numSamples));

        referredSamples -= oldest.numSamples;
        firstReference = (firstReference + 1) % maxReferences;
        --numReferences;
    }
}

void ContiniousAudioSampleCache::settleOldest (int skipped)
{
    const auto& oldest = oldestReference();
    const auto* const* pointers = pointersOf (firstReference);

    for (int i = 0; i < oldest.numChannels; ++i)
    {
        auto& ring = channels[static_cast<std::size_t> (i)];
        // The skipped samples still count, so that the rest lands at the index it would have had
        // in a full copy.
        ring.advance (static_cast<std::uint32_t> (skipped));
        ring.write (pointers[i] + skipped, oldest.numSamples - skipped);
    }

    referredSamples -= oldest.numSamples;
    firstReference = (firstReference + 1) % maxReferences;
    --numReferences;
}

void ContiniousAudioSampleCache::settle()
{
    // Of the oldest reference only what the others leave of the newest samples is copied.
    const auto capacity = static_cast<std::int64_t> (getCapacity());
    // Three references of 400 with capacity 1000 give 200: the oldest contributes its last 200
    // samples, the others all of theirs.
    auto skipped = static_cast<int> (std::max<std::int64_t> (0, referredSamples - capacity));

    while (numReferences > 0)
    {
        settleOldest (std::min (skipped, oldestReference().numSamples));
        skipped = 0;
    }

    dropReferences();
}

void ContiniousAudioSampleCache::dropReferences() noexcept
{
    firstReference = 0;
    numReferences = 0;
    referredSamples = 0;
}

juce::AudioBuffer<float> ContiniousAudioSampleCache::copyToBuffer() const
{
    jassert (numReferences == 0);
    const auto numSamples = getNumCached();
    juce::AudioBuffer<float> buffer (getNumChannels(), numSamples);

    for (int i = 0; i < getNumChannels(); ++i)
    {
        const auto& ring = channels[static_cast<std::size_t> (i)];
        // A ring of capacity 0 has a count of 0, so the modulo below never divides by zero.
        const auto count = std::min (ring.numCached, static_cast<std::uint32_t> (numSamples));
        // Not yet full: the first `numCached` entries in order; full: from `readIndex`, wrapping.
        const auto start = ring.numCached == ring.capacity ? ring.readIndex : 0u;

        for (std::uint32_t k = 0; k < count; ++k)
            buffer.setSample (i, static_cast<int> (k), ring.samples[(start + k) % ring.capacity]);
    }

    return buffer;
}
