/*
 * Checks the identifiers of measured parameters, which consist of names and of modifiers,
 * templates whose "@" is replaced by the name. A table and a loop compare the predefined
 * identifiers with their expected texts; the other tests build identifiers from text, from name
 * lists, by adding modifiers to an existing identifier, or from a juce::var. Most expectations
 * rest on the text form, the modified names joined by ";", since it decides equality and becomes
 * invalid when there are no names.
 */
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/identifiers/RealtimeParameterIdentifier.h"

#include <gtest/gtest.h>

#include <map>

namespace Ids = ParameterIdentifiers;

namespace
{
// One predefined identifier with its expected texts. The long and short names are the longest and
// shortest names in textForm, so a middle name such as "Integrated" shows up in the text form
// only.
struct NamingCase
{
    const char* label;
    // A function pointer, so that building the table calls nothing and the identifier is first
    // fetched while the test runs.
    const RealtimeParameterIdentifier& (*identifier)();
    const char* textForm;
    const char* longName;
    const char* shortName;
};

// Names are not trimmed: the blank after the semicolon in the correlation case belongs to its
// short name.
const NamingCase namingCases[] = {
    { "hostTime", Ids::hostTime, "hostTime", "hostTime", "hostTime" },
    { "integrated", Ids::integratedLoudness, "Integrated Loudness;Integrated;IL", "Integrated Loudness", "IL" },
    { "dialog", Ids::dialogLoudness, "Dialog Loudness;Dialog IL;Dia IL", "Dialog Loudness", "Dia IL" },
    { "momentary", Ids::momentaryLoudness, "Momentary Loudness;Momentary;M", "Momentary Loudness", "M" },
    { "shortTerm", Ids::shortTermLoudness, "Short Term Loudness;Short Term;S", "Short Term Loudness", "S" },
    { "lra", Ids::loudnessRange, "Loudness Range;LRA", "Loudness Range", "LRA" },
    { "dialogLra", Ids::dialogLoudnessRange, "Dialog Loudness Range;Dia LRA", "Dialog Loudness Range", "Dia LRA" },
    { "dialogRatio", Ids::dialogRatio, "Dialog Ratio;Dia Ratio;Dia %", "Dialog Ratio", "Dia %" },
    { "correlation", Ids::lrCorrelation, "LR Correlation; LR Corr", "LR Correlation", " LR Corr" },
    { "truePeak", Ids::truePeak, "True Peak;TP", "True Peak", "TP" },
    { "maxMomentary", Ids::maxMomentaryLoudness, "max. Momentary Loudness;max. Momentary;max. M", "max. Momentary Loudness", "max. M" },
    { "maxShortTerm", Ids::maxShortTermLoudness, "max. Short Term Loudness;max. Short Term;max. S", "max. Short Term Loudness", "max. S" },
    { "minMomentary", Ids::minMomentaryLoudness, "min. Momentary Loudness;min. Momentary;min. M", "min. Momentary Loudness", "min. M" },
    { "minShortTerm", Ids::minShortTermLoudness, "min. Short Term Loudness;min. Short Term;min. S", "min. Short Term Loudness", "min. S" },
    { "maxTruePeak", Ids::maxTruePeak, "max. True Peak;max. TP", "max. True Peak", "max. TP" },
    { "truePeakPpm", Ids::truePeakPpm, "True Peak ppm;TP ppm", "True Peak ppm", "TP ppm" },
    { "truePeakHold", Ids::truePeakHold, "True Peak hold;TP hold", "True Peak hold", "TP hold" },
    { "truePeakHoldPpm", Ids::truePeakHoldPpm, "True Peak hold ppm;TP hold ppm", "True Peak hold ppm", "TP hold ppm" },
    { "momentaryPpm", Ids::momentaryLoudnessPpm, "Momentary Loudness ppm;Momentary ppm;M ppm", "Momentary Loudness ppm", "M ppm" },
    { "momentaryHold", Ids::momentaryLoudnessHold, "Momentary Loudness hold;Momentary hold;M hold", "Momentary Loudness hold", "M hold" },
    { "momentaryHoldPpm", Ids::momentaryLoudnessHoldPpm, "Momentary Loudness hold ppm;Momentary hold ppm;M hold ppm", "Momentary Loudness hold ppm", "M hold ppm" },
    { "shortTermPpm", Ids::shortTermLoudnessPpm, "Short Term Loudness ppm;Short Term ppm;S ppm", "Short Term Loudness ppm", "S ppm" },
    { "shortTermHold", Ids::shortTermLoudnessHold, "Short Term Loudness hold;Short Term hold;S hold", "Short Term Loudness hold", "S hold" },
    { "shortTermHoldPpm", Ids::shortTermLoudnessHoldPpm, "Short Term Loudness hold ppm;Short Term hold ppm;S hold ppm", "Short Term Loudness hold ppm", "S hold ppm" },
};
} // namespace

TEST (RealtimeParameterIdentifier, SystemIdentifiersHaveTheirTextFormAndNames)
{
    for (const auto& c : namingCases)
    {
        const auto& id = c.identifier();
        EXPECT_EQ (id.toString().toString(), c.textForm) << c.label;
        EXPECT_EQ (id.getLongName(), c.longName) << c.label;
        EXPECT_EQ (id.getShortName(), c.shortName) << c.label;
    }
    // Single-name constants keep their spelling.
    for (const auto* id : { &Ids::hostTimeInSeconds(), &Ids::hostTimeAfterJump(), &Ids::hostTimeRange(),
                            &Ids::measurementState(), &Ids::framesPerSecond(), &Ids::lraUpper(), &Ids::lraLower(),
                            &Ids::dialogLraUpper(), &Ids::dialogLraLower(), &Ids::lastLoudnessBlockIsGated(),
                            &Ids::measuredTimeRange(), &Ids::hasBeenResetSignal(), &Ids::errorId(),
                            &Ids::nextValidResultTime(), &Ids::totalAggregatedTimeInSeconds(), &Ids::isOfflineMode(),
                            &Ids::isRestoringState() })
    {
        // A single name needs no separator, so the text form must equal the name itself.
        EXPECT_EQ (id->getNames().size(), 1);
        EXPECT_EQ (id->toString().toString(), id->getNames()[0]);
    }
    // The loop only compares each identifier with itself and would not notice a changed spelling,
    // so a few are fixed here.
    EXPECT_EQ (Ids::lraUpper().toString().toString(), "LRA_UP");
    EXPECT_EQ (Ids::dialogLraLower().toString().toString(), "DIA_LRA_LOW");
    EXPECT_EQ (Ids::lastLoudnessBlockIsGated().toString().toString(), "LastLoudnessBlockIsGated");
}

TEST (RealtimeParameterIdentifier, TextIsSplitAtSeparatorsKeepingEmptyAndUntrimmedNames)
{
    struct Case
    {
        const char* text;
        juce::StringArray names;
    };
    // Two separators in a row give an empty name between them and a trailing one gives an empty
    // last name, but an empty text gives no names at all instead of one empty name.
    const Case cases[] = {
        { "LR Correlation; LR Corr", { "LR Correlation", " LR Corr" } },
        { "a;;b", { "a", "", "b" } },
        { "a;", { "a", "" } },
        { "", {} },
    };
    for (const auto& c : cases)
    {
        const RealtimeParameterIdentifier id (c.text);
        EXPECT_EQ (id.getNames(), c.names) << c.text;
        // Joining the names again must give back the exact input, which works only because empty
        // names and blanks are kept.
        EXPECT_EQ (id.toString().toString(), c.text);
    }
    EXPECT_FALSE (RealtimeParameterIdentifier ("").toString().isValid());
    EXPECT_EQ (RealtimeParameterIdentifier(), RealtimeParameterIdentifier (""));
}

TEST (RealtimeParameterIdentifier, ModifiersFoldInOrder)
{
    const RealtimeParameterIdentifier truePeak ("True Peak;TP");
    // Each construction wraps one more modifier around the result so far: "True Peak" becomes
    // "True Peak hold" and then "True Peak hold ppm".
    const RealtimeParameterIdentifier holdPpm (RealtimeParameterIdentifier (truePeak, "@ hold"), "@ ppm");
    const RealtimeParameterIdentifier ppmHold (RealtimeParameterIdentifier (truePeak, "@ ppm"), "@ hold");
    EXPECT_EQ (holdPpm.getModifierTemplate(), "@ hold ppm");
    EXPECT_EQ (holdPpm.getLongName(), "True Peak hold ppm");
    EXPECT_EQ (ppmHold.getLongName(), "True Peak ppm hold");
    // The order of modifiers is part of the identity, because it changes the text form.
    EXPECT_NE (holdPpm, ppmHold);

    // The earlier template takes the place of the "@" in the later one: "max. @" put into "@ hold"
    // gives "max. @ hold".
    const RealtimeParameterIdentifier maxHold (RealtimeParameterIdentifier (truePeak, "max. @"), "@ hold");
    EXPECT_EQ (maxHold.getModifierTemplate(), "max. @ hold");
    EXPECT_EQ (maxHold.getModifiedNames(), (juce::StringArray { "max. True Peak hold", "max. TP hold" }));

    // A name holding "@" is inserted as it is.
    EXPECT_EQ (RealtimeParameterIdentifier (RealtimeParameterIdentifier ("a@b"), "max. @").getLongName(), "max. a@b");

    const RealtimeParameterIdentifier maxIntegrated (Ids::integratedLoudness(), Ids::Modifier::max());
    // The modifier is applied to each name before joining, so the prefix appears three times and
    // not just once at the front of the text.
    EXPECT_EQ (maxIntegrated.toString().toString(), "max. Integrated Loudness;max. Integrated;max. IL");
    EXPECT_EQ (maxIntegrated.getLongName(), "max. Integrated Loudness");
    EXPECT_EQ (maxIntegrated.getShortName(), "max. IL");
}

TEST (RealtimeParameterIdentifier, EqualTextFormsAreTheSameIdentifier)
{
    const RealtimeParameterIdentifier fromText ("Loudness Range;LRA");
    const RealtimeParameterIdentifier fromNames (juce::StringArray { "Loudness Range", "LRA" });
    EXPECT_EQ (fromText, fromNames);
    EXPECT_EQ (fromText, Ids::loudnessRange());
    // A std::map treats two keys as one when neither sorts before the other, so the ordering has
    // to agree with equality; otherwise the map below would hold two entries.
    EXPECT_FALSE (fromText < fromNames);
    EXPECT_FALSE (fromNames < fromText);

    std::map<RealtimeParameterIdentifier, int> byIdentifier;
    byIdentifier[fromText] = 1;
    byIdentifier[fromNames] = 2;
    EXPECT_EQ (byIdentifier.size(), 1u);

    // Case-sensitive, by character code: upper case sorts first.
    EXPECT_TRUE (RealtimeParameterIdentifier ("Z") < RealtimeParameterIdentifier ("a"));
    EXPECT_FALSE (RealtimeParameterIdentifier ("a") < RealtimeParameterIdentifier ("A"));
}

TEST (RealtimeParameterIdentifier, LongAndShortNamesTakeTheFirstOfEqualLengths)
{
    const RealtimeParameterIdentifier same (juce::StringArray { "abc", "xyz", "def" });
    EXPECT_EQ (same.getLongName(), "abc");
    EXPECT_EQ (same.getShortName(), "abc");

    // The lengths are 2, 4, 2 and 4, so both the longest and the shortest name are tied, and the
    // earlier one wins each time.
    const RealtimeParameterIdentifier mixed (juce::StringArray { "ab", "long", "cd", "wxyz" });
    EXPECT_EQ (mixed.getLongName(), "long");
    EXPECT_EQ (mixed.getShortName(), "ab");

    // Lengths count characters, not bytes: "Ä" is one character.
    const RealtimeParameterIdentifier accented (juce::StringArray { juce::String::fromUTF8 ("ÄÖ"), "abc" });
    // The two letters take four bytes in UTF-8, so counting bytes would wrongly pick "abc" with
    // its three.
    EXPECT_EQ (accented.getShortName(), juce::String::fromUTF8 ("ÄÖ"));
}

TEST (RealtimeParameterIdentifier, ModifiersAreRemovedAndFoundExactly)
{
    // The same modifier may be applied more than once; the names then read "TP hold hold".
    const RealtimeParameterIdentifier twice (RealtimeParameterIdentifier (RealtimeParameterIdentifier ("TP"), "@ hold"), "@ hold");
    EXPECT_TRUE (twice.hasModifier ("@ hold"));
    EXPECT_FALSE (twice.hasModifier ("@ HOLD"));
    // Removal takes out every occurrence; dropping just one would leave "TP hold".
    EXPECT_EQ (twice.withoutModifier ("@ hold"), RealtimeParameterIdentifier ("TP"));
    // Removing a modifier that was not applied leaves the identifier as it was.
    EXPECT_EQ (twice.withoutModifier ("@ ppm"), twice);

    // The hold and ppm modifiers are both dropped, which leads back to the plain parameter,
    // whereas a maximum stays an identifier of its own.
    EXPECT_EQ (composeViewValueIdentifier (Ids::truePeakHoldPpm()), Ids::truePeak());
    EXPECT_EQ (composeViewValueIdentifier (Ids::maxTruePeak()), Ids::maxTruePeak());
}

TEST (RealtimeParameterIdentifier, VarFormRoundTripsAndReadsPartialForms)
{
    const auto stored = Ids::truePeakHoldPpm().toVar();
    // The stored form is an array of two arrays: the names, then the modifiers in the order they
    // were applied, here hold at 0 and ppm at 1.
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[0].size(), 2);
    EXPECT_EQ (stored[1][1].toString(), "@ ppm");
    const auto back = RealtimeParameterIdentifier::fromVar (stored);
    EXPECT_EQ (back, Ids::truePeakHoldPpm());
    // Equality alone would also hold if the modifiers had been merged into the names, so they are
    // compared as well.
    EXPECT_EQ (back.getModifiers(), Ids::truePeakHoldPpm().getModifiers());

    // The outer array holds only the list of names; the absent second element is read as no
    // modifiers.
    const auto namesOnly = RealtimeParameterIdentifier::fromVar (juce::Array<juce::var> { juce::Array<juce::var> { "True Peak", "TP" } });
    EXPECT_EQ (namesOnly, Ids::truePeak());
    EXPECT_TRUE (namesOnly.getModifiers().isEmpty());

    // Nothing at all, a bare text, an empty array and an array whose first element is not a list
    // of names must each give an identifier without a valid text form.
    for (const juce::var& damaged : { juce::var(), juce::var ("True Peak"), juce::var (juce::Array<juce::var>()),
                                      juce::var (juce::Array<juce::var> { 5, 6 }) })
        EXPECT_FALSE (RealtimeParameterIdentifier::fromVar (damaged).toString().isValid());
}
