#pragma once

#include "engine/base/ChannelLimits.h"
#include "engine/base/RealtimeParameter.h"

#include <array>
#include <atomic>

namespace Audio
{

/** The per-channel values of one kind ("True Peak" with a channel modifier): storage for
    `Audio::maxNumChannels` channels made once, with their names ("True Peak [0]", "TP [0]",
    ...), so that preparation only changes the count and the defaults and nothing reallocates
    while other threads read. */
class RealtimeParameterVector
{
public:
    /** Names every channel slot after `base` with the channel modifier "@ [n]". */
    explicit RealtimeParameterVector (const RealtimeParameterIdentifier& base);

    /** The channel modifier of channel `n`: "@ [n]". */
    static juce::String channelModifier (int channel);

    /** Sets the number of channels; every entry below it gets `initial` as default and value.
        Preparation only (not while the worker measures). Counts beyond the storage are cut. */
    void resize (int numChannels, float initial);

    /** No channels. */
    void clear() noexcept { count.store (0); }

    int size() const noexcept { return count.load(); }
    bool empty() const noexcept { return size() == 0; }

    RealtimeParameter<float>& operator[] (int channel) noexcept { return slots[static_cast<std::size_t> (channel)]; }
    const RealtimeParameter<float>& operator[] (int channel) const noexcept { return slots[static_cast<std::size_t> (channel)]; }

    /** The entry of `channel`; throws `std::out_of_range` at or beyond `size`. */
    RealtimeParameter<float>& at (int channel);
    const RealtimeParameter<float>& at (int channel) const;

    RealtimeParameter<float>* begin() noexcept { return slots.data(); }
    RealtimeParameter<float>* end() noexcept { return slots.data() + size(); }
    const RealtimeParameter<float>* begin() const noexcept { return slots.data(); }
    const RealtimeParameter<float>* end() const noexcept { return slots.data() + size(); }

private:
    std::array<RealtimeParameter<float>, maxNumChannels> slots;
    std::atomic<int> count { 0 };
};

} // namespace Audio
