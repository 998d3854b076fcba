/*
 * Checks a per-channel container in its two uses: buffers of samples and one scalar per channel. A
 * buffer may hold its own samples, view those of another buffer through a section or copy, or
 * point at external channels through referTo. The tests write through one handle and read through
 * another, or compare pointers, to show who shares samples with whom and what resizing, moving and
 * destruction leave alone.
 */
#include "dsp/framework/Allocator.h"
#include "dsp/framework/MultiChannel.h"
#include "dsp/framework/SurroundChannelLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tulmar;

using Buffer = MultiChannel<Vector<float>>;

namespace
{
// Sample i of channel c becomes 1000 c + i, so a value tells where it came from: 1010 is sample 10
// of channel 1. The element taken by value is a view, so writes reach the buffer.
void fillRamp (Buffer& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto channel = buffer[c];
        for (int i = 0; i < channel.size(); ++i)
            channel[i] = (float) (c * 1000 + i);
    }
}
} // namespace

TEST (MultiChannel, DefaultAndOwningBuffers)
{
    Buffer empty;
    EXPECT_EQ (empty.getNumChannels(), 0);
    EXPECT_EQ (empty.getNumSamples(), 0);
    EXPECT_EQ (empty.getChannelLayout().getName(), "empty");
    EXPECT_TRUE (empty.ownsData());
    empty.fill (1.0f);

    Buffer stereo (SurroundChannelLayout::Stereo, 512);
    EXPECT_EQ (stereo.getNumChannels(), 2);
    EXPECT_EQ (stereo.getNumSamples(), 512);
    EXPECT_TRUE (stereo.ownsData());
    for (float s : stereo[1])
        EXPECT_EQ (s, 0.0f);

    EXPECT_THROW (Buffer (SurroundChannelLayout::Stereo, Specification<Vector<float>>()), AlgorithmExceptions::InvalidState);
    EXPECT_THROW (stereo[2], AlgorithmExceptions::InvalidArgument);
    EXPECT_THROW (stereo[-1], AlgorithmExceptions::InvalidArgument);
}

TEST (MultiChannel, Resize)
{
    Buffer buffer (SurroundChannelLayout::Stereo, 512);
    buffer[0][3] = 1.0f;

    buffer.resize (512); // same size: samples kept
    EXPECT_EQ (buffer[0][3], 1.0f);

    // A new length clears the samples, even those that would still fit.
    buffer.resize (256);
    EXPECT_EQ (buffer.getNumSamples(), 256);
    EXPECT_EQ (buffer[0][3], 0.0f);

    buffer[0][3] = 2.0f;
    buffer.resize (0); // size 0, same channel count: records and length kept
    EXPECT_EQ (buffer.getNumSamples(), 256);
    EXPECT_EQ (buffer[0][3], 2.0f);
    EXPECT_THROW (buffer.resize (Specification<Vector<float>>()), AlgorithmExceptions::InvalidState);
    EXPECT_EQ (buffer.getNumSamples(), 256);
}

TEST (MultiChannel, SectionsAreViews)
{
    Buffer buffer (SurroundChannelLayout::Stereo, 64);
    fillRamp (buffer);

    auto section = buffer.getSection (10, 20);
    EXPECT_FALSE (section.ownsData());
    EXPECT_EQ (section.getNumSamples(), 20);
    EXPECT_EQ (section[1][0], 1010.0f);
    // Start positions are relative to the section: 5 inside a section from 10 is sample 15 of the
    // buffer.
    EXPECT_EQ (section.getSection (5, 5)[0][0], 15.0f);

    // The section covers samples 10 to 29, so 9 and 30 are the nearest that must keep their ramp
    // values.
    section.fill (0.5f);
    EXPECT_EQ (buffer[0][9], 9.0f);
    EXPECT_EQ (buffer[0][10], 0.5f);
    EXPECT_EQ (buffer[1][29], 0.5f);
    EXPECT_EQ (buffer[1][30], 1030.0f);

    for (auto [start, length] : { std::pair { 50, 20 }, std::pair { -1, 2 }, std::pair { 0, -1 } })
        EXPECT_THROW (buffer.getSection (start, length), AlgorithmExceptions::InvalidArgument);

    try
    {
        buffer.getSection (50, 20);
    }
    catch (const AlgorithmExceptions::InvalidArgument& e)
    {
        EXPECT_NE (std::string (e.what()).find ("section is out of bounds"), std::string::npos);
    }

    const Buffer& constant = buffer;
    const auto constSection = constant.getSection (1, 2);
    EXPECT_FALSE (constSection.ownsData());
    EXPECT_EQ (constSection[0][0], 1.0f);
    const Buffer& asBuffer = constSection;
    EXPECT_EQ (asBuffer.getNumSamples(), 2);

    Buffer copy (buffer);
    // Copying an owning buffer yields a view and not a second set of samples, so the source must
    // outlive the copy.
    EXPECT_FALSE (copy.ownsData());
    EXPECT_EQ (copy[0].data, buffer[0].data);
}

TEST (MultiChannel, MovingAnOwningBufferTransfersItsStorage)
{
    Buffer source (SurroundChannelLayout::Stereo, 16);
    fillRamp (source);
    // Kept to show that the move hands over the same memory and copies nothing.
    const float* samples = source[1].data;

    Buffer moved (std::move (source));
    EXPECT_TRUE (moved.ownsData());
    EXPECT_EQ (moved[1].data, samples);
    EXPECT_EQ (moved.getChannelLayout(), SurroundChannelLayout::Stereo);
    EXPECT_EQ (source.getNumChannels(), 0);

    std::vector<Buffer> buffers;
    buffers.emplace_back (SurroundChannelLayout::Mono, 8);
    buffers.emplace_back (SurroundChannelLayout::Mono, 8); // reallocation moves the first
    // A copy made during reallocation would be a view of storage freed with the old element, so
    // the vector has to move its buffers.
    EXPECT_TRUE (buffers[0].ownsData());
    EXPECT_EQ (buffers[0].getNumSamples(), 8);
}

TEST (MultiChannel, ReferToExternalChannels)
{
    std::vector<float> left (32, 1.0f), right (32, 2.0f);
    float* channels[] = { left.data(), right.data() };

    {
        Buffer buffer;
        buffer.referTo (SurroundChannelLayout::Stereo, 32, channels, false);
        // True although the samples are external and will not be freed, so ownsData does not tell
        // who releases samples.
        EXPECT_TRUE (buffer.ownsData());
        EXPECT_EQ (buffer.getNumSamples(), 32);
        EXPECT_EQ (buffer[1][31], 2.0f);

        // Re-pointing reuses the records.
        std::vector<float> other (16, 3.0f);
        float* others[] = { other.data(), other.data() };
        buffer.referTo (SurroundChannelLayout::Stereo, 16, others, false);
        EXPECT_EQ (buffer[0][0], 3.0f);
        // other is destroyed before buffer, having been declared later, so the buffer is pointed
        // back at memory that lives longer.
        buffer.referTo (SurroundChannelLayout::Stereo, 32, channels, false);
    }
    EXPECT_EQ (left[0], 1.0f); // destruction leaves external samples alone
    EXPECT_EQ (right[31], 2.0f);

    Buffer buffer;
    // A missing channel list is refused when there are samples to refer to and accepted for length
    // 0.
    EXPECT_THROW (buffer.referTo (SurroundChannelLayout::Stereo, 4, nullptr, false), AlgorithmExceptions::InvalidArgument);
    buffer.referTo (SurroundChannelLayout::Stereo, 0, nullptr, false);
    EXPECT_EQ (buffer.getNumSamples(), 0);

    // Owned external samples are released with the buffer (checked by the sanitizers).
    auto* owned = static_cast<float*> (tlmfMalloc (8 * sizeof (float), 16));
    float* ownedChannels[] = { owned };
    Buffer owning;
    // With true the buffer takes over the memory, so the test must not free it as well.
    owning.referTo (SurroundChannelLayout::Mono, 8, ownedChannels, true);
}

TEST (MultiChannel, ResizeAfterReferToNeverWritesIntoExternalSamples)
{
    // A host block of the same size as the later resize: the records must not keep pointing at it.
    std::vector<float> left (64, 7.0f), right (64, 7.0f);
    float* channels[] = { left.data(), right.data() };

    Buffer buffer;
    buffer.referTo (SurroundChannelLayout::Stereo, 64, channels, false);
    buffer.resize (64);
    EXPECT_NE (buffer[0].data, left.data());
    EXPECT_EQ (buffer[0][0], 0.0f);
    buffer.fill (1.0f);
    EXPECT_EQ (left[0], 7.0f);
    EXPECT_EQ (right[63], 7.0f);

    Buffer detached;
    detached.referTo (SurroundChannelLayout::Stereo, 64, channels, false);
    // Unlike a buffer with samples of its own, which keeps its length on resize (0), one that
    // refers to external samples lets go of them and drops to 0.
    detached.resize (0);
    EXPECT_EQ (detached.getNumSamples(), 0);
    detached.fill (1.0f);
    EXPECT_EQ (left[0], 7.0f);
}

TEST (MultiChannel, ScalarPerChannel)
{
    MultiChannel<float> peaks;
    EXPECT_EQ (peaks.getNumChannels(), 0);
    EXPECT_EQ (peaks.getChannelLayout().getName(), "empty");
    peaks.setChannelLayout (SurroundChannelLayout::Stereo, -1.0f);
    EXPECT_EQ (peaks.getNumChannels(), 2);
    peaks[1] = 3.0f;
    // A copy of scalars owns its data, unlike a copied sample buffer.
    const auto copy = peaks;
    EXPECT_EQ (copy[1], 3.0f);
    EXPECT_TRUE (copy.ownsData());
    try
    {
        peaks[2] = 0.0f;
        FAIL();
    }
    catch (const AlgorithmExceptions::InvalidArgument& e)
    {
        EXPECT_STREQ (e.what(), "Invalid argument(s) given: channel index out of bounds");
    }
}
