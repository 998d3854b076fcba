#pragma once

#include "engine/base/RealtimeParameter.h"
#include "profiles/CheckerBase.h"
#include "profiles/Profile.h"

namespace Compliancy
{

/** Judges measurements against a profile, aware of dialogue gating: with the profile's
    "Dialog Ratio" value switched on, either the integrated loudness (measured speech share below
    the profile's threshold) or the dialogue-gated loudness (at or above it) is judged, never
    both; switched off, the integrated loudness is always judged and the dialogue-gated loudness
    never.

    Holds a reference to the profile (normally the manager's active one): it sees edits of it
    and must be replaced before that profile goes away. Message thread. */
class DialogAwareChecker : public CheckerBase
{
public:
    static constexpr const char* compliantText = "compliant";
    static constexpr const char* notCompliantText = "not compliant";
    static constexpr const char* notMeaningfulText = "not meaningful";
    static constexpr const char* dialogGatedText = "Dialog-gated Loudness used";
    static constexpr const char* nonDialogGatedText = "Non Dialog-gated Loudness used";

    /** The engine's measurement state in which measured data exist and the measurement does not
        run; the report always judges in it. */
    static constexpr int pausedState = 2;

    /** `speechRatio` reads the measured share of speech in percent (the engine's published
        "Dialog Ratio"; -1 while nothing was measured); it is read on every decision. */
    DialogAwareChecker (const Processing::Profile& profile, std::function<float()> speechRatio);

    /** Reads the speech share from the engine's published "Dialog Ratio", which must outlive the checker. */
    DialogAwareChecker (const Processing::Profile& profile, const RealtimeParameter<float>& speechRatioParameter)
        : DialogAwareChecker (profile, [&speechRatioParameter] { return speechRatioParameter.value.load(); })
    {
    }

    /** @throws const char* `Processing::Profile::valueNotFoundText` for "Integrated Loudness" or
        "Dialog Loudness" when the profile has no "Dialog Ratio" value; callers on timers,
        callbacks and threads must catch it. */
    bool isRelevant (const RealtimeParameterIdentifier& identifier) const override;

    /** Counts every value: one without a measured value fails the verdict (relevant or not);
        relevant mandatory and switched-on optional values must comply. No lookup: not compliant,
        empty text. A profile without values is compliant.
        @throws what `isRelevant` and `measured` throw; callers on timers, callbacks and threads
        must catch it. */
    CheckResult checkAll (const MeasuredValueLookup& measured, int state) const override;

    /** "Dialog Ratio": always compliant, with the text saying which loudness is judged.
        Integrated, dialogue-gated loudness and loudness range while `state` is not paused:
        compliant, "not meaningful". Otherwise a value carrying "max. @" must lie below the upper
        bound, one carrying "min. @" above it, any other in [lower, upper). NaN never complies.
        Never throws. */
    CheckResult checkValue (const RealtimeParameterIdentifier& measuredIdentifier, float measuredValue,
                            const Processing::Value& value, int state) const override;

    /** `checkValue` for a published value: its identifier and current value. */
    CheckResult checkValue (const RealtimeParameter<float>& measured, const Processing::Value& value, int state) const
    {
        return checkValue (measured.identifier, measured.value.load(), value, state);
    }

private:
    float readSpeechRatio() const;

    const Processing::Profile& profile;
    std::function<float()> speechRatio;
};

} // namespace Compliancy
