/*
 * Exercises a sample queue for several channels, an averaging mixdown to one channel, and the
 * conversion between sample times and block indices. The queue tests write numbered blocks and
 * read them back, by copying or through a view in place, so a lost, repeated or swapped sample
 * shows up as a wrong number. Refused calls are checked by their exact text and by the state they
 * leave behind. The queue keeps its fill level from call to call, so the steps within a test
 * depend on their order.
 */
#include "dsp/framework/BlockTimeGrid.h"
#include "dsp/framework/DownmixToMono.h"
#include "dsp/framework/MultiChannelRingBuffer.h"
#include "dsp/framework/SurroundChannelLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tulmar;

using Buffer = MultiChannel<Vector<float>>;

namespace
{
// Sample i of channel c is first + i + 100 * c, so a value tells where it came from: in numbered
// (2, 3, 3.0f) the last sample of the second channel is 3 + 2 + 100 = 105. Channels stay apart as
// long as the sample numbers remain below 100.
Buffer numbered (int numChannels, int numSamples, float first)
{
    Buffer block (MultiChannelLayout::getGenericLayout ((unsigned int) numChannels), numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block[c][i] = first + (float) i + 100.0f * (float) c;
    return block;
}

// Turns an exception into its text, so one comparison checks both that the call throws and why. A
// call that returns normally gives "no error"; something not derived from std::exception passes
// through and fails the test.
template <typename Function>
std::string errorOf (Function&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST (MultiChannelRingBuffer, CapacityAndLatency)
{
    MultiChannelRingBuffer ring;
    // The full length is usable: four samples fit into a length of 4, and the fifth is refused
    // without changing the count.
    ring.init (4, 2, 0);
    EXPECT_EQ (ring.getCapacity(), 4);
    ring.write (numbered (2, 4, 0.0f));
    EXPECT_EQ (errorOf ([&] { ring.write (numbered (2, 1, 0.0f)); }), "Block is too big to copy it to the buffer.");
    EXPECT_EQ (ring.getNumAvailable(), 4);

    MultiChannelRingBuffer latent;
    latent.init (4, 1, 4);
    EXPECT_EQ (latent.getNumAvailable(), 4);
    // Filled with 9 and up, so the zero read afterwards must come from the initial latency and not
    // from the target block.
    Buffer zeros = numbered (1, 4, 9.0f);
    latent.read (zeros);
    EXPECT_EQ (zeros[0][3], 0.0f);

    EXPECT_EQ (errorOf ([&] { latent.init (4, 1, 5); }), "initialLatency must be equal or greater than 0 and less than bufferLength");
    EXPECT_EQ (errorOf ([&] { latent.init (4, 0, 0); }), "numChannels must be greater than 0");
    // With both arguments at zero the channel count is reported, so it is checked before the
    // length.
    EXPECT_EQ (errorOf ([&] { latent.init (0, 0, 0); }), "numChannels must be greater than 0");
    EXPECT_EQ (errorOf ([&] { latent.init (0, 1, 0); }), "bufferLength must be greater than 0");

    // A refused init leaves the buffer as it was.
    latent.write (numbered (1, 2, 1.0f));
    EXPECT_EQ (errorOf ([&] { latent.init (2, 1, 3); }), "initialLatency must be equal or greater than 0 and less than bufferLength");
    EXPECT_EQ (latent.getNumAvailable(), 2);
    EXPECT_EQ (latent.getCapacity(), 4);
}

TEST (MultiChannelRingBuffer, WrapsAroundInOrder)
{
    MultiChannelRingBuffer ring;
    ring.init (5, 2, 0);
    // Three samples go in and two come out, which leaves sample 2 waiting. The next write adds 3,
    // 4 and 5, so the read of four must join the rest of the first write to the second one without
    // a gap.
    ring.write (numbered (2, 3, 0.0f));
    Buffer two (MultiChannelLayout::getGenericLayout (2), 2);
    ring.read (two);
    EXPECT_EQ (two[1][1], 101.0f);
    ring.write (numbered (2, 3, 3.0f)); // wraps at the end of the storage
    Buffer four (MultiChannelLayout::getGenericLayout (2), 4);
    ring.read (four);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (four[0][i], 2.0f + (float) i);
        EXPECT_EQ (four[1][i], 102.0f + (float) i);
    }
    EXPECT_EQ (ring.getNumAvailable(), 0);

    // Reading into a section view of a larger buffer.
    ring.write (numbered (2, 2, 7.0f));
    Buffer target (MultiChannelLayout::getGenericLayout (2), 4);
    // The section starts at sample 1 and is two long. Sample 0 keeps its initial zero, and the
    // last sample read lands at index 2 as 7 + 1 + 100 = 108.
    ring.read (target.getSection (1, 2));
    EXPECT_EQ (target[0][0], 0.0f);
    EXPECT_EQ (target[0][1], 7.0f);
    EXPECT_EQ (target[1][2], 108.0f);
}

TEST (MultiChannelRingBuffer, FailuresChangeNothing)
{
    MultiChannelRingBuffer ring;
    EXPECT_EQ (errorOf ([&] { ring.reset (0); }), "instance is not initialized");
    EXPECT_EQ (ring.getNumAvailable(), 0);

    ring.init (8, 2, 0);
    ring.write (numbered (2, 3, 0.0f));
    Buffer tooMany (MultiChannelLayout::getGenericLayout (2), 4);
    EXPECT_EQ (errorOf ([&] { ring.read (tooMany); }), "Not enough samples to fill the block.");
    Buffer mono (MultiChannelLayout::getGenericLayout (1), 1);
    EXPECT_EQ (errorOf ([&] { ring.read (mono); }), "Block has incorrect number of channels.");
    EXPECT_EQ (errorOf ([&] { ring.write (mono); }), "Block has incorrect number of channels.");

    Buffer three (MultiChannelLayout::getGenericLayout (2), 3);
    // The refused calls above must not have moved the read position, so this read still starts at
    // sample 0.
    ring.read (three);
    EXPECT_EQ (three[0][0], 0.0f);
    EXPECT_EQ (three[0][2], 2.0f);

    ring.clear();
    EXPECT_EQ (ring.getCapacity(), 0);
    EXPECT_EQ (errorOf ([&] { ring.reset (0); }), "instance is not initialized");
}

TEST (MultiChannelRingBuffer, ReadsInPlaceWhereTheSamplesLieInOnePiece)
{
    // A buffer of 10: reads of 4 lie in one piece until one would wrap; that one is refused,
    // changes nothing and is read by copying. The view shows what read would have given, with the
    // caller's layout, and the samples may be changed there.
    MultiChannelRingBuffer ring;
    ring.init (10, 2, 0);
    Buffer view;
    float next = 0.0f;
    const auto& stereo = SurroundChannelLayout::Stereo;

    // Each round writes four samples and takes them out by one of the two ways, so the queue is
    // empty again before the next round and next is the first value expected.
    for (int round = 0; round < 6; ++round)
    {
        ring.write (numbered (2, 4, next));
        const int before = ring.getNumAvailable();
        if (ring.readInPlace (4, stereo, view))
        {
            // Compared by address: the view carries the very layout object that was passed in, not
            // an equal one.
            EXPECT_EQ (&view.getChannelLayout(), &stereo);
            EXPECT_EQ (view.getNumSamples(), 4);
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ (view[0][i], next + (float) i) << round;
                EXPECT_EQ (view[1][i], next + 100.0f + (float) i) << round;
            }
            view[0][0] = -1.0f; // taken out: changing it disturbs nothing
            EXPECT_EQ (ring.getNumAvailable(), before - 4);
        }
        else
        {
            EXPECT_EQ (ring.getNumAvailable(), before) << "a refusal changes nothing";
            Buffer copy (MultiChannelLayout::getGenericLayout (2), 4);
            ring.read (copy);
            EXPECT_EQ (copy[0][3], next + 3.0f) << round;
        }
        next += 4.0f;
    }

    // Requests that can't be met return false here, whereas read throws for too few samples or a
    // wrong channel count. Callers have to test the result before they use the view.
    EXPECT_FALSE (ring.readInPlace (1, stereo, view)) << "nothing left";
    ring.write (numbered (2, 2, 50.0f));
    EXPECT_FALSE (ring.readInPlace (3, stereo, view)) << "not that many";
    EXPECT_FALSE (ring.readInPlace (2, SurroundChannelLayout::Mono, view)) << "another channel count";
    EXPECT_FALSE (ring.readInPlace (0, stereo, view));

    // With a length for whole reads, reads of that size never wrap.
    MultiChannelRingBuffer whole;
    // The result is the smallest length at or above the capacity that is one less than a multiple
    // of the read size: for reads of 4 and a capacity of 10 that is 12 - 1 = 11.
    const int length = MultiChannelRingBuffer::bufferLengthForWholeReads (4, 10);
    EXPECT_EQ (length, 11);
    whole.init (length, 1, 0);
    for (int round = 0; round < 20; ++round)
    {
        whole.write (numbered (1, round % 2 == 0 ? 3 : 5, 0.0f));
        while (whole.hasAtLeast (4))
            ASSERT_TRUE (whole.readInPlace (4, MultiChannelLayout::getGenericLayout (1), view)) << round;
    }

    struct Case
    {
        int readSize, capacity, expected;
    };
    // A capacity of 9599 already fits reads of 4800, since 9600 is a multiple, but 9600 has to
    // grow to 14400 - 1. A read size or capacity of 0 leaves the capacity alone, and so does the
    // last row, where rounding up would reach 2^31 and no longer fit an int.
    for (const auto& c : { Case { 4800, 6847, 9599 }, Case { 4800, 9599, 9599 }, Case { 4800, 9600, 14399 }, Case { 1, 7, 7 },
                           Case { 0, 7, 7 }, Case { 4, 0, 0 }, Case { INT_MAX / 2 + 1, INT_MAX - 2, INT_MAX - 2 } })
        EXPECT_EQ (MultiChannelRingBuffer::bufferLengthForWholeReads (c.readSize, c.capacity), c.expected) << c.readSize << ", " << c.capacity;
}

TEST (DownmixToMono, AveragesChannels)
{
    Buffer stereo (SurroundChannelLayout::Stereo, 4);
    stereo[0][0] = 1.0f;
    Vector<float> mono (4);
    downmixToMono (stereo, mono);
    EXPECT_EQ (mono[0], 0.5f);
    EXPECT_EQ (mono[1], 0.0f);

    Buffer three = numbered (3, 4, 1.0f);
    downmixToMono (three, mono);
    // The expected value multiplies by the reciprocal instead of dividing by 3, because the two
    // can round differently and the comparison is exact.
    EXPECT_EQ (mono[2], (3.0f + 103.0f + 203.0f) * (1.0f / 3.0f));

    Buffer none;
    Vector<float> untouched (0);
    downmixToMono (none, untouched);

    Vector<float> wrongLength (3);
    EXPECT_EQ (errorOf ([&] { downmixToMono (stereo, wrongLength); }), "Number of samples in of input and output must match.");
}

TEST (BlockTimeGrid, IndicesTimesAndRemainders)
{
    const BlockTimeGrid grid (48000.0f, 4800.0, 1000.0);
    struct Case
    {
        double time;
        int index;
        double remainder;
    };
    // Blocks are 4800 samples long and the grid starts at 1000. Indices round down, also before
    // the start: 999 lies one sample early, which gives block -1 with a remainder of 4799 and not
    // block 0 with -1.
    for (const auto& c : { Case { 1000.0, 0, 0.0 }, Case { 5799.0, 0, 4799.0 }, Case { 5800.0, 1, 0.0 }, Case { 999.0, -1, 4799.0 } })
    {
        double remainder = -1.0;
        EXPECT_EQ (grid.getBlockIndexAndRemainder (c.time, remainder), c.index) << c.time;
        EXPECT_EQ (remainder, c.remainder) << c.time;
        EXPECT_EQ (grid.getBlockIndex (c.time), c.index);
    }
    EXPECT_EQ (grid.getTimeInSamples (2), 10600.0);
    EXPECT_EQ (grid.getTimeInSeconds (2), 10600.0 / 48000.0);

    // Besides indices too large for an int, NaN has to be refused. It fails every ordered
    // comparison, so a check that only looks for values beyond the limits would let it through to
    // the conversion.
    for (double bad : { 4800.0 * (double) INT_MAX * 2.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity() })
        EXPECT_EQ (errorOf ([&] { grid.getBlockIndex (bad); }), "timeInSamples causes block index overflow") << bad;

    BlockTimeGrid unprepared;
    EXPECT_THROW (unprepared.getBlockIndex (5.0), std::invalid_argument);
}
