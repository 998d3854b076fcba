#pragma once

#include "dsp/framework/AlgorithmExceptions.h"
#include "dsp/framework/MultiChannelBase.h"
#include "dsp/framework/MultiChannelLayout.h"
#include "dsp/framework/SharedMultiChannelData.h"
#include "dsp/framework/Specification.h"
#include "dsp/framework/Vector.h"

#include <vector>

namespace tulmar
{

template <typename T>
class MultiChannel;

template <>
class MultiChannel<Vector<float>>;

template <typename V, typename Reference, typename Derived>
class MultiChannelVector;

/** All data of a multi-channel sample buffer: a layout, its own channel storage, a pointer to the
    storage in use (its own or another buffer's) and a window (offset, numSamples) over every
    channel.

    States: owning (own records and samples, after resize or the layout-and-specification
    constructor), referring (own records, external samples, after referTo) and view (another
    buffer's storage, after copy construction or getSection). Views allocate nothing and must not
    outlive the storage they show. Used by one thread at a time. */
template <>
class MultiChannelVector<Vector<float>, float&, MultiChannel<Vector<float>>> : public MultiChannelBase
{
public:
    class ConstSection;

    /** Layout "empty", no channels, no samples, owning its (empty) storage. */
    MultiChannelVector() noexcept;

    /** Owning storage of layout-many channels of the specification's fixed size, zeroed. Throws
        AlgorithmExceptions::InvalidState when the specification is not fixed. The layout is not
        owned and must outlive the buffer. */
    MultiChannelVector (const MultiChannelLayout& layout, const Specification<Vector<float>>& specification);

    /** A view: the same samples through the same storage; the copy's own storage stays empty. */
    MultiChannelVector (const MultiChannelVector& other) noexcept;

    /** Takes over an owning buffer's storage; a moved view stays a view of the same storage. */
    MultiChannelVector (MultiChannelVector&& other) noexcept;

    /** Releases this buffer's own storage and becomes a view, as copy construction does. */
    MultiChannelVector& operator= (const MultiChannelVector& other) noexcept;
    MultiChannelVector& operator= (MultiChannelVector&& other) noexcept;

    ~MultiChannelVector() override;

    int getNumChannels() const override { return data->getNumChannels(); }
    bool ownsData() const override { return data == &ownData; }

    /** Makes the buffer own layout-many channels of the specification's fixed size (zeroed when
        (re)allocated; kept with their samples when they already have that size and own their
        samples). Records that point at samples the buffer does not own are never kept for writing:
        they are reallocated, or, for a size of 0, detached. Throws AlgorithmExceptions::InvalidState
        for a specification that is not fixed, before anything changes; std::bad_alloc. */
    void resize (const Specification<Vector<float>>& specification);

    /** Points the buffer at external channel buffers without copying: layout-many pointers in
        `channels`, each with `numSamples` samples. With ownsSamples they must come from the library
        allocator and are released with the buffer. A null `channels` is allowed only with 0 samples
        (otherwise throws AlgorithmExceptions::InvalidArgument, as for a negative count). Reuses the
        records when the channel count is unchanged (no allocation). */
    void referTo (const MultiChannelLayout& layout, int numSamples, float* const* channels, bool ownsSamples);

    /** Sets every visible sample of every channel to value. */
    void fill (float value);

    /** A view of samples [start, start + length) of every channel. Throws
        AlgorithmExceptions::InvalidArgument for a negative start or length or a window beyond
        the visible samples. */
    MultiChannel<Vector<float>> getSection (int start, int length);
    ConstSection getSection (int start, int length) const;

    /** The visible samples of channel c (not owning). Throws AlgorithmExceptions::InvalidArgument
        "channel index out of bounds". */
    Vector<float>::Section operator[] (int channel) const;

    const MultiChannelLayout& getChannelLayout() const noexcept { return *layout; }
    int getNumSamples() const noexcept { return numSamples; }
    int getOffset() const noexcept { return offset; }

    /** The storage in use. */
    const SharedMultiChannelData<Vector<float>>& getData() const noexcept { return *data; }

protected:
    const MultiChannelLayout* layout;
    SharedMultiChannelData<Vector<float>> ownData;
    SharedMultiChannelData<Vector<float>>* data;
    int offset = 0;
    int numSamples = 0;

private:
    void becomeViewOf (const MultiChannelVector& other) noexcept;
};

/** A multi-channel buffer of float samples: the input of every meter. */
template <>
class MultiChannel<Vector<float>> : public MultiChannelVector<Vector<float>, float&, MultiChannel<Vector<float>>>
{
public:
    using MultiChannelVector::MultiChannelVector;
    MultiChannel() noexcept = default;
    MultiChannel (const MultiChannel&) noexcept = default;
    MultiChannel (MultiChannel&&) noexcept = default;
    MultiChannel& operator= (const MultiChannel&) noexcept = default;
    MultiChannel& operator= (MultiChannel&&) noexcept = default;
    ~MultiChannel() override = default;
};

/** A read-only section of a sample buffer; converts to a constant buffer, so it can be passed as an
    algorithm's input. */
class MultiChannelVector<Vector<float>, float&, MultiChannel<Vector<float>>>::ConstSection : public MultiChannelBase
{
public:
    explicit ConstSection (const MultiChannel<Vector<float>>& sectionView) : layout (&sectionView.getChannelLayout()), view (sectionView) {}

    int getNumChannels() const override { return view.getNumChannels(); }
    bool ownsData() const override { return false; }

    const MultiChannelLayout& getChannelLayout() const noexcept { return *layout; }
    int getNumSamples() const noexcept { return view.getNumSamples(); }
    Vector<float>::Section operator[] (int channel) const { return view[channel]; }

    const MultiChannel<Vector<float>>& getView() const noexcept { return view; }
    operator const MultiChannel<Vector<float>>&() const noexcept { return view; }

private:
    const MultiChannelLayout* layout;
    MultiChannel<Vector<float>> view;
};

/** One value per channel (a true peak, a classifier decision). The owner sets the layout and sizes
    the values to the layout's channel count. */
template <typename T>
class MultiChannel : public MultiChannelBase
{
public:
    MultiChannel() = default;
    MultiChannel (const MultiChannel&) = default;
    MultiChannel (MultiChannel&&) noexcept = default;
    MultiChannel& operator= (const MultiChannel&) = default;
    MultiChannel& operator= (MultiChannel&&) noexcept = default;

    int getNumChannels() const override { return static_cast<int> (values.size()); }
    bool ownsData() const override { return true; }

    /** The value of channel c; throws AlgorithmExceptions::InvalidArgument "channel index out of bounds". */
    T& operator[] (int channel)
    {
        checkIndex (channel);
        return values[static_cast<std::size_t> (channel)];
    }

    const T& operator[] (int channel) const
    {
        checkIndex (channel);
        return values[static_cast<std::size_t> (channel)];
    }

    const MultiChannelLayout& getChannelLayout() const noexcept { return *layout; }

    /** The layout is not owned and must outlive the container. */
    void setChannelLayout (const MultiChannelLayout& newLayout) noexcept { layout = &newLayout; }

    /** Sets the layout and makes one value per channel, each `initialValue`. */
    void setChannelLayout (const MultiChannelLayout& newLayout, const T& initialValue)
    {
        layout = &newLayout;
        values.assign (static_cast<std::size_t> (newLayout.getNumChannels()), initialValue);
    }

    std::vector<T>& getValues() noexcept { return values; }
    const std::vector<T>& getValues() const noexcept { return values; }

private:
    void checkIndex (int channel) const
    {
        if (channel < 0 || channel >= getNumChannels())
            throw AlgorithmExceptions::InvalidArgument (nullptr, "channel index out of bounds");
    }

    const MultiChannelLayout* layout = &MultiChannelLayout::Default;
    std::vector<T> values;
};

} // namespace tulmar
