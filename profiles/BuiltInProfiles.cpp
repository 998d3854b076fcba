/*
 * Turns a constant table of loudness standards and delivery targets into profiles. Each row passes
 * through `describe`, which fills a description from the columns, adds the base parameter sets and
 * applies the row's gate change; `Profile::fromDescription` then makes the profile. Lookup and
 * registration both start from a newly built list, so edits to a profile in use never reach the
 * defaults. Row order matters, since it is the order of registration and the first row can become
 * the active profile.
 */
#include "profiles/BuiltInProfiles.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileKeys.h"
#include "profiles/ProfileManager.h"

namespace Processing
{

namespace
{
// Base parameter sets of the measuring units: A for integrated and momentary loudness, B for
// loudness range and short-term loudness, C for dialogue-gated loudness.
juce::NamedValueSet baseSetA()
{
    // A block of 0.4 s that advances by 0.1 s shares 0.3 s, or 75 percent, with the one before it.
    return { { Keys::hopSizeInSec, 0.1 }, { Keys::blockSizeInSec, 0.4 },
             { Keys::absoluteGatingThresholdInLUFS, -70 }, { Keys::relativeGatingThresholdInLU, -10 } };
}

juce::NamedValueSet baseSetB()
{
    // The same hop with 3 s blocks makes neighbours share 2.9 s. The relative threshold is 10 LU
    // lower than in set A.
    return { { Keys::hopSizeInSec, 0.1 }, { Keys::blockSizeInSec, 3.0 },
             { Keys::absoluteGatingThresholdInLUFS, -70 }, { Keys::relativeGatingThresholdInLU, -20 } };
}

juce::NamedValueSet baseSetC()
{
    // Holds no relative threshold; among the rows, only the AGCOM change adds one.
    return { { Keys::absoluteGatingThresholdInLUFS, -70 } };
}

/** One row of the table; the dialogue target equals the integrated target in every record. */
struct Row
{
    // The rows are initialised by position, so the fields must keep the order of the table's
    // columns. Several neighbours are plain floats, and swapping two of them would still compile.
    // The name is also the key for `findBuiltInProfile`: after renaming a row, the old name finds
    // nothing.
    const char* name;
    const char* unit;
    float target;
    float integratedTolerance;
    float dialogTolerance;
    // In percent: 50 stands for half.
    float speechRatio;
    float maxTruePeak;
    std::optional<float> maxShortTerm;
    bool isMaxShortTermMandatory;
    // Names the one deviation from the base sets a row can have; `describe` carries it out.
    enum Changes { none, agcomRelativeGate, wideAbsoluteGate } changes;
    bool dialogRatioEnabled;
};

ProfileDescription describe (const Row& row)
{
    ProfileDescription d;
    d.name = row.name;
    d.integratedTarget = row.target;
    d.integratedTolerance = row.integratedTolerance;
    d.dialogTarget = row.target;
    d.dialogTolerance = row.dialogTolerance;
    d.speechRatioThresholdInPercent = row.speechRatio;
    d.maxTruePeak = row.maxTruePeak;
    // Has no column in the table, so the true peak limit is mandatory in every built-in profile.
    d.isTruePeakMandatory = true;
    d.maxShortTerm = row.maxShortTerm;
    d.isMaxShortTermMandatory = row.isMaxShortTermMandatory;
    d.unit = row.unit;
    d.relativeUnit = "LU";
    // The base sets are returned by value, so the changes below touch this description alone.
    d.integratedMomentaryProperties = baseSetA();
    d.rangeShortTermProperties = baseSetB();
    d.dialogProperties = baseSetC();

    switch (row.changes)
    {
        case Row::agcomRelativeGate:
            // Replaces the -10 of set A. The range and short-term set keeps its -20.
            d.integratedMomentaryProperties.set (Keys::relativeGatingThresholdInLU, -8);
            // Set C has no such entry, so here `set` adds one instead of replacing it.
            d.dialogProperties.set (Keys::relativeGatingThresholdInLU, -8);
            break;
        case Row::wideAbsoluteGate:
            // Moves the absolute threshold from -70 to -200 in all three sets, far below any usual
            // programme level, so this gate hardly excludes anything. The relative thresholds stay
            // at -10 and -20. The loop goes over pointers because the sets themselves must change,
            // not copies.
            for (auto* set : { &d.integratedMomentaryProperties, &d.rangeShortTermProperties, &d.dialogProperties })
                set->set (Keys::absoluteGatingThresholdInLUFS, -200);
            break;
        case Row::none:
            break;
    }
    return d;
}

// An empty value rather than a number: a target of -24 leads to a limit of -19, one of -14 to -9.
// The two Short-Content rows write out -18, which equals -23 + 5, because there the limit is a
// mandatory value of its own.
constexpr std::optional<float> plusFive {}; // the short-term limit follows the target (+5)

// clang-format off
const Row rows[] = {
    // name                                   unit    T      tolI  tolD  ratio  TP    maxShortTerm  STmand changes                 ratioOn
    { "ITU-R BS.1770-4",                      "LKFS", -24.f, 1.0f, 1.0f, 50.f,  0.f, plusFive,      false, Row::none,              false },
    { "EBU R128 ('11)",                       "LUFS", -23.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "EBU R128 ('14)",                       "LUFS", -23.f, 0.5f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "EBU R128 ('16) Short-Content",         "LUFS", -23.f, 0.5f, 0.5f, 50.f, -1.f, -18.f,         true,  Row::none,              false },
    { "EBU R128 ('20)",                       "LUFS", -23.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "EBU R128 ('20) Short-Content",         "LUFS", -23.f, 0.2f, 1.0f, 50.f, -1.f, -18.f,         true,  Row::none,              false },
    { "ATSC A-85 ('13)",                      "LUFS", -24.f, 2.0f, 2.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "ARIB TR-B32 ('13)",                    "LUFS", -24.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "AGCOM 219/09/CSP",                     "LUFS", -24.f, 0.5f, 0.5f, 50.f, -2.f, plusFive,      false, Row::agcomRelativeGate, false },
    { "FreeTV OP-59 ('13)",                   "LKFS", -24.f, 1.0f, 1.0f, 50.f, -2.f, plusFive,      false, Row::wideAbsoluteGate,  false },
    { "Amazon Music/Alexa",                   "LUFS", -14.f, 1.0f, 1.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "Apple Music",                          "LUFS", -16.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "Apple Podcast",                        "LUFS", -16.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "Deezer Online Streaming",              "LUFS", -15.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "Spotify Loud",                         "LUFS", -11.f, 1.0f, 1.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "Spotify",                              "LUFS", -14.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "Tidal",                                "LUFS", -14.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "YouTube",                              "LUFS", -14.f, 1.0f, 1.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "Sony ASWG-R001 Home",                  "LKFS", -24.f, 2.0f, 2.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "Sony ASWG-R001 Portable",              "LKFS", -18.f, 2.0f, 2.0f, 50.f, -1.f, plusFive,      false, Row::none,              false },
    { "HBO",                                  "LUFS", -24.f, 2.0f, 2.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "Disney",                               "LUFS", -24.f, 2.0f, 2.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "Starz",                                "LUFS", -24.f, 2.0f, 2.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "US/Canada/Puerto Rico TV Broadcast",   "LUFS", -24.f, 2.0f, 2.0f, 50.f, -2.f, plusFive,      false, Row::none,              false },
    { "Dialog LKFS",                          "LKFS", -27.f, 2.0f, 2.0f,  0.f, -2.f, plusFive,      false, Row::wideAbsoluteGate,  true  },
    { "Netflix",                              "LKFS", -27.f, 2.0f, 2.0f,  0.f, -2.f, plusFive,      false, Row::wideAbsoluteGate,  true  },
};
// clang-format on
} // namespace

std::vector<Profile> createBuiltInProfiles()
{
    std::vector<Profile> profiles;
    profiles.reserve (std::size (rows));
    for (const auto& row : rows)
    {
        auto profile = Profile::fromDescription (describe (row));
        // The description carries the threshold but not this switch, so it is set on the finished
        // profile. Just the last two rows use it, both with a threshold of 0: any measured speech
        // share, even 0 percent, then selects the dialogue-gated loudness.
        if (row.dialogRatioEnabled)
            profile.setValueEnabled (ParameterIdentifiers::dialogRatio(), true);
        profiles.push_back (std::move (profile));
    }
    return profiles;
}

std::optional<Profile> findBuiltInProfile (const juce::Identifier& name)
{
    // Builds the whole list to find one entry. The temporary vector lives until the loop ends, and
    // the return copies the match out of it. Names must match exactly: "Spotify" does not find
    // "Spotify Loud".
    for (auto& profile : createBuiltInProfiles())
        if (profile.identifier == name)
            return profile;
    return std::nullopt;
}

void addBuiltInProfiles (ProfileManager& manager)
{
    // The second argument is worked out anew for each profile. With an empty manager it is true
    // for "ITU-R BS.1770-4" and false from then on, because the list is no longer empty; a manager
    // that already holds profiles gets false throughout.
    for (const auto& profile : createBuiltInProfiles())
        manager.addProfile (profile, manager.getProfiles().empty());
}

} // namespace Processing
