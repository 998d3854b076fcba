/*
 * Squares and sums a block in one step by passing the same samples as both factors of a dot
 * product, with the vector library initialised by a namespace-scope constant.
 */
#include "dsp/metering/SingleChannelEnergyProcessor.h"

#include "dsp/framework/VectorOperations.h"

namespace tulmar::Metering
{

namespace
{
    const auto vectorOperationsReady = tlmfVecInit (-1);
}

SingleChannelEnergyProcessor::SingleChannelEnergyProcessor (std::string instanceName)
    : Algorithm ("SingleChannelEnergyProcessor", std::move (instanceName))
{
}

Specification<Vector<float>> SingleChannelEnergyProcessor::getMaxInputSpecification() const
{
    return getInputSpecification();
}

Specification<Vector<float>> SingleChannelEnergyProcessor::getInputSpecification() const
{
    // The minimum is one sample and there is no upper limit.
    return NumElementsSpecification (1, optional<int>());
}

void SingleChannelEnergyProcessor::doProcess (const Vector<float>& input, float& output)
{
    tlmfVecDotProduct (input.data, input.data, &output, input.numElements);
}

} // namespace tulmar::Metering
