/*
 * Owns one heap record per channel through a list of raw pointers, so each path that drops the
 * list has to release the records first. The count and the list are kept as separate members and
 * are set together once allocation has succeeded.
 */
#include "dsp/framework/SharedMultiChannelData.h"

#include "dsp/framework/AlgorithmExceptions.h"

namespace tulmar
{

SharedMultiChannelData<Vector<float>>::~SharedMultiChannelData()
{
    releaseChannels();
    deleteChannelList();
}

Vector<float>& SharedMultiChannelData<Vector<float>>::getChannel (int index) const
{
    // The list is tested besides the count because deleteChannelList drops it without resetting
    // numChannels.
    if (index < 0 || index >= numChannels || channels == nullptr || static_cast<std::size_t> (index) >= channels->size())
        throw AlgorithmExceptions::InvalidArgument (nullptr, "channel index out of bounds");
    return *(*channels)[static_cast<std::size_t> (index)];
}

void SharedMultiChannelData<Vector<float>>::allocateChannels (int count, const Specification<Vector<float>>& specification)
{
    releaseChannels();
    if (count <= 0)
        return;

    // Built aside and taken over only when complete, so a failure leaves an empty storage rather
    // than a channel count without records.
    auto list = std::make_unique<std::vector<Vector<float>*>>();
    try
    {
        list->reserve (static_cast<std::size_t> (count));
        for (int i = 0; i < count; ++i)
        {
            // The slot exists before the record, so no record is ever outside the list. If the
            // second of three creations throws, the list holds one record and one null, and
            // releaseInstance skips the null.
            list->push_back (nullptr);
            list->back() = specification.createInstance();
        }
    }
    catch (...)
    {
        for (auto* record : *list)
            Specification<Vector<float>>::releaseInstance (record);
        throw;
    }
    channels = std::move (list);
    numChannels = count;
}

void SharedMultiChannelData<Vector<float>>::releaseChannels() noexcept
{
    if (channels != nullptr)
        for (auto* record : *channels)
            Specification<Vector<float>>::releaseInstance (record);
    channels.reset();
    numChannels = 0;
}

// Frees only the pointers, not the records behind them, so releaseChannels must run first.
void SharedMultiChannelData<Vector<float>>::deleteChannelList() noexcept
{
    channels.reset();
}

void SharedMultiChannelData<Vector<float>>::swap (SharedMultiChannelData& other) noexcept
{
    std::swap (numChannels, other.numChannels);
    std::swap (channels, other.channels);
}

} // namespace tulmar
