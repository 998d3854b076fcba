#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tulmar
{

/** A named channel layout: one (name, short name) pair per channel.

    Layouts are long-lived objects that buffers, specifications and algorithms refer to by pointer;
    two layouts are the same layout only when they are the same object (operator== compares
    identity, never content), so a copy of a layout is a different layout. A layout must outlive
    every user. The predefined layouts and the generic-layout table live until process exit. */
class MultiChannelLayout
{
public:
    using ChannelNames = std::pair<std::string, std::string>;

    /** A named, non-generic layout. */
    MultiChannelLayout (std::string name, std::vector<ChannelNames> channels);

    /** The generic layout of n channels: named n + "-channel", channels ("Channel i", "i").
        Throws AlgorithmExceptions::InvalidArgument "numChannels must be greater than 0" for n <= 0. */
    explicit MultiChannelLayout (int numChannels);

    MultiChannelLayout (const MultiChannelLayout& other) = default;
    MultiChannelLayout& operator= (const MultiChannelLayout& other);
    virtual ~MultiChannelLayout();

    std::string getName() const { return name; }
    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }

    /** Throw AlgorithmExceptions::InvalidArgument "invalid channelIndex" for an index out of range. */
    std::string getChannelName (int index) const;
    std::string getChannelShortName (int index) const;

    /** True for layouts made from a bare channel count; a specification built from a generic layout
        demands only the channel count. */
    bool isGeneric() const noexcept { return generic; }

    /** Identity, never content. */
    bool operator== (const MultiChannelLayout& other) const noexcept { return this == &other; }
    bool operator!= (const MultiChannelLayout& other) const noexcept { return this != &other; }

    /** The process-wide generic layout of n channels: the same object for every caller and for the
        life of the process. Safe to call from several threads at once; after the first call for a
        count it takes no lock for counts below 64. Throws AlgorithmExceptions::InvalidArgument
        "numChannels must be greater than 0" for 0 and for counts above 2147483647. */
    static const MultiChannelLayout& getGenericLayout (unsigned int numChannels);

    /** The layout named "empty" (no channels) that every container carries until given another. */
    static const MultiChannelLayout Default;

protected:
    void checkChannelIndex (int index) const;

private:
    std::string name;
    std::vector<ChannelNames> channels;
    bool generic = false;
};

} // namespace tulmar
