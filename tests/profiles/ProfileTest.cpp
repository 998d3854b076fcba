/*
 * Tests a single profile: its stored tree, switching optional values on and off, looking values
 * up, and comparing. The built-in profiles serve as samples, and each test edits its own copy.
 * Storing goes through save() into a tree named after the profile, and the constructor taking a
 * tree reads it back. Round trips are judged with the profile's own != operator, so they are only
 * as strict as that operator, which is why a separate test goes through the differences it has to
 * notice.
 */
#include "profiles/BuiltInProfiles.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/Profile.h"
#include "profiles/ProfileKeys.h"

#include <gtest/gtest.h>

#include <cstring>

using Processing::Profile;
using Processing::Value;
namespace Ids = ParameterIdentifiers;
namespace Keys = Processing::Keys;

namespace
{
// An unknown name is recorded as a failure and gives an empty profile, so the test goes on instead
// of reading an empty optional.
Profile builtIn (const char* name)
{
    auto profile = Processing::findBuiltInProfile (juce::Identifier (name));
    EXPECT_TRUE (profile.has_value()) << name;
    return profile.value_or (Profile());
}

// The tree's type carries the profile's identifier. save() fills in the content, and the
// constructor takes the name back from the type.
juce::ValueTree savedUnderItsName (Profile& profile)
{
    juce::ValueTree tree (profile.identifier);
    profile.save (tree);
    return tree;
}

// Compares the characters, not the pointer, so the text may come from another copy of the literal.
// No throw gives false, and an exception of another type passes through and fails the test.
bool throwsNotFound (const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const char* text)
    {
        return std::strcmp (text, "cant find value for identifier") == 0;
    }
    return false;
}
} // namespace

TEST (Profile, SaveAndRestoreReproduceTheProfile)
{
    for (auto profile : Processing::createBuiltInProfiles())
    {
        // Gives the list of enabled values something to store; a profile lacking this value is
        // left unchanged by the call.
        profile.setValueEnabled (Ids::loudnessRange(), true);
        const Profile back (savedUnderItsName (profile));
        EXPECT_FALSE (back != profile) << profile.identifier.toString();
        EXPECT_EQ (back.identifier, profile.identifier);
        // Has to hold before element 0 is read.
        ASSERT_EQ (back.algorithmProperties.size(), 4u);
        EXPECT_EQ (back.algorithmProperties[0].identifier.toString(), "intergatedMomentary");
    }
}

TEST (Profile, StoredFormHasTheDocumentedChildren)
{
    auto profile = builtIn ("Netflix");
    const auto tree = savedUnderItsName (profile);
    // One child each for the values, the enabled optional values and the algorithm properties.
    ASSERT_EQ (tree.getNumChildren(), 3);
    const auto values = tree.getChildWithName (Keys::values);
    ASSERT_EQ (values.getNumChildren(), 7);
    // A value's node is named by its full identifier, the long, medium and short names joined by
    // semicolons. Changing any of the three changes the stored name.
    EXPECT_EQ (values.getChild (0).getType().toString(), "Integrated Loudness;Integrated;IL");
    const auto enabled = tree.getChildWithName (Keys::enabledOptionalValues);
    // Enabled values are stored as properties named by identifier, not as children. This profile
    // has one switched on from the start.
    ASSERT_EQ (enabled.getNumProperties(), 1);
    EXPECT_EQ (enabled.getPropertyName (0).toString(), "Dialog Ratio;Dia Ratio;Dia %");
    const auto dialogSet = tree.getChildWithName (Keys::algorithmProperties).getChildWithName ("dialog");
    EXPECT_EQ ((int) dialogSet.getProperty (Keys::absoluteGatingThresholdInLUFS), -200);
    // The set's name is already the type of its node, so it is not written a second time as a
    // property.
    EXPECT_FALSE (dialogSet.hasProperty ("identifier"));
}

TEST (Profile, SavingUpdatesAnExistingTreeInPlace)
{
    auto profile = builtIn ("Spotify");
    auto tree = savedUnderItsName (profile);
    // Stands for content that the profile does not know; saving has to leave it alone.
    tree.getChildWithName (Keys::values).appendChild (juce::ValueTree ("Stale"), nullptr);

    profile.values[0].value = -13.0f;
    profile.save (tree);
    const auto values = tree.getChildWithName (Keys::values);
    // Seven values plus the stale child. Appending the values again instead of updating them would
    // give 15.
    EXPECT_EQ (values.getNumChildren(), 8); // the stale child stays
    EXPECT_EQ ((double) values.getChild (0).getProperty (Keys::value), -13.0);
}

// Mandatory values count as enabled without being listed; other values do so once their identifier
// is in enabledOptionalValues.
TEST (Profile, EnablingFollowsTheValueType)
{
    auto profile = builtIn ("Spotify");
    EXPECT_TRUE (profile.isValueEnabled (Ids::integratedLoudness()));
    EXPECT_FALSE (profile.isValueEnabled (Ids::loudnessRange()));

    profile.setValueEnabled (Ids::loudnessRange(), true);
    // Repeated on purpose: a second entry would survive a single removal and leave the value
    // enabled.
    profile.setValueEnabled (Ids::loudnessRange(), true);
    EXPECT_EQ (profile.enabledOptionalValues.size(), 1u);
    EXPECT_TRUE (profile.isValueEnabled (Ids::loudnessRange()));

    profile.setValueEnabled (Ids::maxMomentaryLoudness(), false); // not enabled: no change
    profile.setValueEnabled (Ids::integratedLoudness(), true);    // mandatory: no change
    EXPECT_EQ (profile.enabledOptionalValues.size(), 1u);

    profile.setValueEnabled (Ids::dialogRatio(), true);           // the speech-ratio rule switched on
    EXPECT_TRUE (profile.isValueEnabled (Ids::dialogRatio()));
    EXPECT_EQ (profile.enabledOptionalValues.back(), Ids::dialogRatio());

    profile.setValueEnabled (Ids::loudnessRange(), false);
    EXPECT_FALSE (profile.isValueEnabled (Ids::loudnessRange()));
    // The list held the loudness range and the dialog ratio, and removal took out the named one,
    // leaving the dialog ratio.
    EXPECT_EQ (profile.enabledOptionalValues.size(), 1u);
}

TEST (Profile, LookUpsOfMissingValuesThrowTheFixedTextOrReportNothing)
{
    auto profile = builtIn ("Spotify");
    const auto& missing = Ids::dialogLoudnessRange();
    // Two ways to ask: isValueEnabled and getValue throw for a missing value, while findValue
    // gives a null pointer and findValueEnabled an empty optional.
    EXPECT_TRUE (throwsNotFound ([&] { profile.isValueEnabled (missing); }));
    EXPECT_TRUE (throwsNotFound ([&] { profile.getValue (missing); }));
    EXPECT_EQ (profile.findValue (missing), nullptr);
    EXPECT_FALSE (profile.findValueEnabled (missing).has_value());

    profile.setValueEnabled (missing, true); // unknown: nothing happens
    EXPECT_TRUE (profile.enabledOptionalValues.empty());

    // The first of two equal identifiers wins.
    auto doubled = profile.values[0];
    doubled.value = 99.0f;
    profile.values.push_back (doubled);
    // The copy with 99 was added at the end, so the search meets the original -14 first.
    EXPECT_EQ (profile.getValue (Ids::integratedLoudness()).value, -14.0f);
}

TEST (Profile, InequalityFindsEveryKindOfDifference)
{
    const auto base = builtIn ("EBU R128 ('20)");
    EXPECT_FALSE (base != base);

    struct Case
    {
        const char* label;
        std::function<void (Profile&)> edit;
    };
    // Each entry changes one aspect of a fresh copy, so a comparison that skips a member fails
    // under that member's label. The last one relies on NaN being unequal to every number, itself
    // included.
    const Case cases[] = {
        { "identifier", [] (Profile& p) { p.identifier = "other"; } },
        { "enabled value", [] (Profile& p) { p.setValueEnabled (Ids::loudnessRange(), true); } },
        { "value order", [] (Profile& p) { std::swap (p.values[0], p.values[1]); } },
        { "value count", [] (Profile& p) { p.values.pop_back(); } },
        { "type", [] (Profile& p) { p.values[3].type = Value::optional; } },
        { "target", [] (Profile& p) { p.values[0].value = -24.0f; } },
        { "tolerance start", [] (Profile& p) { p.values[0].tolerance.setStart (-2.0f); } },
        { "tolerance end", [] (Profile& p) { p.values[0].tolerance.setEnd (2.0f); } },
        { "scale", [] (Profile& p) { p.values[0].scale.setText ("LKFS"); } },
        { "relative value", [] (Profile& p) { p.values[0].scaleRelative.value = 0.0f; } },
        { "relative unit", [] (Profile& p) { p.values[0].scaleRelative.unitLabel = "dB"; } },
        { "set count", [] (Profile& p) { p.algorithmProperties.pop_back(); } },
        { "set parameter", [] (Profile& p) { p.algorithmProperties[2].properties.set (Keys::absoluteGatingThresholdInLUFS, -200); } },
        { "parameter order", [] (Profile& p)
          {
              auto& set = p.algorithmProperties[0].properties;
              // Copied before the removal, because the operator returns a reference to the entry
              // about to go. Setting it again puts it at the end: same content, different order.
              const auto hop = set[Keys::hopSizeInSec];
              set.remove (Keys::hopSizeInSec);
              set.set (Keys::hopSizeInSec, hop);
          } },
        { "set without counterpart", [] (Profile& p) { p.algorithmProperties[3].identifier = "renamed"; } },
        { "not a number", [] (Profile& p) { p.values[0].value = std::numeric_limits<float>::quiet_NaN(); } },
    };
    for (const auto& c : cases)
    {
        auto edited = base;
        c.edit (edited);
        EXPECT_TRUE (edited != base) << c.label;
        // Checked from both sides because sets are looked up by identifier. With one set removed,
        // each of the three left finds its partner, so looping over the shorter side alone would
        // see no difference.
        EXPECT_TRUE (base != edited) << c.label;
    }

    // Sets are matched by identifier, not position.
    auto reordered = base;
    std::swap (reordered.algorithmProperties[0], reordered.algorithmProperties[1]);
    EXPECT_FALSE (reordered != base);
}

TEST (Profile, RestoreReadsPartialTrees)
{
    auto profile = builtIn ("Netflix");
    auto tree = savedUnderItsName (profile);

    // A ValueTree is a reference to shared data, so removing a child without copying first would
    // also change the tree used further down.
    auto withoutEnabled = tree.createCopy();
    withoutEnabled.removeChild (withoutEnabled.getChildWithName (Keys::enabledOptionalValues), nullptr);
    EXPECT_TRUE (Profile (withoutEnabled).enabledOptionalValues.empty());

    auto withIdentifierProperty = tree.createCopy();
    withIdentifierProperty.getChildWithName (Keys::algorithmProperties).getChild (0).setProperty ("identifier", "x", nullptr);
    const Profile back (withIdentifierProperty);
    // A property of this name inside a set is dropped on reading, so it neither joins the
    // parameters nor makes the profile unequal.
    EXPECT_FALSE (back.algorithmProperties[0].properties.contains ("identifier"));
    EXPECT_FALSE (back != profile);

    // A node without children still gives a usable profile: the name comes from its type and the
    // lists stay empty.
    const Profile bare (juce::ValueTree ("Bare"));
    EXPECT_EQ (bare.identifier.toString(), "Bare");
    EXPECT_TRUE (bare.values.empty());
    EXPECT_TRUE (bare.algorithmProperties.empty());
}
