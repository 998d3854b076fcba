/*
 * Builds named channel layouts and hands out shared generic ones, which users hold by address. A
 * request for a generic layout first tries an atomic cache slot, then a map under a mutex, where
 * the layout is made the first time its count is asked for. The map keeps each layout behind its
 * own pointer, so addresses already given out stay valid while further counts are added.
 */
#include "dsp/framework/MultiChannelLayout.h"

#include "dsp/framework/AlgorithmExceptions.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace tulmar
{

namespace
{
constexpr const char* numChannelsMustBePositive = "numChannels must be greater than 0";

/** Owner of the generic layouts, one per channel count, never removed or replaced. Lookups of
    small counts go through a lock-free cache once the layout exists. */
class GenericLayoutTable
{
public:
    const MultiChannelLayout& get (unsigned int numChannels)
    {
        // The bound is tested first because the cache has slots 0 to 63 only; a count of 64 or
        // more takes the lock on each call. The acquire load pairs with the release store below,
        // so a thread that sees the pointer also sees the finished layout.
        if (numChannels < numCached)
            if (const auto* cached = cache[numChannels].load (std::memory_order_acquire))
                return *cached;

        const std::lock_guard<std::mutex> guard (lock);
        // Threads that miss the cache together arrive here one after another: the first enters the
        // layout and the others find it, so all return the same object.
        auto found = layouts.find (numChannels);
        if (found == layouts.end())
        {
            // A count above INT_MAX arrives negative and is refused by the constructor; nothing is entered.
            auto layout = std::make_unique<MultiChannelLayout> (static_cast<int> (numChannels));
            found = layouts.emplace (numChannels, std::move (layout)).first;
        }
        if (numChannels < numCached)
            cache[numChannels].store (found->second.get(), std::memory_order_release);
        return *found->second;
    }

private:
    static constexpr unsigned int numCached = 64;
    std::mutex lock;
    std::map<unsigned int, std::unique_ptr<MultiChannelLayout>> layouts;
    std::atomic<const MultiChannelLayout*> cache[numCached] {};
};
} // namespace

const MultiChannelLayout MultiChannelLayout::Default ("empty", {});

MultiChannelLayout::MultiChannelLayout (std::string layoutName, std::vector<ChannelNames> channelNames)
    : name (std::move (layoutName)), channels (std::move (channelNames))
{
}

MultiChannelLayout::MultiChannelLayout (int numChannels)
    : name (std::to_string (numChannels) + "-channel"), generic (true)
{
    // Must come before the reserve, where a negative count cast to std::size_t would become a huge
    // size.
    if (numChannels <= 0)
        throw AlgorithmExceptions::InvalidArgument (this, numChannelsMustBePositive);

    channels.reserve (static_cast<std::size_t> (numChannels));
    for (int i = 1; i <= numChannels; ++i)
        channels.emplace_back ("Channel " + std::to_string (i), std::to_string (i));
}

// Replaces the content but not the identity: whoever already points at this layout sees the new
// names and channel count at once.
MultiChannelLayout& MultiChannelLayout::operator= (const MultiChannelLayout& other)
{
    if (this != &other)
    {
        name = other.name;
        channels = other.channels;
        generic = other.generic;
    }
    return *this;
}

MultiChannelLayout::~MultiChannelLayout() = default;

void MultiChannelLayout::checkChannelIndex (int index) const
{
    if (index < 0 || index >= getNumChannels())
        throw AlgorithmExceptions::InvalidArgument (this, "invalid channelIndex");
}

std::string MultiChannelLayout::getChannelName (int index) const
{
    checkChannelIndex (index);
    return channels[static_cast<std::size_t> (index)].first;
}

std::string MultiChannelLayout::getChannelShortName (int index) const
{
    checkChannelIndex (index);
    return channels[static_cast<std::size_t> (index)].second;
}

const MultiChannelLayout& MultiChannelLayout::getGenericLayout (unsigned int numChannels)
{
    if (numChannels == 0)
        throw AlgorithmExceptions::InvalidArgument (nullptr, numChannelsMustBePositive);

    static GenericLayoutTable table;
    return table.get (numChannels);
}

} // namespace tulmar
