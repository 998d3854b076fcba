#pragma once

#include "dsp/framework/Any.h"
#include "dsp/framework/Result.h"

#include <map>
#include <string>
#include <typeinfo>

namespace tulmar
{

/** The parameter map: one value per key. A key may be qualified with an instance name or a kind
    name and "::" to address one algorithm or every algorithm of a kind (see findParameterValue). */
using ParameterMap = std::map<std::string, any>;

/** A parameter descriptor: key and value type, whether a value is required, and the check that a
    value must pass. Descriptors are static objects shared by all instances of an algorithm class
    and never changed after construction, so they may be read from any thread. */
class ParameterBase
{
public:
    ParameterBase (std::string parameterKey, const std::type_info& valueType) : key (std::move (parameterKey)), type (&valueType) {}
    ParameterBase (const ParameterBase&) = default;
    ParameterBase& operator= (const ParameterBase&) = default;
    virtual ~ParameterBase() = default;

    virtual bool isRequired() const = 0;
    virtual std::string getConstraintDescription() const = 0;

    /** Checks one value: its type first, then the validator. */
    virtual Result validate (const any& value) const = 0;

    const std::string& getKey() const noexcept { return key; }
    const std::type_info& getType() const noexcept { return *type; }

protected:
    std::string key;
    const std::type_info* type;
};

} // namespace tulmar
