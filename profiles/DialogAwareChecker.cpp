/*
 * Turns measurements into verdicts. `checkAll` walks the profile's values, fetches each
 * measurement through the lookup, lets `isRelevant` drop those that take no part, and counts what
 * `checkValue` says of the rest. The speech share is read anew for each choice between integrated
 * and dialogue-gated loudness.
 */
#include "profiles/DialogAwareChecker.h"

#include "profiles/identifiers/ParameterIdentifiers.h"

#include <cmath>
#include <limits>

namespace Compliancy
{

namespace Ids = ParameterIdentifiers;

namespace
{
float narrow (double d)
{
    // Converting a double beyond float's range is undefined, so it becomes an infinity first: 1e39
    // gives +infinity.
    if (d > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -(double) std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return (float) d; // NaN stays NaN
}

CheckResult verdict (bool compliant)
{
    return { compliant, compliant ? DialogAwareChecker::compliantText : DialogAwareChecker::notCompliantText };
}
} // namespace

DialogAwareChecker::DialogAwareChecker (const Processing::Profile& p, std::function<float()> ratio)
    : profile (p), speechRatio (std::move (ratio))
{
}

float DialogAwareChecker::readSpeechRatio() const
{
    // Without a function the share is -1, below any threshold from 0 up, which selects integrated
    // loudness.
    return speechRatio ? speechRatio() : -1.0f;
}

bool DialogAwareChecker::isRelevant (const RealtimeParameterIdentifier& identifier) const
{
    if (identifier == Ids::integratedLoudness())
    {
        // Strictly greater here, >= in the other branch: with a threshold of 50, a share of 49.9
        // selects integrated loudness and 50 the dialogue-gated one.
        if (profile.isValueEnabled (Ids::dialogRatio()))
            return profile.getValue (Ids::dialogRatio()).value > readSpeechRatio();
    }
    else if (identifier == Ids::dialogLoudness())
    {
        if (! profile.isValueEnabled (Ids::dialogRatio()))
            return false;
        return readSpeechRatio() >= profile.getValue (Ids::dialogRatio()).value;
    }

    // With the ratio switched off, integrated loudness gets here too, and its type decides.
    const auto* value = profile.findValue (identifier);
    if (value == nullptr)
        return false;
    switch (value->type)
    {
        case Processing::Value::mandatory: return true;
        case Processing::Value::optional: return profile.isValueEnabled (identifier);
        case Processing::Value::parameter: return false;
    }
    return false;
}

CheckResult DialogAwareChecker::checkValue (const RealtimeParameterIdentifier& measuredIdentifier, float m,
                                            const Processing::Value& value, int state) const
{
    // Uses the same boundary as `isRelevant`, so text and choice agree.
    if (value.identifier == Ids::dialogRatio())
        return { true, m >= value.value ? dialogGatedText : nonDialogGatedText };

    if ((value.identifier == Ids::integratedLoudness() || value.identifier == Ids::dialogLoudness()
         || value.identifier == Ids::loudnessRange())
        && state != pausedState)
        return { true, notMeaningfulText };

    const float lower = value.getLowerBound();
    const float upper = value.getUpperBound();
    if (measuredIdentifier.hasModifier (Ids::Modifier::max()))
        return verdict (m < upper);
    if (measuredIdentifier.hasModifier (Ids::Modifier::min()))
        return verdict (m > upper);
    // With bounds -24 and -22, -24 complies and -22 does not.
    return verdict (lower <= m && m < upper);
}

CheckResult DialogAwareChecker::checkAll (const MeasuredValueLookup& measured, int state) const
{
    if (! measured)
        return { false, {} };

    int missing = 0, mandatoryJudged = 0, mandatoryPassed = 0, optionalJudged = 0, optionalPassed = 0;
    for (const auto& value : profile.values)
    {
        // Fetched before the relevance test, so a gap in an irrelevant value counts as missing
        // too.
        const auto measuredValue = measured (value.identifier);
        if (! measuredValue)
        {
            ++missing;
            continue;
        }
        if (! isRelevant (value.identifier))
            continue;

        const bool compliant = checkValue (value.identifier, narrow (*measuredValue), value, state).compliant;
        if (value.type == Processing::Value::mandatory)
        {
            ++mandatoryJudged;
            mandatoryPassed += compliant ? 1 : 0;
        }
        else if (value.type == Processing::Value::optional)
        {
            ++optionalJudged;
            optionalPassed += compliant ? 1 : 0;
        }
    }
    // Passed must equal judged: 1 of 2 fails, 0 of 0 passes.
    return verdict (missing == 0 && mandatoryPassed == mandatoryJudged && optionalPassed == optionalJudged);
}

} // namespace Compliancy
