#pragma once

#include "profiles/identifiers/RealtimeParameterIdentifier.h"
#include "profiles/Value.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace Compliancy
{

/** A verdict: whether the value (or the whole measurement) complies, and the text shown for it. */
struct CheckResult
{
    bool compliant = false;
    std::string text;
};

/** The measured value for a profile value's identifier over the time range the caller judges:
    nothing when the source has no value for that range. Throws when no source is registered
    under the identifier. The engine binds it to the constant logger's data providers
    (see `measuredValuesOf`). */
using MeasuredValueLookup = std::function<std::optional<double> (const RealtimeParameterIdentifier&)>;

/** Decides whether measurements meet a profile, per value and as a whole. */
class CheckerBase
{
public:
    virtual ~CheckerBase() = default;

    /** Whether the value with this identifier takes part in the decision now. */
    virtual bool isRelevant (const RealtimeParameterIdentifier& identifier) const = 0;

    /** The verdict over all values of the profile, with measured values from `measured`.
        `state` is the engine's measurement state (0 idle, 1 measuring, 2 paused). */
    virtual CheckResult checkAll (const MeasuredValueLookup& measured, int state) const = 0;

    /** The verdict for one measured value (named `measuredIdentifier`) against the profile's
        `value`. `state` as for `checkAll`. */
    virtual CheckResult checkValue (const RealtimeParameterIdentifier& measuredIdentifier, float measuredValue,
                                    const Processing::Value& value, int state) const = 0;
};

/** Binds a `MeasuredValueLookup` to data providers looked up by identifier (a map such as the
    constant logger's, from identifier to a provider pointer with `hasValue (range)` and
    `getValue (range)`) for one time range. `providers` and `range` must outlive the lookup. A
    missing provider throws std::out_of_range. */
template <typename ProviderMap, typename Range>
MeasuredValueLookup measuredValuesOf (const ProviderMap& providers, const Range& range)
{
    return [&providers, &range] (const RealtimeParameterIdentifier& identifier) -> std::optional<double>
    {
        const auto found = providers.find (identifier);
        if (found == providers.end() || found->second == nullptr)
            throw std::out_of_range ("no data provider for " + identifier.toString().toString().toStdString());
        if (! found->second->hasValue (range))
            return std::nullopt;
        return (double) found->second->getValue (range);
    };
}

} // namespace Compliancy
