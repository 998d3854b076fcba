#pragma once

namespace tulmar
{

/** The abstract base of the multi-channel containers. */
class MultiChannelBase
{
public:
    virtual ~MultiChannelBase() = default;

    /** The number of channels in the storage in use (not necessarily the layout's count). */
    virtual int getNumChannels() const = 0;

    /** True when the container works on its own storage (not a view of another container). */
    virtual bool ownsData() const = 0;
};

} // namespace tulmar
