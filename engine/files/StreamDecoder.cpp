/*
 * Hands out decoded audio in blocks of the caller's size while a derived codec class delivers it
 * in chunks of its own. `read` copies from the current chunk and, once `position` has passed it,
 * has `decodeAndPlace` fetch the next through `decodeNext` and compare where it lies with where it
 * was expected. `seek` must move `position` and the chunk together, or the jump itself would count
 * as damage.
 */
#include "engine/files/StreamDecoder.h"

#include <algorithm>

namespace Audio
{

bool StreamDecoder::seek (std::uint64_t sample)
{
    sample = std::min (sample, length);
    position = chunkStart = sample;
    chunkLength = 0;
    ended = false;

    if (sample == length)
        return true;
    if (seekCodec (sample))
        return true;

    markEnd();
    return false;
}

int StreamDecoder::read (float* const* destinations, int numDestinations, int numSamples)
{
    const int channels = std::min (numDestinations, numChannels);
    int done = 0;

    while (done < numSamples && position < length)
    {
        const auto chunkEnd = chunkStart + (std::uint64_t) chunkLength;

        if (position >= chunkEnd)
        {
            if (ended || ! decodeAndPlace())
                markEnd();
            continue;
        }

        // With `position` 100 and a chunk from 150 on, this run is at most 50 silent samples; the
        // next turn of the loop copies from the chunk itself.
        const auto n = (int) std::min<std::uint64_t> ({ (position < chunkStart ? chunkStart : chunkEnd) - position,
                                                        (std::uint64_t) (numSamples - done), length - position });
        for (int c = 0; c < channels; ++c)
        {
            if (position < chunkStart) // a stretch the stream skipped: silence up to the chunk
                std::fill (destinations[c] + done, destinations[c] + done + n, 0.0f);
            else
                std::copy_n (chunk[(std::size_t) c].data() + (position - chunkStart), n, destinations[c] + done);
        }
        position += (std::uint64_t) n;
        done += n;
    }

    return done;
}

bool StreamDecoder::decodeAndPlace()
{
    // Taken first, since `decodeNext` overwrites both values. If 1000 was expected and 300 samples
    // come from 900 on, 100 count as repeated, and `read`, standing at 1000, starts 100 into the
    // chunk.
    const auto expected = chunkStart + (std::uint64_t) chunkLength;

    if (! decodeNext())
        return false;

    // Samples the stream repeats are never delivered twice (reading goes on from `position`);
    // samples it skips are read as silence. Both are counted.
    const auto misplaced = chunkStart > expected ? chunkStart - expected
                                                 : std::min<std::uint64_t> (expected - chunkStart, (std::uint64_t) chunkLength);
    if (misplaced > 0)
    {
        if (! damage.any())
            damage.firstPosition = expected;
        damage.numMisplacedSamples += misplaced;
    }
    return true;
}

void StreamDecoder::noteBadFrame() noexcept
{
    if (! damage.any())
        damage.firstPosition = chunkStart + (std::uint64_t) chunkLength;
    ++damage.numBadFrames;
}

void StreamDecoder::reserveChunk (int numSamples)
{
    chunk.resize ((std::size_t) numChannels);
    for (auto& channel : chunk)
        if ((int) channel.size() < numSamples)
            channel.resize ((std::size_t) numSamples);
}

void StreamDecoder::markEnd() noexcept
{
    ended = true;
    // In `read`, where `position` is below `length`, this makes the two equal and so ends the
    // loop; `headerLength` keeps the header's figure.
    length = std::min (length, position);
}

} // namespace Audio
