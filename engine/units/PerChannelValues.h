#pragma once

#include "engine/base/ChannelLimits.h"

#include <array>
#include <atomic>
#include <stdexcept>

namespace Audio
{

/** Per-channel floats that one thread writes and any thread reads: storage for
    `Audio::maxNumChannels` channels made once, each value a relaxed atomic, so resizing never
    reallocates under a reader. One writing thread at a time. */
class PerChannelValues
{
public:
    /** `numChannels` (cut to the storage) values, each `value`. */
    void assign (int numChannels, float value) noexcept
    {
        const auto n = numChannels < 0 ? 0 : (numChannels > maxNumChannels ? maxNumChannels : numChannels);

        for (int i = 0; i < n; ++i)
            values[static_cast<std::size_t> (i)].store (value, std::memory_order_relaxed);

        count.store (n);
    }

    void set (int channel, float value) noexcept
    {
        if (channel >= 0 && channel < size())
            values[static_cast<std::size_t> (channel)].store (value, std::memory_order_relaxed);
    }

    int size() const noexcept { return count.load(); }

    /** The value of `channel`; 0 outside the current count. */
    float operator[] (int channel) const noexcept
    {
        return channel >= 0 && channel < size() ? values[static_cast<std::size_t> (channel)].load (std::memory_order_relaxed) : 0.0f;
    }

    /** The value of `channel`; throws `std::out_of_range` outside the current count. */
    float at (int channel) const
    {
        if (channel < 0 || channel >= size())
            throw std::out_of_range ("channel index of a per-channel value out of range");

        return values[static_cast<std::size_t> (channel)].load (std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<float>, maxNumChannels> values {};
    std::atomic<int> count { 0 };
};

} // namespace Audio
