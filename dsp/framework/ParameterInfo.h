#pragma once

#include "dsp/framework/ParameterBase.h"

namespace tulmar
{

class AlgorithmBase;

/** The record an algorithm keeps for a registered descriptor: the descriptor's key and type, the
    registering algorithm and the descriptor itself (not owned; descriptors are static). */
class ParameterInfo : public ParameterBase
{
public:
    ParameterInfo (const ParameterBase& descriptor, const AlgorithmBase* ownerAlgorithm)
        : ParameterBase (descriptor.getKey(), descriptor.getType()), owner (ownerAlgorithm), parameter (&descriptor)
    {
    }

    bool isRequired() const override { return parameter->isRequired(); }
    std::string getConstraintDescription() const override { return parameter->getConstraintDescription(); }
    Result validate (const any& value) const override { return parameter->validate (value); }

    const AlgorithmBase* getOwner() const noexcept { return owner; }
    const ParameterBase& getParameter() const noexcept { return *parameter; }

private:
    const AlgorithmBase* owner;
    const ParameterBase* parameter;
};

} // namespace tulmar
