/*
 * Judges measured loudness figures against built-in profiles and checks both the single verdicts
 * and the overall one. Most tests build a Fixture, which owns a profile and a speech ratio; its
 * checker reads both at each question, so a test can change them and ask again. The ratio decides
 * whether integrated or dialogue loudness is relevant, the measuring state decides whether
 * loudness figures are judged at all, and checkAll combines the values through a lookup that may
 * have no answer. The last tests replace that lookup with data providers and the ratio with a
 * published parameter.
 */
#include "profiles/BuiltInProfiles.h"
#include "profiles/DialogAwareChecker.h"
#include "profiles/identifiers/ParameterIdentifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>

using Compliancy::CheckResult;
using Compliancy::DialogAwareChecker;
using Processing::Profile;
namespace Ids = ParameterIdentifiers;

namespace
{
// The states passed to the checker. Values with a band, such as integrated loudness, are judged
// only when paused and are "not meaningful" otherwise; upper limits are judged while measuring
// too.
constexpr int idle = 0, measuring = 1, paused = 2;

// An unknown name records a failure and gives an empty profile, so the calling test goes on
// without reading an empty optional.
Profile builtIn (const char* name)
{
    auto profile = Processing::findBuiltInProfile (juce::Identifier (name));
    EXPECT_TRUE (profile.has_value()) << name;
    return profile.value_or (Profile());
}

/** A checker over `profile` whose measured speech ratio the test sets. */
struct Fixture
{
    // The lambda captures this, and the checker follows the profile member, so a Fixture must stay
    // where it was built; a copy's checker would still look at the first object.
    explicit Fixture (Profile p) : profile (std::move (p)), checker (profile, [this] { return ratio; }) {}

    // Takes the limit from the profile under the same identifier, so the profile has to contain
    // id. The default state is paused, in which bands are judged.
    CheckResult check (const RealtimeParameterIdentifier& id, float measured, int state = paused) const
    {
        return checker.checkValue (id, measured, profile.getValue (id), state);
    }

    // Has to be declared before the checker: members are initialised in this order, and the
    // checker is built from the finished profile.
    Profile profile;
    // Negative means that nothing has been measured yet, which is below even a threshold of 0.
    float ratio = -1.0f;
    DialogAwareChecker checker;
};

/** Measured values by identifier; identifiers left out have no value for the range. */
Compliancy::MeasuredValueLookup measuredValues (std::map<RealtimeParameterIdentifier, double> values)
{
    // Captures the map by value because the returned function outlives the parameter.
    return [values] (const RealtimeParameterIdentifier& id) -> std::optional<double>
    {
        const auto found = values.find (id);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

// Passes for EBU R128 ('20), though not each figure would pass alone: dialogue at -40 is
// irrelevant there, and momentary loudness at -10 and the range at 5 are optional and switched
// off. The tests below change one figure or switch at a time.
std::map<RealtimeParameterIdentifier, double> compliantMeasurement()
{
    return { { Ids::integratedLoudness(), -23.0 }, { Ids::dialogLoudness(), -40.0 }, { Ids::dialogRatio(), 10.0 },
             { Ids::maxTruePeak(), -1.5 },        { Ids::maxMomentaryLoudness(), -10.0 },
             { Ids::maxShortTermLoudness(), -30.0 }, { Ids::loudnessRange(), 5.0 } };
}
} // namespace

TEST (DialogAwareChecker, IntegratedLoudnessIsJudgedInsideItsBandUpperBoundExcluded)
{
    Fixture f (builtIn ("EBU R128 ('20)"));
    struct Case
    {
        float measured;
        int state;
        bool compliant;
        const char* text;
    };
    // The target of -23 with a tolerance of 1 gives a band from -24, included, to -22, excluded.
    // NaN compares false with both edges and so fails. Outside the paused state the verdict is
    // compliant with its own text, whatever the figure.
    const Case cases[] = {
        { -22.5f, paused, true, "compliant" },
        { -22.0f, paused, false, "not compliant" },       // upper edge
        { -24.0f, paused, true, "compliant" },            // lower edge
        { -24.01f, paused, false, "not compliant" },
        { -22.0f, measuring, true, "not meaningful" },
        { -40.0f, idle, true, "not meaningful" },
        { std::numeric_limits<float>::quiet_NaN(), paused, false, "not compliant" },
    };
    for (const auto& c : cases)
    {
        const auto result = f.check (Ids::integratedLoudness(), c.measured, c.state);
        EXPECT_EQ (result.compliant, c.compliant) << c.measured << " state " << c.state;
        EXPECT_EQ (result.text, c.text) << c.measured << " state " << c.state;
    }
}

TEST (DialogAwareChecker, LimitsAreUpperForMaximaAndLowerForMinima)
{
    // The true-peak limit of this profile is -1 and the short-term limit is -18. A maximum must
    // stay strictly below its limit, and NaN fails that comparison as well.
    Fixture f (builtIn ("EBU R128 ('20)"));
    EXPECT_TRUE (f.check (Ids::maxTruePeak(), -1.2f, measuring).compliant); // limits are judged while measuring too
    EXPECT_FALSE (f.check (Ids::maxTruePeak(), -1.0f).compliant);         // exactly at the limit
    EXPECT_FALSE (f.check (Ids::maxTruePeak(), 0.5f).compliant);
    EXPECT_FALSE (f.check (Ids::maxTruePeak(), std::numeric_limits<float>::quiet_NaN()).compliant);
    EXPECT_TRUE (f.check (Ids::maxShortTermLoudness(), -18.1f).compliant);
    EXPECT_FALSE (f.check (Ids::maxShortTermLoudness(), -18.0f).compliant);

    // A minimum must lie above the limit.
    const RealtimeParameterIdentifier minTruePeak (Ids::truePeak(), Ids::Modifier::min());
    // The profile has no minimum of its own, so the maximum's limit of -1 is borrowed. The
    // modifier in the identifier turns the comparison round: -0.5 passes, and -1 fails because
    // equality is not enough.
    const auto& limit = f.profile.getValue (Ids::maxTruePeak());
    EXPECT_TRUE (f.checker.checkValue (minTruePeak, -0.5f, limit, paused).compliant);
    EXPECT_FALSE (f.checker.checkValue (minTruePeak, -1.0f, limit, paused).compliant);
}

TEST (DialogAwareChecker, LoudnessRangeWithAnEmptyBandNeverComplies)
{
    Fixture f (builtIn ("EBU R128 ('20)"));
    // The value is 10 with a tolerance of 0, so the band runs from 10 to 10 with its upper edge
    // excluded and contains nothing, not even 10 itself.
    for (float lra : { 0.0f, 5.0f, 10.0f, 15.0f })
        EXPECT_FALSE (f.check (Ids::loudnessRange(), lra).compliant) << lra;
    EXPECT_EQ (f.check (Ids::loudnessRange(), 10.0f, measuring).text, "not meaningful");
}

TEST (DialogAwareChecker, SpeechRatioChoosesBetweenIntegratedAndDialogueLoudness)
{
    struct Case
    {
        const char* profile;
        bool enableRatio;
        float threshold;
        float ratio;
        bool integratedRelevant;
        const char* ratioText;
    };
    // Reaching the threshold is enough for dialogue loudness. Against 0, a ratio of 0 already
    // selects it and only -1 does not; against 50, 49.9 keeps integrated loudness and 50 switches
    // over.
    const Case cases[] = {
        { "Netflix", false, 0, 0.0f, false, "Dialog-gated Loudness used" },
        { "Netflix", false, 0, 30.0f, false, "Dialog-gated Loudness used" },
        { "Netflix", false, 0, 100.0f, false, "Dialog-gated Loudness used" },
        { "Netflix", false, 0, -1.0f, true, "Non Dialog-gated Loudness used" }, // nothing measured yet
        { "Spotify", true, 50, 49.9f, true, "Non Dialog-gated Loudness used" },
        { "Spotify", true, 50, 50.0f, false, "Dialog-gated Loudness used" },
    };
    for (const auto& c : cases)
    {
        Fixture f (builtIn (c.profile));
        // Needed for the rows whose profile has the ratio switched off, where the checker would
        // otherwise ignore it.
        if (c.enableRatio)
            f.profile.setValueEnabled (Ids::dialogRatio(), true);
        f.ratio = c.ratio;
        const auto label = std::string (c.profile) + " ratio " + std::to_string (c.ratio);
        EXPECT_EQ (f.checker.isRelevant (Ids::integratedLoudness()), c.integratedRelevant) << label;
        // Exactly one of the two loudness values is relevant at a time.
        EXPECT_EQ (f.checker.isRelevant (Ids::dialogLoudness()), ! c.integratedRelevant) << label;
        EXPECT_FALSE (f.checker.isRelevant (Ids::dialogRatio())) << label;

        // The ratio itself cannot fail. Its text only tells which loudness is in use, and it does
        // so while measuring too.
        const auto ratioResult = f.check (Ids::dialogRatio(), c.ratio, measuring);
        EXPECT_TRUE (ratioResult.compliant) << label;
        EXPECT_EQ (ratioResult.text, c.ratioText) << label;
    }
}

TEST (DialogAwareChecker, WithTheRatioOffOnlyIntegratedLoudnessAndEnabledValuesAreRelevant)
{
    Fixture f (builtIn ("Spotify"));
    // 99 lies above the profile's threshold of 50, yet it changes nothing while the ratio is
    // switched off.
    for (float ratio : { -1.0f, 0.0f, 99.0f })
    {
        f.ratio = ratio;
        EXPECT_TRUE (f.checker.isRelevant (Ids::integratedLoudness()));
        EXPECT_FALSE (f.checker.isRelevant (Ids::dialogLoudness()));
    }
    // A mandatory value is relevant without being enabled; the optional momentary maximum below
    // needs the switch.
    EXPECT_TRUE (f.checker.isRelevant (Ids::maxTruePeak()));
    EXPECT_FALSE (f.checker.isRelevant (Ids::maxMomentaryLoudness()));
    f.profile.setValueEnabled (Ids::maxMomentaryLoudness(), true); // the checker sees edits of its profile
    EXPECT_TRUE (f.checker.isRelevant (Ids::maxMomentaryLoudness()));
    EXPECT_FALSE (f.checker.isRelevant (Ids::dialogLoudnessRange())); // not in the profile
}

TEST (DialogAwareChecker, CheckAllCountsMandatoryEnabledAndMissingValues)
{
    Fixture f (builtIn ("EBU R128 ('20)"));
    f.ratio = 10.0f;

    // Optional values that are switched off do not count, even when they fail (maxMomentary -10).
    EXPECT_TRUE (f.checker.checkAll (measuredValues (compliantMeasurement()), paused).compliant);
    EXPECT_EQ (f.checker.checkAll (measuredValues (compliantMeasurement()), paused).text, "compliant");

    auto loudPeak = compliantMeasurement();
    // Exactly at the limit of -1, which already fails.
    loudPeak[Ids::maxTruePeak()] = -1.0;
    EXPECT_EQ (f.checker.checkAll (measuredValues (loudPeak), paused).text, "not compliant");

    // An irrelevant value without data still fails the verdict.
    auto noDialog = compliantMeasurement();
    // At -40 this value did no harm, but once it is gone the lookup has no answer for it. Missing
    // data is therefore judged apart from relevance.
    noDialog.erase (Ids::dialogLoudness());
    EXPECT_FALSE (f.checker.checkAll (measuredValues (noDialog), paused).compliant);

    f.profile.setValueEnabled (Ids::maxMomentaryLoudness(), true);
    // The same figures as at the start now fail: momentary loudness at -10 exceeds its limit of
    // -23 + 8 = -15 and counts once enabled.
    EXPECT_FALSE (f.checker.checkAll (measuredValues (compliantMeasurement()), paused).compliant);

    // Loudness figures are not meaningful while measuring.
    f.profile.setValueEnabled (Ids::maxMomentaryLoudness(), false);
    auto quiet = compliantMeasurement();
    // Far below the band's lower edge of -24, so it fails when paused and is passed over while
    // measuring. The peak of -1.5 is still judged then, and it is within its limit.
    quiet[Ids::integratedLoudness()] = -40.0;
    EXPECT_FALSE (f.checker.checkAll (measuredValues (quiet), paused).compliant);
    EXPECT_TRUE (f.checker.checkAll (measuredValues (quiet), measuring).compliant);
}

TEST (DialogAwareChecker, CheckAllWithoutSourcesOrValues)
{
    Fixture f (builtIn ("EBU R128 ('20)"));
    // An empty function as lookup gives a failing verdict with an empty text, which tells it apart
    // from a judged "not compliant".
    const auto noSources = f.checker.checkAll ({}, paused);
    EXPECT_FALSE (noSources.compliant);
    EXPECT_TRUE (noSources.text.empty());

    // A profile without values has nothing that could fail or be missing, so it complies.
    Fixture empty { Profile() };
    EXPECT_TRUE (empty.checker.checkAll (measuredValues ({}), paused).compliant);
}

TEST (DialogAwareChecker, MissingRatioValueThrowsTheFixedText)
{
    Profile profile = builtIn ("Spotify");
    // Relies on the fixed order of the values, in which the ratio is the third. It is removed
    // before the Fixture takes its copy.
    profile.values.erase (profile.values.begin() + 2); // "Dialog Ratio"
    Fixture f (profile);
    for (const auto* id : { &Ids::integratedLoudness(), &Ids::dialogLoudness() })
    {
        try
        {
            f.checker.isRelevant (*id);
            // Without this line the test would pass when nothing is thrown.
            ADD_FAILURE() << "no exception";
        }
        catch (const char* text)
        {
            // The exception is a plain text and not a std::exception, so it has to be caught as
            // const char*.
            EXPECT_STREQ (text, "cant find value for identifier");
        }
    }
    // The peak's relevance does not depend on the ratio, so the missing value does not matter
    // here.
    EXPECT_TRUE (f.checker.isRelevant (Ids::maxTruePeak()));
}

namespace
{
struct FakeRange
{
    int start, end;
};

// Offers the two calls that measuredValuesOf makes on a provider. The length of the range is added
// to the value, so the result depends on the range passed in: -24 over one second gives -23.
struct FakeProvider
{
    bool hasValue (const FakeRange& r) const { return r.end > r.start; }
    double getValue (const FakeRange& r) const { return value + (r.end - r.start); }
    double value;
};
} // namespace

TEST (DialogAwareChecker, MeasuredValuesComeFromDataProvidersForTheRange)
{
    std::map<RealtimeParameterIdentifier, FakeProvider*> providers;
    // Listed in the order of the profile's values, because the loop below pairs them by index.
    // With the one second added they become -23, -39, 10, -1.5, -29, -29 and 5, which complies.
    FakeProvider providerObjects[7] = { { -24.0 }, { -40.0 }, { 9.0 }, { -2.5 }, { -30.0 }, { -30.0 }, { 4.0 } };
    const auto profile = builtIn ("EBU R128 ('20)");
    for (std::size_t i = 0; i < profile.values.size(); ++i)
        providers[profile.values[i].identifier] = &providerObjects[i];

    Fixture f (profile);
    const FakeRange oneSecond { 0, 1 };
    EXPECT_TRUE (f.checker.checkAll (Compliancy::measuredValuesOf (providers, oneSecond), paused).compliant);

    // Start equals end, so hasValue is false for each provider and all the values count as
    // missing.
    const FakeRange empty { 5, 5 };
    EXPECT_FALSE (f.checker.checkAll (Compliancy::measuredValuesOf (providers, empty), paused).compliant);

    providers.erase (Ids::loudnessRange());
    // A value without a provider throws, whereas a provider without data only fails the verdict.
    // This holds even for the loudness range, which is optional and switched off here.
    EXPECT_THROW (f.checker.checkAll (Compliancy::measuredValuesOf (providers, oneSecond), paused), std::out_of_range);
}

TEST (DialogAwareChecker, JudgesPublishedValuesDirectly)
{
    const auto profile = builtIn ("Netflix");
    RealtimeParameter<float> ratio (Ids::dialogRatio(), -1.0f);
    const DialogAwareChecker checker (profile, ratio);
    // The ratio of -1 is below this profile's threshold of 0; after 40 is stored, dialogue
    // loudness takes over without a new checker.
    EXPECT_TRUE (checker.isRelevant (Ids::integratedLoudness()));
    ratio.value.store (40.0f); // read on every decision
    EXPECT_TRUE (checker.isRelevant (Ids::dialogLoudness()));

    const RealtimeParameter<float> peak (Ids::maxTruePeak(), -2.0f);
    // This overload takes the identifier and the figure from the parameter itself. The peak of -2
    // lies exactly at the profile's limit and therefore fails.
    EXPECT_EQ (checker.checkValue (peak, profile.getValue (Ids::maxTruePeak()), paused).text, "not compliant");
}
