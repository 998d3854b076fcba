#pragma once

#include "engine/base/RealtimeValue.h"
#include "profiles/identifiers/RealtimeParameterIdentifier.h"

/** A value the engine publishes: its name, the value that stands for no measurement and the
    current value. The engine writes `value` (one writing thread at a time, mostly the worker);
    any thread polls it without locking and never sees a torn value. `identifier` is set before
    the value is shared and not changed afterwards. A copy takes the identifier too. */
template <typename T>
struct RealtimeParameter
{
    RealtimeParameterIdentifier identifier;
    Audio::RealtimeValue<T> defaultValue;
    Audio::RealtimeValue<T> value;

    RealtimeParameter() = default;
    RealtimeParameter (RealtimeParameterIdentifier id, const T& initial)
        : identifier (std::move (id)), defaultValue (initial), value (initial) {}

    /** `value` := `defaultValue`. */
    void resetToDefault() noexcept { value.store (defaultValue.load()); }
};
