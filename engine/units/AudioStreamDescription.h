#pragma once

#include <vector>

namespace tulmar
{

/** The audio a measuring unit will receive, as prepared by the engine. */
struct AudioStreamDescription
{
    /** Channel codes of `channelKinds`. */
    enum ChannelKind
    {
        frontChannel = 0, ///< left, right or centre
        otherChannel = 1, ///< any channel that is neither front nor low-frequency effects
        lfeChannel = 2    ///< LFE or LFE2
    };

    float sampleRate = -1.0f;

    /** The largest block a unit receives; units cut re-fed audio into pieces of at most this
        size and reject restored states made for another value. */
    int maxBlockSize = 0;

    /** One `ChannelKind` code per channel; its length is the channel count. */
    std::vector<int> channelKinds;

    int getNumChannels() const noexcept { return static_cast<int> (channelKinds.size()); }

    bool operator== (const AudioStreamDescription& other) const
    {
        return sampleRate == other.sampleRate && maxBlockSize == other.maxBlockSize && channelKinds == other.channelKinds;
    }
    bool operator!= (const AudioStreamDescription& other) const { return ! operator== (other); }
};

} // namespace tulmar
