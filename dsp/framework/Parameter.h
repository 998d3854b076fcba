#pragma once

#include "dsp/framework/AlgorithmExceptions.h"
#include "dsp/framework/ParameterBase.h"
#include "dsp/framework/Validator.h"
#include "dsp/framework/ValueText.h"

#include <memory>
#include <type_traits>

namespace tulmar
{

class AlgorithmBase;

/** A typed parameter descriptor with an optional default (none makes it required) and an optional
    validator; both are owned by the descriptor. */
template <typename T>
class TypedParameterBase : public ParameterBase
{
public:
    using ValueType = T;

    TypedParameterBase (const TypedParameterBase&) = delete;
    TypedParameterBase& operator= (const TypedParameterBase&) = delete;

    bool isRequired() const override { return defaultValue == nullptr; }

    std::string getConstraintDescription() const override
    {
        return validator != nullptr ? validator->getDescription() : std::string();
    }

    Result validate (const any& value) const override
    {
        if (value.type() != typeid (T))
            return Result (false, std::string ("invalid type: ") + value.type().name() + "; expected: " + typeid (T).name());
        if (validator == nullptr)
            return Result (true);
        return check (any_cast<T> (value));
    }

    /** The validator's verdict on a value: ok, or "value: " + text + "; violated condition: " +
        description. */
    Result check (const T& value) const
    {
        if (validator == nullptr || validator->isValid (value))
            return Result (true);
        return Result (false, "value: " + valueText (value) + "; violated condition: " + validator->getDescription());
    }

    /** The default value, or null for a required parameter. */
    const T* getDefaultValue() const noexcept { return defaultValue.get(); }

    /** The validator, or null. */
    const Validator<T>* getValidator() const noexcept { return validator.get(); }

    /** Stores a copy of value under the bare key, replacing what was there. */
    void setValue (ParameterMap& map, const T& value) const { map[key] = any (value); }

protected:
    TypedParameterBase (std::string parameterKey, std::unique_ptr<T> defaultValueToUse, std::unique_ptr<Validator<T>> validatorToUse)
        : ParameterBase (std::move (parameterKey), typeid (T)), defaultValue (std::move (defaultValueToUse)), validator (std::move (validatorToUse))
    {
    }

private:
    std::unique_ptr<T> defaultValue;
    std::unique_ptr<Validator<T>> validator;
};

/** A required parameter: no default, optionally a validator. */
template <typename T>
class Parameter : public TypedParameterBase<T>
{
public:
    explicit Parameter (std::string key) : TypedParameterBase<T> (std::move (key), nullptr, nullptr) {}

    Parameter (std::string key, std::unique_ptr<Validator<T>> validator)
        : TypedParameterBase<T> (std::move (key), nullptr, std::move (validator))
    {
    }

    /** Takes a copy of a validator, e.g. Parameter<float> ("sampleRate", IsGreaterThan<float> (0.0f)). */
    template <typename V, typename = std::enable_if_t<std::is_base_of_v<Validator<T>, V>>>
    Parameter (std::string key, V validator)
        : TypedParameterBase<T> (std::move (key), nullptr, std::make_unique<V> (std::move (validator)))
    {
    }
};

/** A parameter with a default value (so not required), optionally a validator that the default
    must pass as well. */
template <typename T>
class OptionalParameter : public TypedParameterBase<T>
{
public:
    OptionalParameter (std::string key, T defaultValue)
        : TypedParameterBase<T> (std::move (key), std::make_unique<T> (std::move (defaultValue)), nullptr)
    {
    }

    OptionalParameter (std::string key, T defaultValue, std::unique_ptr<Validator<T>> validator)
        : TypedParameterBase<T> (std::move (key), std::make_unique<T> (std::move (defaultValue)), std::move (validator))
    {
    }

    template <typename V, typename = std::enable_if_t<std::is_base_of_v<Validator<T>, V>>>
    OptionalParameter (std::string key, T defaultValue, V validator)
        : TypedParameterBase<T> (std::move (key), std::make_unique<T> (std::move (defaultValue)), std::make_unique<V> (std::move (validator)))
    {
    }
};

namespace ParameterDetail
{
/** Keys in order of precedence: instance name + "::" + key, kind name + "::" + key (only with an
    algorithm), then the bare key. */
std::string instanceKey (const AlgorithmBase& algorithm, const std::string& key);
std::string kindKey (const AlgorithmBase& algorithm, const std::string& key);

[[noreturn]] void throwMissingRequiredParameter (const AlgorithmBase* algorithm, const std::string& key);
[[noreturn]] void throwInvalidParameterValue (const AlgorithmBase* algorithm, const std::string& key, const std::string& details);

template <typename Condition>
const ParameterMap::value_type* find (const ParameterMap& map, const std::string& key, const AlgorithmBase* algorithm, Condition&& accept)
{
    auto tryKey = [&] (const std::string& k) -> const ParameterMap::value_type* {
        const auto found = map.find (k);
        return found != map.end() && accept (found->second) ? &*found : nullptr;
    };

    if (algorithm != nullptr)
    {
        if (const auto* entry = tryKey (instanceKey (*algorithm, key)))
            return entry;
        if (const auto* entry = tryKey (kindKey (*algorithm, key)))
            return entry;
    }
    return tryKey (key);
}
} // namespace ParameterDetail

/** The entry that holds the value of `key` for `algorithm` (may be null): the first of instance
    name + "::" + key, kind name + "::" + key and key that exists and holds exactly T. Entries of
    another type are passed over. Null when there is none. */
template <typename T>
const ParameterMap::value_type* findParameterValue (const ParameterMap& map, const std::string& key, const AlgorithmBase* algorithm)
{
    return ParameterDetail::find (map, key, algorithm, [] (const any& value) { return value.type() == typeid (T); });
}

/** The untyped lookup: the first of the three keys that exists, whatever it holds. */
const ParameterMap::value_type* findParameterValue (const ParameterMap& map, const std::string& key, const AlgorithmBase* algorithm);

/** Throws AlgorithmExceptions::InvalidParameterValue when the validator (may be null) refuses the value. */
template <typename T>
void checkParameterValue (const AlgorithmBase* algorithm, const std::string& key, const T& value, const Validator<T>* validator)
{
    if (validator == nullptr || validator->isValid (value))
        return;
    ParameterDetail::throwInvalidParameterValue (algorithm, key,
                                                 "value: " + valueText (value) + "; violated condition: " + validator->getDescription());
}

/** The value an algorithm uses for a descriptor: the typed lookup, else the default; either must
    pass the validator. Throws AlgorithmExceptions::MissingRequiredParameter for an absent required
    value and AlgorithmExceptions::InvalidParameterValue for a value the validator refuses. */
template <typename T>
T getParameterValue (const ParameterMap& map, const TypedParameterBase<T>& descriptor, const AlgorithmBase* algorithm)
{
    const auto& key = descriptor.getKey();
    const auto* entry = findParameterValue<T> (map, key, algorithm);
    T value = [&] {
        if (entry != nullptr)
            return any_cast<T> (entry->second);
        if (const auto* fallback = descriptor.getDefaultValue())
            return *fallback;
        ParameterDetail::throwMissingRequiredParameter (algorithm, key);
    }();
    checkParameterValue<T> (algorithm, key, value, descriptor.getValidator());
    return value;
}

} // namespace tulmar
