#pragma once

#include "engine/units/ProcessingBlock.h"

#include <array>
#include <cstdint>
#include <vector>

/** The latest input samples of a measuring unit, up to a fixed number per channel, with the
    time line position that follows the newest sample. A unit re-feeds them to its meter after
    a session restore. Written by the thread that owns the unit's meter; not shared.

    Nothing but a save reads the samples, so a block whose samples stay (`samplesStay`) is only
    referred to; `settle` copies what of the referred blocks is still among the newest samples,
    which for blocks shorter than the capacity is far less than all of them. The rings are then
    exactly as if every block had been copied as it came. */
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
        /** The indices and count as `write` leaves them, without copying (for samples that later
            ones overwrite anyway). */
        void advance (std::uint32_t numSamples);
    };

    /** `numChannels` rings of `capacity` silent samples; the position is kept. */
    void resize (int numChannels, int capacity);

    /** Moves the cache to `newPosition`; a different position empties every ring, so the cache
        only ever holds audio that is contiguous on the time line. */
    void setPosition (std::int64_t newPosition);

    /** Appends the block's samples of each buffer channel that has a ring (a ring of capacity 0
        keeps nothing) and advances the position by the block's length: copies them, or, for a
        block whose samples stay, refers to them until `settle`. Never allocates. */
    void write (const ProcessingBlock& block);

    /** Copies what the referred blocks hold of the newest samples into the rings and forgets the
        blocks; call it before their samples go. */
    void settle();

    /** Whether blocks are referred to that `settle` has not copied yet. */
    bool hasReferences() const noexcept { return numReferences > 0; }

    /** One channel per ring, each with the valid samples of ring 0's count, oldest first (what
        is settled: settle first). */
    juce::AudioBuffer<float> copyToBuffer() const;

    std::int64_t getPosition() const noexcept { return position; }
    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    const std::vector<ChannelRing>& getChannels() const noexcept { return channels; }

    /** Capacity and count of ring 0 (0 without rings); all rings share them. */
    int getCapacity() const noexcept { return channels.empty() ? 0 : static_cast<int> (channels.front().capacity); }
    int getNumCached() const noexcept { return channels.empty() ? 0 : static_cast<int> (channels.front().numCached); }

private:
    /** A referred block: `numSamples` samples of its first `numChannels` channels, whose
        pointers are the reference's row of `referencePointers`. */
    struct Reference
    {
        int numChannels = 0;
        int numSamples = 0;
    };

    static constexpr int maxReferences = 128;

    void refer (const ProcessingBlock& block, int numChannels);
    const float* const* pointersOf (int slot) const noexcept { return referencePointers.data() + (std::size_t) slot * channels.size(); }
    Reference& oldestReference() noexcept { return references[(std::size_t) firstReference]; }
    /** Copies the oldest reference, all of it but its first `skipped` samples (which newer ones
        overwrite), and forgets it. */
    void settleOldest (int skipped);
    void dropReferences() noexcept;

    std::int64_t position = 0;
    std::vector<ChannelRing> channels;
    std::array<Reference, maxReferences> references {};
    std::vector<const float*> referencePointers; // maxReferences rows of one pointer per ring
    int firstReference = 0;
    int numReferences = 0;
    std::int64_t referredSamples = 0; // of every reference together
};
