// Every built-in profile against the published table of targets, limits and gate settings.

#include "profiles/BuiltInProfiles.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileKeys.h"

#include <gtest/gtest.h>

using Processing::Profile;
using Processing::Value;
namespace Ids = ParameterIdentifiers;
namespace Keys = Processing::Keys;

namespace
{
// Picks the gate settings that expectedSet spells out. The absolute gate is -70 except for
// wideAbsolute, which lowers it to -200. The relative gate of the first set is -10 except for
// agcom, which uses -8 and also adds a relative gate to the dialog set.
enum class Gates { standard, agcom, wideAbsolute };

// One table row. Rows are matched to createBuiltInProfiles() by position, not by name, so a
// profile added or moved there needs the same change at the same place here. The momentary limit
// has no column because the test derives it from the target.
struct Expected
{
    const char* name;
    const char* unit;
    // The target serves twice, as the expected value and as the reference of the relative scale,
    // for both integrated and dialog loudness. The tolerances are half widths in LU: 0.5 around
    // -23 is stored as the offsets -0.5 and 0.5.
    float target, integratedTolerance, dialogTolerance;
    // In percent, on a scale from 0 to 100. The rows that have the ratio switched on expect 0, the
    // others 50.
    float speechRatio;
    float maxTruePeak;
    // An absolute level, not an offset: with a target of -23 the entry is -18, not 5.
    float maxShortTerm;          // the limit itself
    // It also selects the reference of the relative scale: the limit itself when true, the target
    // when false.
    bool shortTermIsMandatory;   // and its type: true only where the limit is explicit
    Gates gates;
    bool dialogRatioEnabled;
};

// clang-format off
const Expected table[] = {
    { "ITU-R BS.1770-4",                    "LKFS", -24, 1,   1,   50,  0, -19, false, Gates::standard,     false },
    { "EBU R128 ('11)",                     "LUFS", -23, 1,   1,   50, -1, -18, false, Gates::standard,     false },
    { "EBU R128 ('14)",                     "LUFS", -23, 0.5, 1,   50, -1, -18, false, Gates::standard,     false },
    { "EBU R128 ('16) Short-Content",       "LUFS", -23, 0.5, 0.5, 50, -1, -18, true,  Gates::standard,     false },
    { "EBU R128 ('20)",                     "LUFS", -23, 1,   1,   50, -1, -18, false, Gates::standard,     false },
    { "EBU R128 ('20) Short-Content",       "LUFS", -23, 0.2, 1,   50, -1, -18, true,  Gates::standard,     false },
    { "ATSC A-85 ('13)",                    "LUFS", -24, 2,   2,   50, -2, -19, false, Gates::standard,     false },
    { "ARIB TR-B32 ('13)",                  "LUFS", -24, 1,   1,   50, -1, -19, false, Gates::standard,     false },
    { "AGCOM 219/09/CSP",                   "LUFS", -24, 0.5, 0.5, 50, -2, -19, false, Gates::agcom,        false },
    { "FreeTV OP-59 ('13)",                 "LKFS", -24, 1,   1,   50, -2, -19, false, Gates::wideAbsolute, false },
    { "Amazon Music/Alexa",                 "LUFS", -14, 1,   1,   50, -2,  -9, false, Gates::standard,     false },
    { "Apple Music",                        "LUFS", -16, 1,   1,   50, -1, -11, false, Gates::standard,     false },
    { "Apple Podcast",                      "LUFS", -16, 1,   1,   50, -1, -11, false, Gates::standard,     false },
    { "Deezer Online Streaming",            "LUFS", -15, 1,   1,   50, -1, -10, false, Gates::standard,     false },
    { "Spotify Loud",                       "LUFS", -11, 1,   1,   50, -2,  -6, false, Gates::standard,     false },
    { "Spotify",                            "LUFS", -14, 1,   1,   50, -1,  -9, false, Gates::standard,     false },
    { "Tidal",                              "LUFS", -14, 1,   1,   50, -1,  -9, false, Gates::standard,     false },
    { "YouTube",                            "LUFS", -14, 1,   1,   50, -1,  -9, false, Gates::standard,     false },
    { "Sony ASWG-R001 Home",                "LKFS", -24, 2,   2,   50, -1, -19, false, Gates::standard,     false },
    { "Sony ASWG-R001 Portable",            "LKFS", -18, 2,   2,   50, -1, -13, false, Gates::standard,     false },
    { "HBO",                                "LUFS", -24, 2,   2,   50, -2, -19, false, Gates::standard,     false },
    { "Disney",                             "LUFS", -24, 2,   2,   50, -2, -19, false, Gates::standard,     false },
    { "Starz",                              "LUFS", -24, 2,   2,   50, -2, -19, false, Gates::standard,     false },
    { "US/Canada/Puerto Rico TV Broadcast", "LUFS", -24, 2,   2,   50, -2, -19, false, Gates::standard,     false },
    { "Dialog LKFS",                        "LKFS", -27, 2,   2,    0, -2, -22, false, Gates::wideAbsolute, true  },
    { "Netflix",                            "LKFS", -27, 2,   2,    0, -2, -22, false, Gates::wideAbsolute, true  },
};
// clang-format on

/** (name, value) pairs of a parameter set, in order, with the value's type kept in the text. */
std::vector<std::string> describe (const juce::NamedValueSet& set)
{
    // The type suffix makes a setting that changed from int to double fail even where the numbers
    // are equal. Types other than int and double all read as "other", which no expected text
    // contains.
    std::vector<std::string> items;
    for (const auto& p : set)
        items.push_back (p.name.toString().toStdString() + "=" + p.value.toString().toStdString()
                         + (p.value.isInt() ? " int" : p.value.isDouble() ? " double" : " other"));
    return items;
}

// The texts describe() should give for one parameter set: 'A' for the first set, 'B' for the
// second, and another letter for the dialog set. The vectors are compared element by element, so
// the order of the settings counts as well as their values.
std::vector<std::string> expectedSet (char base, Gates gates)
{
    // With wideAbsolute, for example, 'A' becomes hop size 0.1, block size 0.4, absolute gate -200
    // and relative gate -10.
    const std::string absolute = gates == Gates::wideAbsolute ? "-200" : "-70";
    const std::string relativeA = gates == Gates::agcom ? "-8" : "-10";
    const std::string abs = "absoluteGatingThresholdInLUFS=" + absolute + " int";
    if (base == 'A')
        return { "hopSizeInSec=0.1 double", "blockSizeInSec=0.4 double", abs, "relativeGatingThresholdInLU=" + relativeA + " int" };
    // The relative gate is -20 here for all three kinds of gates; only the absolute gate varies.
    if (base == 'B')
        return { "hopSizeInSec=0.1 double", "blockSizeInSec=3.0 double", abs, "relativeGatingThresholdInLU=-20 int" };
    // The dialog set has no hop or block size, and it carries a relative gate only in the agcom
    // case.
    if (gates == Gates::agcom)
        return { abs, "relativeGatingThresholdInLU=-8 int" };
    return { abs };
}

// Expects a scale of exactly two points, with start at position 0 and end at position 1. The size
// is asserted first because the points are then indexed; a failed assertion leaves only this
// helper, and the calling test goes on with its next check.
void expectScale (const tulmar::ScaleDescription& scale, float start, float end, const std::string& text, const std::string& where)
{
    ASSERT_EQ (scale.getPoints().size(), 2u) << where;
    EXPECT_EQ (scale.getPoints()[0].value, start) << where;
    EXPECT_EQ (scale.getPoints()[0].position, 0.0f) << where;
    EXPECT_EQ (scale.getPoints()[1].value, end) << where;
    EXPECT_EQ (scale.getPoints()[1].position, 1.0f) << where;
    EXPECT_EQ (scale.getText(), text) << where;
}

// Compares one profile value field by field with exact float equality, which works because both
// sides come from the same short decimals. The tolerance must be symmetric around zero. For a
// tolerance of 0 the expected start is -0.0f, which compares equal to 0.
void expectValue (const Value& v, const RealtimeParameterIdentifier& id, Value::Type type, float value, float tolerance,
                  float relative, const std::string& relativeUnit, const std::string& where)
{
    EXPECT_EQ (v.identifier, id) << where;
    EXPECT_EQ (v.type, type) << where;
    EXPECT_EQ (v.value, value) << where;
    EXPECT_EQ (v.tolerance.getStart(), -tolerance) << where;
    EXPECT_EQ (v.tolerance.getEnd(), tolerance) << where;
    EXPECT_EQ (v.scaleRelative.value, relative) << where;
    EXPECT_EQ (v.scaleRelative.unitLabel, relativeUnit) << where;
}
} // namespace

TEST (BuiltInProfiles, EveryProfileMatchesTheTable)
{
    const auto profiles = Processing::createBuiltInProfiles();
    // Must hold before the loop, which uses one index for both the profiles and the table.
    ASSERT_EQ (profiles.size(), std::size (table));

    for (std::size_t row = 0; row < profiles.size(); ++row)
    {
        const auto& e = table[row];
        const auto& p = profiles[row];
        // Rows are counted from 1 in failure messages, so the first one reads "1 ITU-R BS.1770-4".
        const std::string where = std::to_string (row + 1) + " " + e.name;
        EXPECT_EQ (p.identifier.toString(), e.name) << where;

        // The seven values have a fixed order, and the checks below address them by index.
        ASSERT_EQ (p.values.size(), 7u) << where;
        const auto& v = p.values;
        const auto mandatoryIf = [] (bool b) { return b ? Value::mandatory : Value::optional; };
        expectValue (v[0], Ids::integratedLoudness(), Value::mandatory, e.target, e.integratedTolerance, e.target, "LU", where + " integrated");
        expectValue (v[1], Ids::dialogLoudness(), Value::mandatory, e.target, e.dialogTolerance, e.target, "LU", where + " dialog");
        expectValue (v[2], Ids::dialogRatio(), Value::parameter, e.speechRatio, 0, 0, "%", where + " ratio");
        expectValue (v[3], Ids::maxTruePeak(), Value::mandatory, e.maxTruePeak, 0, 0, "dB", where + " true peak");
        // The momentary limit lies 8 above the target in each profile: -23 gives -15. Its relative
        // scale still refers to the target.
        expectValue (v[4], Ids::maxMomentaryLoudness(), Value::optional, e.target + 8, 0, e.target, "LU", where + " momentary");
        // A mandatory limit of -18 is shown relative to -18. An optional one of -18 with a target
        // of -23 is shown relative to -23.
        expectValue (v[5], Ids::maxShortTermLoudness(), mandatoryIf (e.shortTermIsMandatory), e.maxShortTerm, 0,
                     e.shortTermIsMandatory ? e.maxShortTerm : e.target, "LU", where + " short term");
        expectValue (v[6], Ids::loudnessRange(), Value::optional, 10, 0, 0, "LU", where + " range");

        // Indices 0, 1, 4 and 5 are the loudness values, which share one range and carry the
        // profile's own unit. The ratio, the true peak and the loudness range have scales of their
        // own.
        for (int i : { 0, 1, 4, 5 })
            expectScale (v[(std::size_t) i].scale, -77, -5, e.unit, where + " loudness scale");
        expectScale (v[2].scale, 0, 100, "%", where + " ratio scale");
        expectScale (v[3].scale, -120, 6, "dBFS", where + " true-peak scale");
        expectScale (v[6].scale, 0, 30, "LU", where + " range scale");

        // The list must hold the dialog ratio and nothing else, or be empty; a further optional
        // value switched on by default fails here.
        if (e.dialogRatioEnabled)
            EXPECT_EQ (p.enabledOptionalValues, std::vector<RealtimeParameterIdentifier> { Ids::dialogRatio() }) << where;
        else
            EXPECT_TRUE (p.enabledOptionalValues.empty()) << where;

        // The four parameter sets also have a fixed order. Their identifiers are compared letter
        // by letter, so a respelled one fails even if its settings are right.
        ASSERT_EQ (p.algorithmProperties.size(), 4u) << where;
        EXPECT_EQ (p.algorithmProperties[0].identifier.toString(), "intergatedMomentary") << where;
        EXPECT_EQ (p.algorithmProperties[1].identifier.toString(), "rangeShortterm") << where;
        EXPECT_EQ (p.algorithmProperties[2].identifier.toString(), "dialog") << where;
        EXPECT_EQ (p.algorithmProperties[3].identifier.toString(), "truepeak") << where;
        EXPECT_EQ (describe (p.algorithmProperties[0].properties), expectedSet ('A', e.gates)) << where;
        EXPECT_EQ (describe (p.algorithmProperties[1].properties), expectedSet ('B', e.gates)) << where;
        EXPECT_EQ (describe (p.algorithmProperties[2].properties), expectedSet ('C', e.gates)) << where;
        // The true-peak set exists but has no settings.
        EXPECT_EQ (p.algorithmProperties[3].properties.size(), 0) << where;
    }
}

TEST (BuiltInProfiles, DialogRatioIsSwitchedOnOnlyWhereTheTableSaysSo)
{
    const auto netflix = Processing::findBuiltInProfile ("Netflix");
    const auto spotify = Processing::findBuiltInProfile ("Spotify");
    ASSERT_TRUE (netflix && spotify);
    // Both profiles contain the ratio value; they differ in whether it is enabled. This asks
    // through isValueEnabled, where the table test reads the list directly.
    EXPECT_TRUE (netflix->isValueEnabled (Ids::dialogRatio()));
    EXPECT_FALSE (spotify->isValueEnabled (Ids::dialogRatio()));
}

TEST (BuiltInProfiles, LookUpByNameGivesAFreshCopyOrNothing)
{
    EXPECT_FALSE (Processing::findBuiltInProfile ("Not A Profile").has_value());
    const auto tidal = Processing::findBuiltInProfile ("Tidal");
    ASSERT_TRUE (tidal.has_value());
    // Index 16 is the seventeenth row of the table, so a profile inserted before it shifts this
    // number. The comparison goes through the profile's operator!= and covers the content, not
    // just the name.
    EXPECT_FALSE (*tidal != Processing::createBuiltInProfiles()[16]);
}
