/*
 * Checks the rules that describe which sizes and channel layouts a buffer may have. Ranges of
 * element counts are tested first, then the specifications for single vectors and multichannel
 * buffers that build on them. A check or compatibility test returns a result with messages, while
 * asking for something that the specification doesn't determine throws. Ranges can be narrowed by
 * intersecting them, and a refused intersection must leave the range as it was.
 */
#include "dsp/framework/MultiChannel.h"
#include "dsp/framework/NumElementsSpecification.h"
#include "dsp/framework/Specification.h"
#include "dsp/framework/SurroundChannelLayout.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tulmar;

namespace
{
// Either bound may be left unset, which means no limit on that side.
NumElementsSpecification range (optional<int> low, optional<int> high) { return NumElementsSpecification (low, high); }
const optional<int> unset;
} // namespace

TEST (NumElementsSpecification, Check)
{
    const NumElementsSpecification unbounded;
    EXPECT_TRUE (unbounded.check (INT_MIN).isOk());
    EXPECT_TRUE (unbounded.check (INT_MAX).isOk());

    const NumElementsSpecification fixed (512);
    EXPECT_TRUE (fixed.check (512).isOk());
    EXPECT_FALSE (fixed.check (511).isOk());
    EXPECT_TRUE (fixed.isFixed());
    EXPECT_EQ (fixed.getFixedValue(), 512);

    // An unset lower bound is printed as INT_MIN, so an open range looks like a closed one in the
    // message.
    EXPECT_EQ (range (unset, 64).check (100).getMessage(), "actual size: 100; specified size: [-2147483648, 64]");
    EXPECT_THROW (range (0, unset).getFixedValue(), AlgorithmExceptions::InvalidState);
}

TEST (NumElementsSpecification, CompatibilityAndIntersection)
{
    EXPECT_EQ (range (0, 10).isCompatible (range (11, 20)).getMessage(), "size: [0, 10]; other size: [11, 20]");

    auto a = range (0, 10);
    // The ranges share just the value 10, so the intersection is [10, 10] and counts as fixed.
    a.intersect (range (10, 20));
    EXPECT_TRUE (a.isFixed());
    EXPECT_EQ (a.getFixedValue(), 10);

    NumElementsSpecification unbounded;
    EXPECT_TRUE (unbounded.isCompatible (range (5, 5)).isOk());
    unbounded.intersect (range (32, 64));
    EXPECT_EQ (unbounded.describeRange(), "[32, 64]");

    auto lowOnly = range (0, unset);
    // Where one side has no bound, the other side's bound is taken over.
    lowOnly.intersect (range (unset, 64));
    EXPECT_EQ (lowOnly.describeRange(), "[0, 64]");

    // An empty range is still compatible with an identical copy of itself.
    const auto empty = range (10, 5);
    EXPECT_TRUE (empty.isCompatible (range (10, 5)).isOk());

    auto unchanged = range (0, 10);
    try
    {
        unchanged.intersect (range (11, 20));
        FAIL();
    }
    catch (const AlgorithmExceptions::InvalidArgument& e)
    {
        // The text is searched and not compared whole, because the exception may put the type of
        // its source in front.
        EXPECT_NE (std::string (e.what()).find ("these specifications are not compatible: size: [0, 10]; other size: [11, 20]"), std::string::npos);
    }
    EXPECT_EQ (unchanged.describeRange(), "[0, 10]");
}

TEST (VectorSpecification, CreateInstance)
{
    Specification<Vector<float>> none (0);
    // A size of 0 gives an instance without storage, but the instance itself still has to be
    // released.
    auto* empty = none.createInstance();
    EXPECT_EQ (empty->numElements, 0);
    EXPECT_EQ (empty->data, nullptr);
    EXPECT_FALSE (empty->ownsData);
    Specification<Vector<float>>::releaseInstance (empty);

    Specification<Vector<float>> fixed (512);
    auto* full = fixed.createInstance();
    ASSERT_EQ (full->numElements, 512);
    EXPECT_TRUE (full->ownsData);
    for (float sample : *full)
        EXPECT_EQ (sample, 0.0f);
    Specification<Vector<float>>::releaseInstance (full);

    // With a minimum of 16 and no maximum there is no size to choose, so creation is refused
    // rather than falling back to the minimum.
    Specification<Vector<float>> minimumOnly (range (16, unset));
    try
    {
        minimumOnly.createInstance();
        FAIL();
    }
    catch (const AlgorithmExceptions::InvalidState& e)
    {
        EXPECT_STREQ (e.what(), "Instance is in an invalid state: cannot create an instance with an unbounded number of elements");
    }
}

TEST (MultiChannelSpecification, LayoutOrChannelCount)
{
    using BufferSpecification = Specification<MultiChannel<Vector<float>>>;
    // A generic layout fixes just the channel count and isn't stored as a required layout.
    // getChannelLayout then finds the generic layout again from the count.
    const BufferSpecification generic (Specification<Vector<float>> (64), MultiChannelLayout::getGenericLayout (2));
    const BufferSpecification stereo (Specification<Vector<float>> (64), SurroundChannelLayout::Stereo);
    EXPECT_TRUE (generic.numChannels.isFixed());
    EXPECT_FALSE (generic.channelLayout.hasValue());
    EXPECT_EQ (&generic.getChannelLayout(), &MultiChannelLayout::getGenericLayout (2));
    EXPECT_EQ (&stereo.getChannelLayout(), &SurroundChannelLayout::Stereo);
    EXPECT_THROW (BufferSpecification().getChannelLayout(), AlgorithmExceptions::InvalidState);

    const MultiChannel<Vector<float>> stereoBuffer (SurroundChannelLayout::Stereo, 64);
    // The copy has the same content at another address. The stereo specification compares layouts
    // by identity and refuses it, which is why the message names Stereo on both sides; the generic
    // one accepts it because two channels suffice.
    const SurroundChannelLayout stereoCopy (SurroundChannelLayout::Stereo);
    const MultiChannel<Vector<float>> copyBuffer (stereoCopy, 64);

    EXPECT_TRUE (generic.check (stereoBuffer).isOk());
    EXPECT_TRUE (generic.check (copyBuffer).isOk());
    EXPECT_TRUE (stereo.check (stereoBuffer).isOk());
    EXPECT_EQ (stereo.check (copyBuffer).getMessage(), "actual channel layout: Stereo; specified channel layout: Stereo");
    EXPECT_TRUE (BufferSpecification().check (copyBuffer).isOk());

    // Wrong count: one count message, no layout message, and the length checks still run.
    const MultiChannel<Vector<float>> threeChannels (MultiChannelLayout::getGenericLayout (3), 32);
    const auto r = generic.check (threeChannels);
    // One message for the count plus one length message for each of the three channels, since 32
    // samples don't meet the specified 64.
    EXPECT_EQ (r.getNumMessages(), 4u);
    EXPECT_EQ (r.getMessages()[0], "actual number of channels: 3; specified number of channels: [2, 2]");
    EXPECT_EQ (r.getMessages()[1], "actual size: 32; specified size: [64, 64]");

    // A scalar-per-channel buffer only has its channel count checked.
    Specification<MultiChannel<float>> peaks (Specification<float>(), MultiChannelLayout::getGenericLayout (2));
    MultiChannel<float> values;
    values.setChannelLayout (MultiChannelLayout::getGenericLayout (2), 0.0f);
    EXPECT_TRUE (peaks.check (values).isOk());
    values.setChannelLayout (SurroundChannelLayout::Mono, 0.0f);
    EXPECT_FALSE (peaks.check (values).isOk());
}
