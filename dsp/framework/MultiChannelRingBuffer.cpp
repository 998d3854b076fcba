/*
 * Queues samples of several channels in circular storage, with one read and one write index shared
 * by all channels. The storage has one slot more than the requested length, and that slot stays
 * unused, so equal indices mean empty and a full buffer cannot be mistaken for it. init must come
 * first; writing then advances one index and reading the other, each wrapping at the storage end.
 * Samples that were read stay in place until a later write or reset covers them, which lets
 * readInPlace hand out pointers instead of copies.
 */
#include "dsp/framework/MultiChannelRingBuffer.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tulmar
{

namespace
{
const char* const initialLatencyText = "initialLatency must be equal or greater than 0 and less than bufferLength";
} // namespace

void MultiChannelRingBuffer::init (int bufferLength, int numChannels, int initialLatency)
{
    if (numChannels <= 0)
        throw std::runtime_error ("numChannels must be greater than 0");
    if (bufferLength <= 0)
        throw std::runtime_error ("bufferLength must be greater than 0");
    // The storage needs bufferLength + 1 slots, which would overflow int here.
    if (bufferLength == INT_MAX)
        throw std::runtime_error ("bufferLength is too large");
    // Checked here too, so a refused latency leaves the old buffer intact instead of new storage
    // with stale indices.
    if (initialLatency < 0 || initialLatency > bufferLength)
        throw std::runtime_error (initialLatencyText);

    // Built aside and moved in afterwards, so a failed allocation leaves the old samples and
    // indices untouched.
    MultiChannel<Vector<float>> newStorage (MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels)),
                                            Specification<Vector<float>> (bufferLength + 1));
    storage = std::move (newStorage);
    length = bufferLength + 1;
    readIndex = 0;
    writeIndex = 0;
    reset (initialLatency);
}

void MultiChannelRingBuffer::reset (int initialLatency)
{
    if (length <= 0)
        throw std::runtime_error ("instance is not initialized");
    if (initialLatency < 0 || initialLatency >= length)
        throw std::runtime_error (initialLatencyText);

    // Only the latency samples are zeroed; older samples beyond them cannot be read before a write
    // replaces them. With length 5, a latency of 4 puts writeIndex at 4 and the buffer starts
    // full.
    readIndex = 0;
    writeIndex = initialLatency;
    for (int c = 0; c < storage.getNumChannels(); ++c)
        std::fill_n (storage[c].data, initialLatency, 0.0f);
}

void MultiChannelRingBuffer::clear()
{
    storage = MultiChannel<Vector<float>>();
    length = 0;
    readIndex = 0;
    writeIndex = 0;
}

int MultiChannelRingBuffer::getNumAvailable() const noexcept
{
    if (length <= 0)
        return 0;
    // The difference is negative once the writer has wrapped and the reader has not: with length
    // 5, readIndex 3 and writeIndex 1 it is -2, giving 3 samples in slots 3, 4 and 0.
    const int difference = writeIndex - readIndex;
    return difference < 0 ? difference + length : difference;
}

void MultiChannelRingBuffer::write (const MultiChannel<Vector<float>>& block)
{
    const int n = block.getNumSamples();
    if (block.getNumChannels() != storage.getNumChannels())
        throw std::runtime_error ("Block has incorrect number of channels.");
    if (getCapacity() - getNumAvailable() < n)
        throw std::runtime_error ("Block is too big to copy it to the buffer.");
    // Also keeps an empty block from reaching the modulo below in an uninitialised buffer, where
    // length is 0.
    if (n < 1)
        return;

    // Splits the block at the storage end: with length 5, writeIndex 3 and 4 samples, 2 go to
    // slots 3 and 4, 2 to slots 0 and 1, and writeIndex becomes 2. Without a wrap the second copy
    // has count 0.
    const int firstRun = std::min (n, length - writeIndex);
    for (int c = 0; c < storage.getNumChannels(); ++c)
    {
        const float* source = block[c].data;
        float* destination = storage[c].data;
        std::copy_n (source, firstRun, destination + writeIndex);
        std::copy_n (source + firstRun, n - firstRun, destination);
    }
    writeIndex = (writeIndex + n) % length;
}

void MultiChannelRingBuffer::read (MultiChannel<Vector<float>>& block)
{
    const int n = block.getNumSamples();
    if (block.getNumChannels() != storage.getNumChannels())
        throw std::runtime_error ("Block has incorrect number of channels.");
    if (getNumAvailable() < n)
        throw std::runtime_error ("Not enough samples to fill the block.");
    if (n < 1)
        return;

    const int firstRun = std::min (n, length - readIndex);
    for (int c = 0; c < storage.getNumChannels(); ++c)
    {
        const float* source = storage[c].data;
        float* destination = block[c].data;
        std::copy_n (source + readIndex, firstRun, destination);
        std::copy_n (source, n - firstRun, destination + firstRun);
    }
    readIndex = (readIndex + n) % length;
}

bool MultiChannelRingBuffer::readInPlace (int numSamples, const MultiChannelLayout& layout, MultiChannel<Vector<float>>& view)
{
    // A run may end exactly at the storage end, after which readIndex wraps to 0. The layout must
    // match because referTo takes one pointer per layout channel.
    if (numSamples < 1 || getNumAvailable() < numSamples || readIndex + numSamples > length
        || (int) layout.getNumChannels() != storage.getNumChannels())
        return false;

    viewChannels.resize ((std::size_t) storage.getNumChannels());
    for (int c = 0; c < storage.getNumChannels(); ++c)
        viewChannels[(std::size_t) c] = storage[c].data + readIndex;
    // The samples still belong to storage, hence false for ownsSamples. readIndex moves only
    // afterwards, so nothing is consumed if referTo throws.
    view.referTo (layout, numSamples, viewChannels.data(), false);
    readIndex = (readIndex + numSamples) % length;
    return true;
}

int MultiChannelRingBuffer::bufferLengthForWholeReads (int readSize, int capacity) noexcept
{
    if (readSize < 1 || capacity < 1)
        return capacity;

    // Rounds capacity + 1 slots up to whole reads, in long long so the sum cannot overflow. For
    // readSize 4 and capacity 10 that is 3 reads or 12 slots, so 11 is returned and init adds the
    // spare slot again; reads then start at 0, 4 and 8.
    const long long reads = ((long long) capacity + 1 + readSize - 1) / readSize;
    const long long storageLength = reads * readSize;
    // The comparison is strict because init refuses a bufferLength of INT_MAX.
    return storageLength - 1 < INT_MAX ? (int) (storageLength - 1) : capacity;
}

} // namespace tulmar
