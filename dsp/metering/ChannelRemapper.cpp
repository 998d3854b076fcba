/*
 * Builds each output channel from a routing table whose entry names the input channel to copy, or
 * is -1 for silence. Validation checks the table against both layouts; preparation then stores the
 * table together with pointers to the two layouts, which the specifications, the pass-through test
 * and the block processing read. Processing indexes the table and the input without range checks
 * of its own, so it depends on values that have passed validation.
 */
#include "dsp/metering/ChannelRemapper.h"

#include <algorithm>

#include "dsp/metering/MeteringKeys.h"

namespace tulmar::Metering
{

const Parameter<ReferenceWrapper<MultiChannelLayout const>>& ChannelRemapper::getInputChannelLayoutParameter()
{
    // The parameter object is built on the first call and lives until the program ends, so the
    // returned reference stays valid and repeated calls yield the same object.
    static const Parameter<ReferenceWrapper<MultiChannelLayout const>> parameter (Keys::inputChannelLayout);
    return parameter;
}

const Parameter<ReferenceWrapper<MultiChannelLayout const>>& ChannelRemapper::getOutputChannelLayoutParameter()
{
    static const Parameter<ReferenceWrapper<MultiChannelLayout const>> parameter (Keys::outputChannelLayout);
    return parameter;
}

const Parameter<std::vector<int>>& ChannelRemapper::getChannelRoutingParameter()
{
    static const Parameter<std::vector<int>> parameter (Keys::channelRouting);
    return parameter;
}

ChannelRemapper::ChannelRemapper (std::string instanceName) : Algorithm ("ChannelRemapper", std::move (instanceName))
{
    registerParameter (getInputChannelLayoutParameter());
    registerParameter (getOutputChannelLayoutParameter());
    registerParameter (getChannelRoutingParameter());
}

Result ChannelRemapper::validateParameters (const ParameterMap& parameters)
{
    Result result = AlgorithmBase::validateParameters (parameters);
    if (! result.isOk())
        return result;

    const MultiChannelLayout& in = getParameterValue (parameters, getInputChannelLayoutParameter(), this).get();
    const MultiChannelLayout& out = getParameterValue (parameters, getOutputChannelLayoutParameter(), this).get();
    const auto routing = getParameterValue (parameters, getChannelRoutingParameter(), this);

    // With two inputs and three outputs, {1, -1, 1} passes: it has three entries, each from -1 to
    // 1. An input may feed several outputs or none.
    if ((int) routing.size() != out.getNumChannels())
        return Result (false, "Channel routing must contain one entry per output channel.");
    for (const int source : routing)
        if (source < -1 || source >= in.getNumChannels())
            return Result (false, "Output channel routings contain invalid input channel indices.");
    return result;
}

void ChannelRemapper::onPrepare (const ParameterMap& parameters)
{
    // The layouts are kept as addresses of the caller's objects, whereas the routing table is held
    // in a member of its own.
    inputLayout = &getParameterValue (parameters, getInputChannelLayoutParameter(), this).get();
    outputLayout = &getParameterValue (parameters, getOutputChannelLayoutParameter(), this).get();
    channelRouting = getParameterValue (parameters, getChannelRoutingParameter(), this);
}

Specification<MultiChannel<Vector<float>>> ChannelRemapper::getInputSpecification() const
{
    // Until onPrepare has run there is no layout to describe, so a default specification is
    // returned.
    if (inputLayout == nullptr)
        return {};
    return Specification<MultiChannel<Vector<float>>> (Specification<Vector<float>>(), *inputLayout);
}

Specification<MultiChannel<Vector<float>>> ChannelRemapper::getOutputSpecification() const
{
    if (outputLayout == nullptr)
        return {};
    return Specification<MultiChannel<Vector<float>>> (Specification<Vector<float>>(), *outputLayout);
}

Result ChannelRemapper::process (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output)
{
    Result result = Algorithm::process (input, output);
    if (isPrepared() && input.getNumSamples() != output.getNumSamples())
        result.addError ("Input and output must contain the same number of elements.");
    return result;
}

bool ChannelRemapper::passesInputThrough() const noexcept
{
    // The null tests come first because the channel counts are read through both pointers; the
    // length test protects the indexing below.
    if (inputLayout == nullptr || outputLayout == nullptr || inputLayout->getNumChannels() != outputLayout->getNumChannels()
        || (int) channelRouting.size() < outputLayout->getNumChannels())
        return false;
    // Equal channel counts are not enough: for two channels {0, 1} passes, while the swapped {1,
    // 0} fails at its first entry.
    for (int i = 0; i < outputLayout->getNumChannels(); ++i)
        if (channelRouting[(size_t) i] != i)
            return false;
    return true;
}

void ChannelRemapper::doProcess (const MultiChannel<Vector<float>>& input, MultiChannel<Vector<float>>& output)
{
    const int n = output.getNumSamples();
    const int outputs = outputLayout->getNumChannels();
    for (int i = 0; i < outputs; ++i)
    {
        auto destination = output[i];
        if (channelRouting[(size_t) i] >= 0)
        {
            const auto source = input[channelRouting[(size_t) i]];
            std::copy (source.data, source.data + n, destination.data);
        }
        else if (destination.data != nullptr)
        {
            std::fill (destination.data, destination.data + n, 0.0f);
        }
    }
}

} // namespace tulmar::Metering
