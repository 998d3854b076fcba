#pragma once

#include "dsp/framework/MultiChannel.h"

#include <vector>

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

    /** Removes the `numSamples` oldest samples and lets `view` refer to them where they lie in the
        storage, with `layout` (of the buffer's channel count), when they lie in one piece and there
        are that many; otherwise returns false and changes nothing (`read` them then). The view
        shows the samples, which may be changed, until the next write or reset. Never allocates
        once `view` has referred to this many channels. */
    bool readInPlace (int numSamples, const MultiChannelLayout& layout, MultiChannel<Vector<float>>& view);

    /** The smallest buffer length of at least `capacity` whose storage holds a whole number of
        reads of `readSize` samples: in a buffer reset to no latency, reads of exactly that size
        then always lie in one piece (`readInPlace`). `capacity` itself when that cannot be had. */
    static int bufferLengthForWholeReads (int readSize, int capacity) noexcept;

private:
    int length = 0;
    int readIndex = 0;
    int writeIndex = 0;
    MultiChannel<Vector<float>> storage;
    std::vector<float*> viewChannels;
};

} // namespace tulmar
