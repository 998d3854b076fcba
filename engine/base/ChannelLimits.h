#pragma once

namespace Audio
{

/** The largest number of channels the engine measures. Per-channel published values are sized
    for it once, so they never reallocate while other threads read them. */
constexpr int maxNumChannels = 64;

} // namespace Audio
