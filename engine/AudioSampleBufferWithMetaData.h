#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace Audio
{

/** One block of audio with the host's position at its start: a record of the block hand-off ring.

    `buffer` points at the record's own `storage`, except in a record built over a host buffer.
    `storage` is sized once with `allocate`; `copyFrom` then never allocates: it takes at most the
    allocated channels and samples and says how many samples it took. */
template <typename MetaData>
struct AudioSampleBufferWithMetaData
{
    juce::AudioBuffer<float>* buffer = &storage;
    int startSample = 0;
    int numSamples = 0;
    MetaData metaData {};
    juce::AudioBuffer<float> storage;

    AudioSampleBufferWithMetaData() = default;

    /** A record over someone else's samples (the host's buffer). */
    AudioSampleBufferWithMetaData (juce::AudioBuffer<float>& samples, int numSamplesToUse, const MetaData& meta)
        : buffer (&samples), numSamples (numSamplesToUse), metaData (meta)
    {
    }

    AudioSampleBufferWithMetaData (AudioSampleBufferWithMetaData&& other) noexcept
        : buffer (other.buffer == &other.storage ? &storage : other.buffer),
          startSample (other.startSample),
          numSamples (other.numSamples),
          metaData (other.metaData),
          storage (std::move (other.storage)),
          capacityChannels (other.capacityChannels),
          capacitySamples (other.capacitySamples)
    {
    }

    AudioSampleBufferWithMetaData& operator= (AudioSampleBufferWithMetaData&&) = delete;
    AudioSampleBufferWithMetaData (const AudioSampleBufferWithMetaData&) = delete;
    AudioSampleBufferWithMetaData& operator= (const AudioSampleBufferWithMetaData&) = delete;

    /** Gives the record storage for up to `channels` x `samples` (allocates; not for the audio thread). */
    void allocate (int channels, int samples)
    {
        capacityChannels = std::max (0, channels);
        capacitySamples = std::max (0, samples);
        storage.setSize (capacityChannels, capacitySamples, false, true, false);
        buffer = &storage;
        startSample = 0;
        numSamples = 0;
    }

    int getCapacityChannels() const noexcept { return capacityChannels; }
    int getCapacitySamples() const noexcept { return capacitySamples; }

    /** Copies up to the storage's capacity of `source`'s samples from `offset` (relative to its
        start) into this record's own storage, with `source`'s position. A cleared source only
        clears the target. Returns the number of samples taken. Never allocates. */
    int copyFrom (const AudioSampleBufferWithMetaData& source, int offset, int count) noexcept
    {
        const auto& from = *source.buffer;
        const int n = std::clamp (std::min (count, source.numSamples - offset), 0, capacitySamples);
        const int channels = std::min (from.getNumChannels(), capacityChannels);

        buffer = &storage;
        startSample = 0;
        numSamples = n;
        metaData = source.metaData;

        // Within the allocated size this only moves channel pointers; it never reallocates.
        storage.setSize (channels, n, false, false, true);
        if (from.hasBeenCleared())
        {
            storage.clear();
        }
        else
        {
            for (int ch = 0; ch < channels; ++ch)
                storage.copyFrom (ch, 0, from, ch, source.startSample + offset, n);
        }
        return n;
    }

private:
    int capacityChannels = 0;
    int capacitySamples = 0;
};

} // namespace Audio
