/*
 * Saves a sample cache into a value tree and rebuilds it from one. The tree holds the position,
 * the channel count, the capacity, the cached count and one Base64 text of 32-bit floats per
 * channel, oldest sample first. `restore` decodes everything into a temporary buffer and touches
 * the cache only at the end, so a rejected or incomplete tree leaves it as it was.
 */
#include "engine/units/ContiniousAudioSampleCacheRestorable.h"

#include "engine/base/ChannelLimits.h"

#include <cstring>

namespace
{
const juce::Identifier positionKey ("POSITION");
const juce::Identifier numChannelsKey ("NUMCHANNELS");
const juce::Identifier cacheSizeKey ("CACHESIZE");
const juce::Identifier numSamplesCachedKey ("NUMSAMPLESCACHED");
const juce::String channelDataPrefix ("CHANNELDATA");

// 230,400,000 samples per channel, which still fits an `int`; `restore` rejects larger capacities.
constexpr int maxCapacity = 384000 * 600;

/** The sample with its bytes in little-endian order (unchanged on little-endian machines). */
float toLittleEndian (float sample)
{
    juce::uint32 bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    std::memcpy (&sample, &bits, sizeof (bits));
    return sample;
}

juce::Identifier channelDataKey (int channel) { return juce::Identifier (channelDataPrefix + juce::String (channel)); }
} // namespace

juce::Identifier ContiniousAudioSampleCacheRestorable::getIdentifier()
{
    static const juce::Identifier identifier ("RestorableContiniousAudioSampleCache");
    return identifier;
}

int ContiniousAudioSampleCacheRestorable::save (juce::ValueTree tree)
{
    if (! tree.isValid())
        return nothingToSave;

    // Must come first: the count and the copy below see only what is in the rings, not blocks that
    // are merely referred to.
    cache.settle();
    tree.setProperty (positionKey, static_cast<juce::int64> (cache.getPosition()), nullptr);
    tree.setProperty (numChannelsKey, cache.getNumChannels(), nullptr);
    tree.setProperty (cacheSizeKey, cache.getCapacity(), nullptr);
    tree.setProperty (numSamplesCachedKey, cache.getNumCached(), nullptr);

    const auto buffer = cache.copyToBuffer();
    std::vector<float> littleEndian (static_cast<std::size_t> (buffer.getNumSamples()));

    for (int i = 0; i < buffer.getNumChannels(); ++i)
    {
        for (int k = 0; k < buffer.getNumSamples(); ++k)
        {
            littleEndian[static_cast<std::size_t> (k)] = toLittleEndian (buffer.getSample (i, k));
        }

        const juce::MemoryBlock block (littleEndian.data(), littleEndian.size() * sizeof (float));
        tree.setProperty (channelDataKey (i), block.toBase64Encoding(), nullptr);
    }

    return saved;
}

int ContiniousAudioSampleCacheRestorable::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    // Missing keys read as 0, which passes the check below; a tree with none of them leaves a
    // cache without rings at position 0.
    const int numChannels = tree.getProperty (numChannelsKey, 0);
    const int capacity = tree.getProperty (cacheSizeKey, 0);
    const auto position = static_cast<std::int64_t> (static_cast<juce::int64> (tree.getProperty (positionKey, juce::int64 (0))));
    const int numCached = tree.getProperty (numSamplesCachedKey, 0);

    // Checked before the buffer is allocated, because these values set its size. A count above the
    // capacity could not have come from a ring.
    if (numChannels < 0 || numChannels > Audio::maxNumChannels || capacity < 0 || capacity > maxCapacity
        || numCached < 0 || numCached > capacity)
        return nothingFound;

    juce::AudioBuffer<float> buffer (numChannels, numCached);
    buffer.clear();

    for (int i = 0; i < numChannels; ++i)
    {
        const auto key = channelDataKey (i);

        // A missing, undecodable or empty channel ends the restore with the cache unchanged,
        // though the result is still `restored`.
        if (! tree.hasProperty (key))
            return restored;

        juce::MemoryBlock block;

        if (! block.fromBase64Encoding (tree.getProperty (key).toString()) || block.isEmpty())
            return restored;

        // Surplus data is ignored and a shortfall stays silent: with `numCached` 4 and 12 bytes, 3
        // samples are read and the fourth remains 0.
        const auto available = std::min (static_cast<int> (block.getSize() / sizeof (float)), numCached);
        const auto* bytes = static_cast<const char*> (block.getData());

        for (int k = 0; k < available; ++k)
        {
            float stored;
            std::memcpy (&stored, bytes + static_cast<std::size_t> (k) * sizeof (float), sizeof (stored));
            buffer.setSample (i, k, toLittleEndian (stored)); // the same swap reads it back
        }
    }

    cache.resize (numChannels, capacity);
    // `write` advances the position by the count, so it starts that much earlier: for a saved
    // position of 48000 with 1000 samples, 47000 here becomes 48000 again. This has to precede
    // `write`, as a changed position empties the rings.
    cache.setPosition (position - numCached);
    cache.write ({ &buffer, 0, numCached });
    return restored;
}
