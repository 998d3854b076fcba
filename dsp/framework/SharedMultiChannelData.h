#pragma once

#include "dsp/framework/Specification.h"
#include "dsp/framework/Vector.h"

#include <memory>
#include <vector>

namespace tulmar
{

template <typename V>
class SharedMultiChannelData;

/** The channel storage of a sample buffer: one record per channel. Records are allocated and
    released through the library allocator; a record's samples may be owned (released with it) or
    external. Not copyable. */
template <>
class SharedMultiChannelData<Vector<float>>
{
public:
    SharedMultiChannelData() = default;
    SharedMultiChannelData (const SharedMultiChannelData&) = delete;
    SharedMultiChannelData& operator= (const SharedMultiChannelData&) = delete;
    virtual ~SharedMultiChannelData();

    /** Record i; throws AlgorithmExceptions::InvalidArgument "channel index out of bounds". */
    Vector<float>& getChannel (int index) const;

    int getNumChannels() const noexcept { return numChannels; }

    /** Releases the records, then makes `count` records with Specification::createInstance (zeroed,
        owning, of the specification's maximum size). Throws std::bad_alloc (the storage is then
        empty) or AlgorithmExceptions::InvalidState for a specification without a maximum. */
    void allocateChannels (int count, const Specification<Vector<float>>& specification);

    /** Releases every record (and its samples when it owns them) and the list. */
    void releaseChannels() noexcept;

    /** Deletes the list of records (releaseChannels already does). */
    void deleteChannelList() noexcept;

    /** Exchanges the records with another storage. */
    void swap (SharedMultiChannelData& other) noexcept;

private:
    int numChannels = 0;
    std::unique_ptr<std::vector<Vector<float>*>> channels;
};

} // namespace tulmar
