#pragma once

#include "engine/units/ProcessingBlock.h"

#include <cstdint>
#include <vector>

/** The latest input samples of a measuring unit, up to a fixed number per channel, with the
    time line position that follows the newest sample. A unit re-feeds them to its meter after
    a session restore. Written by the thread that owns the unit's meter; not shared. */
class ContiniousAudioSampleCache
{
public:
    /** One ring of samples per channel. */
    struct ChannelRing
    {
        std::uint32_t readIndex = 0;  ///< oldest sample once the ring has been filled; 0 before
        std::uint32_t writeIndex = 0; ///< where the next sample goes
        std::uint32_t numCached = 0;  ///< valid samples, at most `capacity`
        std::uint32_t capacity = 0;
        std::vector<float> samples;   ///< `capacity` long

        void clear();
        void write (const float* source, int numSamples);
    };

    /** `numChannels` rings of `capacity` silent samples; the position is kept. */
    void resize (int numChannels, int capacity);

    /** Moves the cache to `newPosition`; a different position empties every ring, so the cache
        only ever holds audio that is contiguous on the time line. */
    void setPosition (std::int64_t newPosition);

    /** Appends the block's samples of each buffer channel that has a ring (a ring of capacity 0
        keeps nothing) and advances the position by the block's length. Never allocates. */
    void write (const ProcessingBlock& block);

    /** One channel per ring, each with the valid samples of ring 0's count, oldest first. */
    juce::AudioBuffer<float> copyToBuffer() const;

    std::int64_t getPosition() const noexcept { return position; }
    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    const std::vector<ChannelRing>& getChannels() const noexcept { return channels; }

    /** Capacity and count of ring 0 (0 without rings); all rings share them. */
    int getCapacity() const noexcept { return channels.empty() ? 0 : static_cast<int> (channels.front().capacity); }
    int getNumCached() const noexcept { return channels.empty() ? 0 : static_cast<int> (channels.front().numCached); }

private:
    std::int64_t position = 0;
    std::vector<ChannelRing> channels;
};
