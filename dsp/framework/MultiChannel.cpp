/*
 * Implements a multi-channel sample buffer that either uses its own channel list or looks into
 * that of another buffer. Access goes through data, which points to ownData or to the other
 * buffer's list, while offset and numSamples select the visible stretch. Copies and sections share
 * samples instead of duplicating them, so the buffer that holds the storage must outlive them.
 * resize and referTo bring a buffer back to its own list.
 */
#include "dsp/framework/MultiChannel.h"

#include "dsp/framework/Allocator.h"

#include <algorithm>

namespace tulmar
{

using SampleBuffer = MultiChannelVector<Vector<float>, float&, MultiChannel<Vector<float>>>;

SampleBuffer::MultiChannelVector() noexcept : layout (&MultiChannelLayout::Default), data (&ownData)
{
}

// The layout is kept by address, so it must outlive the buffer.
SampleBuffer::MultiChannelVector (const MultiChannelLayout& bufferLayout, const Specification<Vector<float>>& specification)
    : layout (&bufferLayout), data (&ownData)
{
    resize (specification); // on failure the members release what was built
}

SampleBuffer::MultiChannelVector (const MultiChannelVector& other) noexcept : layout (&MultiChannelLayout::Default), data (&ownData)
{
    becomeViewOf (other);
}

SampleBuffer::MultiChannelVector (MultiChannelVector&& other) noexcept : layout (&MultiChannelLayout::Default), data (&ownData)
{
    *this = std::move (other);
}

SampleBuffer& SampleBuffer::operator= (const MultiChannelVector& other) noexcept
{
    if (this != &other)
    {
        // The other buffer may be a view of our own storage: keep it alive in that case.
        if (other.data != &ownData)
            ownData.releaseChannels();
        becomeViewOf (other);
    }
    return *this;
}

SampleBuffer& SampleBuffer::operator= (MultiChannelVector&& other) noexcept
{
    if (this == &other)
        return *this;

    // A source that is itself a view has no storage to hand over, so the cast selects the copy
    // assignment and this buffer becomes a view too.
    if (! other.ownsData())
        return *this = static_cast<const MultiChannelVector&> (other);

    ownData.releaseChannels();
    ownData.swap (other.ownData);
    layout = other.layout;
    // This must be our own list, which now holds the swapped-in channels; copying other.data would
    // leave a pointer into the other object.
    data = &ownData;
    offset = other.offset;
    numSamples = other.numSamples;

    other.layout = &MultiChannelLayout::Default;
    other.offset = 0;
    other.numSamples = 0;
    return *this;
}

SampleBuffer::~MultiChannelVector()
{
    // The samples go first, while the list that records them still exists. Storage reached as a
    // view is not touched.
    ownData.releaseChannels();
    ownData.deleteChannelList();
}

void SampleBuffer::becomeViewOf (const MultiChannelVector& other) noexcept
{
    layout = other.layout;
    // Taking data rather than the address of other means that a view of a view points straight at
    // the underlying list and does not depend on the view in between.
    data = other.data;
    offset = other.offset;
    numSamples = other.numSamples;
}

void SampleBuffer::resize (const Specification<Vector<float>>& specification)
{
    const int n = layout->getNumChannels();
    const int size = specification.getFixedValue(); // throws before anything changes

    // Existing blocks are reused when they fit: two owned channels of 512 stay for a request of
    // 512, but a request of 256 or a third channel allocates anew.
    bool reallocate = n != ownData.getNumChannels();
    if (! reallocate && n > 0)
    {
        for (int c = 0; c < n && ! reallocate; ++c)
        {
            auto& record = ownData.getChannel (c);
            const bool external = record.data != nullptr && ! record.ownsData;
            if (size > 0)
                reallocate = record.numElements != size || external;
            else if (external)
                record.clear(); // never keep writing into samples that belong to someone else
        }
    }

    if (reallocate)
        ownData.allocateChannels (n, specification);

    // A buffer that was a view stops being one here, and the samples it looked at stay as they
    // are.
    data = &ownData;
    offset = 0;
    numSamples = n <= 0 ? 0 : ownData.getChannel (0).numElements;
}

void SampleBuffer::referTo (const MultiChannelLayout& newLayout, int count, float* const* channels, bool ownsSamples)
{
    if (count < 0)
        throw AlgorithmExceptions::InvalidArgument (this, "numSamples must be greater or equal than 0");
    if (channels == nullptr && count > 0)
        throw AlgorithmExceptions::InvalidArgument (this, "channels must not be null when numSamples is greater than 0");

    layout = &newLayout;
    // Matches the channel list to the new layout and points data at ownData, so the loop below
    // writes our own records and not those of a viewed buffer.
    resize (Specification<Vector<float>> (0));

    if (channels != nullptr)
    {
        const int n = layout->getNumChannels();
        for (int c = 0; c < n; ++c)
        {
            auto& record = ownData.getChannel (c);
            // What the record held has to be given up before its pointer is overwritten. The
            // channels array needs one entry per layout channel, and its pointers are copied, so
            // the array itself may go afterwards.
            record.clear();
            record.data = channels[c];
            record.numElements = count;
            record.ownsData = ownsSamples;
        }
    }

    offset = 0;
    numSamples = count;
}

void SampleBuffer::fill (float value)
{
    const int n = getNumChannels();
    if (n < 1)
        return;

    // The addition also turns -0.0 into +0.0.
    const float filled = 0.0f + value; // cleared to zero, then the value added
    for (int c = 0; c < n; ++c)
    {
        auto& record = data->getChannel (c);
        // On a view this writes into the shared samples, but only within the visible stretch.
        if (record.data != nullptr && numSamples > 0)
            std::fill_n (record.data + offset, numSamples, filled);
    }
}

MultiChannel<Vector<float>> SampleBuffer::getSection (int start, int length)
{
    if (start < 0)
        throw AlgorithmExceptions::InvalidArgument (this, "start index must be greater or equal than 0");
    if (length < 0)
        throw AlgorithmExceptions::InvalidArgument (this, "length must be greater or equal than 0");
    // Summing in long long keeps a start of 1 with the largest int length from overflowing. An
    // empty section at the very end is accepted.
    if (static_cast<long long> (start) + length > numSamples)
        throw AlgorithmExceptions::InvalidArgument (this, "section is out of bounds");

    MultiChannel<Vector<float>> view;
    auto& viewData = static_cast<SampleBuffer&> (view);
    viewData.becomeViewOf (*this);
    // Offsets add up for nested sections: start 100 within a section that begins at 50 gives 150.
    viewData.offset = offset + start;
    viewData.numSamples = length;
    return view;
}

SampleBuffer::ConstSection SampleBuffer::getSection (int start, int length) const
{
    // The cast only reuses the checks above; the buffer is not modified, and the result is wrapped
    // as a ConstSection.
    return ConstSection (const_cast<SampleBuffer*> (this)->getSection (start, length));
}

Vector<float>::Section SampleBuffer::operator[] (int channel) const
{
    auto& record = data->getChannel (channel);
    // A channel without samples yields an empty section, and offset is not added to a null
    // pointer. With offset 128 and 64 samples the section covers elements 128 to 191.
    float* samples = record.data != nullptr ? record.data + offset : nullptr;
    return Vector<float>::Section (samples != nullptr ? numSamples : 0, samples);
}

} // namespace tulmar
