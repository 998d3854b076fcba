#pragma once

#include "dsp/framework/MultiChannel.h"

namespace tulmar
{

/** A first-in-first-out buffer of float samples for several channels, optionally starting with a
    number of zero samples already available (an initial latency). A meter with history writes every
    host block into it and reads fixed-size hops out of it.

    The storage is allocated by init only; write and read copy at most two runs per channel and
    never allocate. Failures throw std::runtime_error with fixed texts and change nothing. Used by
    one thread at a time. */
class MultiChannelRingBuffer
{
public:
    MultiChannelRingBuffer() = default;

    /** Room for bufferLength samples per channel (generic layout of numChannels), then
        reset (initialLatency). Throws "numChannels must be greater than 0", "bufferLength must be
        greater than 0" or the initialLatency text of reset, before anything changes. */
    void init (int bufferLength, int numChannels, int initialLatency);

    /** Empties the buffer and makes the first initialLatency samples of every channel available as
        zeros. Throws "instance is not initialized" or "initialLatency must be equal or greater than
        0 and less than bufferLength" (initialLatency == bufferLength is accepted). */
    void reset (int initialLatency);

    /** Releases the storage; the buffer is uninitialised afterwards. */
    void clear();

    bool hasAtLeast (int numSamples) const noexcept { return getNumAvailable() >= numSamples; }
    int getNumAvailable() const noexcept;
    int getCapacity() const noexcept { return length > 0 ? length - 1 : 0; }
    int getNumChannels() const noexcept { return storage.getNumChannels(); }

    /** Appends every channel of the block (a section view is fine). Throws "Block has incorrect
        number of channels." or "Block is too big to copy it to the buffer.". */
    void write (const MultiChannel<Vector<float>>& block);

    /** Fills the whole block with the oldest samples and removes them. Throws "Block has incorrect
        number of channels." or "Not enough samples to fill the block.". */
    void read (MultiChannel<Vector<float>>& block);
    void read (MultiChannel<Vector<float>>&& sectionView) { read (sectionView); }

private:
    int length = 0;
    int readIndex = 0;
    int writeIndex = 0;
    MultiChannel<Vector<float>> storage;
};

} // namespace tulmar
