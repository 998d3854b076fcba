#pragma once

#include "dsp/framework/AlgorithmExceptions.h"
#include "dsp/framework/MultiChannelLayout.h"
#include "dsp/framework/NumElementsSpecification.h"
#include "dsp/framework/Optional.h"
#include "dsp/framework/Result.h"
#include "dsp/framework/Vector.h"

#include <string>
#include <type_traits>

namespace tulmar
{

template <typename T>
class MultiChannel;

/** The specification of a scalar (float, a classifier decision, NoInputOrOutput_t): holds nothing,
    accepts every value and is compatible with every other. */
template <typename T>
class Specification
{
public:
    Result check (const T&) const { return Result (true); }
    Result isCompatible (const Specification&) const { return Result (true); }
    void intersect (const Specification&) {}
};

/** The specification of one sample vector: the allowed number of samples. */
template <>
class Specification<Vector<float>>
{
public:
    /** Unbounded. */
    Specification() = default;

    /** Fixed at n samples. */
    Specification (int n) : numElements (n) {}

    Specification (const NumElementsSpecification& numElementsSpecification) : numElements (numElementsSpecification) {}

    void setFixed (int n) { numElements.setFixed (n); }
    bool isFixed() const noexcept { return numElements.isFixed(); }
    int getFixedValue() const { return numElements.getFixedValue(); }

    Result check (const Vector<float>& vector) const { return numElements.check (vector.numElements); }
    Result isCompatible (const Specification& other) const { return numElements.isCompatible (other.numElements); }
    void intersect (const Specification& other) { numElements.intersect (other.numElements); }

    NumElementsSpecification& getNumElementsSpecification() noexcept { return numElements; }
    const NumElementsSpecification& getNumElementsSpecification() const noexcept { return numElements; }

    /** A new zeroed, owning vector of the maximum size (no samples for a maximum of 0), allocated
        through the library allocator and owned by the caller, who gives it back with
        releaseInstance. Throws AlgorithmExceptions::InvalidState "cannot create an instance with an
        unbounded number of elements" without a maximum, std::bad_alloc without memory. */
    Vector<float>* createInstance() const;

    /** Releases a vector made by createInstance (its owned samples, then the record); null is allowed. */
    static void releaseInstance (Vector<float>* instance) noexcept;

    NumElementsSpecification numElements;
};

/** The specification of a multi-channel buffer: what every channel must satisfy, plus either a
    channel count or an exact channel layout (compared by identity). The layout is not owned and
    must outlive the specification. */
template <typename E>
class Specification<MultiChannel<E>>
{
public:
    /** Accepts every buffer. */
    Specification() = default;

    /** From a generic layout: the channel count is fixed at its channel count and no layout is
        demanded. From any other layout: that very layout object is demanded. */
    Specification (const Specification<E>& elements, const MultiChannelLayout& layout) : elementSpecification (elements)
    {
        if (layout.isGeneric())
            numChannels.setFixed (layout.getNumChannels());
        else
            channelLayout = layout;
    }

    /** The generic layout of the fixed channel count, else the demanded layout. Throws
        AlgorithmExceptions::InvalidState "either a channel layout or a fixed number of channels
        must be set" when there is neither. */
    const MultiChannelLayout& getChannelLayout() const
    {
        if (numChannels.isFixed())
            return MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels.getFixedValue()));
        if (channelLayout.hasValue())
            return channelLayout.value();
        throw AlgorithmExceptions::InvalidState (this, "either a channel layout or a fixed number of channels must be set");
    }

    /** Checks channel count or layout, then every channel; never throws, allocates nothing on success. */
    Result check (const MultiChannel<E>& buffer) const
    {
        Result result (true);
        const auto& bufferLayout = buffer.getChannelLayout();

        if (numChannels.isFixed() && bufferLayout.getNumChannels() != numChannels.getFixedValue())
        {
            result.addError ("actual number of channels: " + std::to_string (bufferLayout.getNumChannels())
                             + "; specified number of channels: " + numChannels.describeRange());
        }
        else if (channelLayout.hasValue())
        {
            const auto& expected = channelLayout.value();
            if (! expected.isGeneric() && expected.getNumChannels() > 0 && &bufferLayout != &expected)
                result.addError ("actual channel layout: " + bufferLayout.getName() + "; specified channel layout: " + expected.getName());
        }

        if constexpr (std::is_same_v<E, Vector<float>>)
        {
            const int count = buffer.getNumChannels();
            for (int channel = 0; channel < count; ++channel)
                result.merge (elementSpecification.check (buffer[channel]));
        }
        return result;
    }

    Specification<E> elementSpecification;
    NumElementsSpecification numChannels;
    optional<const MultiChannelLayout&> channelLayout;
};

} // namespace tulmar
