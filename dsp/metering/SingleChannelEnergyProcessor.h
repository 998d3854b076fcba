#pragma once

#include "dsp/framework/Algorithm.h"

namespace tulmar::Metering
{

/** The energy of one channel's block: the plain sum of squares of its samples (not divided by the
    length). Accepts blocks of at least one sample; has no parameters. */
class SingleChannelEnergyProcessor : public Algorithm<Vector<float>, float>
{
public:
    explicit SingleChannelEnergyProcessor (std::string instanceName);

    Specification<Vector<float>> getMaxInputSpecification() const override;
    Specification<Vector<float>> getInputSpecification() const override;

protected:
    void doProcess (const Vector<float>& input, float& output) override;
};

} // namespace tulmar::Metering
