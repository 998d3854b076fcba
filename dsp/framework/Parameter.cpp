/*
 * Builds the qualified lookup keys and throws the errors for the parameter templates, keeping
 * calls into AlgorithmBase out of the header, which forward-declares that class.
 */
#include "dsp/framework/Parameter.h"

#include "dsp/framework/AlgorithmBase.h"

namespace tulmar
{

namespace ParameterDetail
{
std::string instanceKey (const AlgorithmBase& algorithm, const std::string& key)
{
    return algorithm.getInstanceName() + "::" + key;
}

std::string kindKey (const AlgorithmBase& algorithm, const std::string& key)
{
    return algorithm.getName() + "::" + key;
}

void throwMissingRequiredParameter (const AlgorithmBase* algorithm, const std::string& key)
{
    throw AlgorithmExceptions::MissingRequiredParameter (algorithm, key);
}

void throwInvalidParameterValue (const AlgorithmBase* algorithm, const std::string& key, const std::string& details)
{
    throw AlgorithmExceptions::InvalidParameterValue (algorithm, key, details);
}
} // namespace ParameterDetail

const ParameterMap::value_type* findParameterValue (const ParameterMap& map, const std::string& key, const AlgorithmBase* algorithm)
{
    // Accepting any type means an instance-qualified entry hides the kind and bare keys even if
    // its type is unexpected; the typed overload would move on to them.
    return ParameterDetail::find (map, key, algorithm, [] (const any&) { return true; });
}

} // namespace tulmar
