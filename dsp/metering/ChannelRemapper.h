#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/ReferenceWrapper.h"

#include <vector>

namespace tulmar::Metering
{

/** Builds an output block from an input block by routing: every output channel is a copy of one
    input channel or silence. No state between blocks, no latency.

    Parameters (all required): "inputChannelLayout" and "outputChannelLayout"
    (ReferenceWrapper<MultiChannelLayout const>; the layouts must outlive the prepared remapper)
    and "channelRouting" (std::vector<int>: per output channel an input channel index, or -1 for
    silence). Input and output must have the same number of samples per channel. */
class ChannelRemapper : public Algorithm<MultiChannel<Vector<float>>, MultiChannel<Vector<float>>>
{
public:
    explicit ChannelRemapper (std::string instanceName = {});

    static const Parameter<ReferenceWrapper<MultiChannelLayout const>>& getInputChannelLayoutParameter();
    static const Parameter<ReferenceWrapper<MultiChannelLayout const>>& getOutputChannelLayoutParameter();
    static const Parameter<std::vector<int>>& getChannelRoutingParameter();

    /** Any number of samples; the input layout (a generic one: its channel count). */
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;
    /** Any number of samples; the output layout (a generic one: its channel count). */
    Specification<MultiChannel<Vector<float>>> getOutputSpecification() const override;

    /** The framework's checks, plus "Input and output must contain the same number of elements.". */
    Result process (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output) override;

    /** Whether the output is the input as it is (prepared, every input channel routed to the output
        channel of its own index, as many of them): then an owner may read the input in place of
        the output. */
    bool passesInputThrough() const noexcept;

protected:
    Result validateParameters (const ParameterMap& parameters) override;
    void onPrepare (const ParameterMap& parameters) override;
    void doProcess (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output) override;

private:
    const MultiChannelLayout* inputLayout = nullptr;
    const MultiChannelLayout* outputLayout = nullptr;
    std::vector<int> channelRouting;
};

} // namespace tulmar::Metering
