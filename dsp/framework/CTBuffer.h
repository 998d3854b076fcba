#pragma once

#include "dsp/framework/Allocator.h"
#include "dsp/framework/VectorOperations.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace tulmar
{

/** A channels x length sample buffer: one array per channel, all from the library allocator
    (float arrays from tlmfVecAlloc). Owns its arrays; not copyable. */
template <typename T>
class CTBuffer
{
public:
    CTBuffer() { tlmfVecInit (-1); }
    CTBuffer (const CTBuffer&) = delete;
    CTBuffer& operator= (const CTBuffer&) = delete;
    virtual ~CTBuffer() { release(); }

    /** Releases any previous arrays, then allocates numChannels arrays of `length` elements, zeroed
        when `zero` is true. Counts below 0 count as 0. Throws std::bad_alloc (the buffer is then
        empty). */
    void init (std::int32_t numChannelsToUse, std::int32_t lengthToUse, bool zero)
    {
        release();
        if (numChannelsToUse <= 0)
            return;
        const std::int32_t count = lengthToUse > 0 ? lengthToUse : 0;

        channels = static_cast<T**> (tlmfMalloc (sizeof (T*) * static_cast<std::uint64_t> (numChannelsToUse), alignof (T*)));
        for (std::int32_t c = 0; c < numChannelsToUse; ++c)
            channels[c] = nullptr;
        numChannels = numChannelsToUse;
        length = count;

        try
        {
            for (std::int32_t c = 0; c < numChannelsToUse; ++c)
            {
                channels[c] = allocateArray (count);
                if (zero && count > 0)
                    std::memset (channels[c], 0, sizeof (T) * static_cast<std::size_t> (count));
            }
        }
        catch (...)
        {
            release();
            throw;
        }
    }

    T* getChannel (std::int32_t channel) noexcept { return channels[channel]; }
    const T* getChannel (std::int32_t channel) const noexcept { return channels[channel]; }
    T* const* getChannels() noexcept { return channels; }

    std::int32_t getNumChannels() const noexcept { return numChannels; }
    std::int32_t getLength() const noexcept { return length; }

private:
    static T* allocateArray (std::int32_t count)
    {
        if constexpr (std::is_same_v<T, float>)
            return tlmfVecAlloc (count);
        else
            return static_cast<T*> (tlmfMalloc (sizeof (T) * static_cast<std::uint64_t> (count), alignof (T)));
    }

    void release() noexcept
    {
        if (channels != nullptr)
        {
            for (std::int32_t c = 0; c < numChannels; ++c)
                tlmfFree (channels[c]);
            tlmfFree (channels);
        }
        channels = nullptr;
        numChannels = 0;
        length = 0;
    }

    T** channels = nullptr;
    std::int32_t numChannels = 0;
    std::int32_t length = 0;
};

} // namespace tulmar
