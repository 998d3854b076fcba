// Stored profile state comes back from session files: damaged, truncated or hand-edited trees
// must load what they can and never crash.

#include "profiles/BuiltInProfiles.h"
#include "profiles/DialogAwareChecker.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileManager.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using Processing::ProfileManager;
namespace Ids = ParameterIdentifiers;

namespace
{
// An undamaged state to start from, holding all the built-in profiles. Netflix is made active
// before the optional value is switched on, so that the edit lands in that profile and the saved
// tree differs from the defaults.
juce::ValueTree storedState()
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    manager.activeProfileId = "Netflix";
    manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), true);
    juce::ValueTree tree ("ProfileManager");
    manager.save (tree);
    return tree;
}

// Draws a value of a random type, including ones a profile never expects: void, NaN, numbers far
// beyond the range of a float, and nested arrays. Results 7 and 8 both reach the default branch,
// so arrays come up twice as often as each other type.
juce::var randomVar (std::mt19937& rng, int depth = 0)
{
    switch (rng() % 9)
    {
        case 0: return {};
        case 1: return (int) rng();
        case 2: return 1e300 * ((rng() % 2) ? 1 : -1);
        case 3: return std::numeric_limits<double>::quiet_NaN();
        case 4: return juce::String ("garbage;") + juce::String ((int) (rng() % 100));
        case 5: return (bool) (rng() % 2);
        case 6: return (juce::int64) rng() << 20;
        default:
        {
            juce::Array<juce::var> elements;
            // Ends the recursion: arrays at depths 0 to 2 get up to three elements, those at depth
            // 3 stay empty.
            const int n = depth > 2 ? 0 : (int) (rng() % 4);
            for (int i = 0; i < n; ++i)
                elements.add (randomVar (rng, depth + 1));
            return elements;
        }
    }
}

// Lists the node itself first and then its descendants, so the result is never empty. A ValueTree
// is a handle to shared data, so changing a listed node changes the tree it came from.
void collectNodes (const juce::ValueTree& tree, std::vector<juce::ValueTree>& nodes)
{
    nodes.push_back (tree);
    for (const auto& child : tree)
        collectNodes (child, nodes);
}

// Applies one random change to one random node, which may be the root. The tree is passed by
// value, yet the caller's tree changes, because the copy refers to the same nodes. Removing from a
// node that has nothing to remove does nothing.
void mutate (juce::ValueTree root, std::mt19937& rng)
{
    std::vector<juce::ValueTree> nodes;
    collectNodes (root, nodes);
    auto node = nodes[rng() % nodes.size()];
    switch (rng() % 6)
    {
        case 0:
            if (node.getNumChildren() > 0)
                node.removeChild ((int) (rng() % (unsigned) node.getNumChildren()), nullptr);
            break;
        case 1:
            if (node.getNumProperties() > 0)
                node.removeProperty (node.getPropertyName ((int) (rng() % (unsigned) node.getNumProperties())), nullptr);
            break;
        case 2:
            if (node.getNumProperties() > 0)
                node.setProperty (node.getPropertyName ((int) (rng() % (unsigned) node.getNumProperties())), randomVar (rng), nullptr);
            break;
        case 3:
            node.setProperty ("junk" + juce::String ((int) (rng() % 5)), randomVar (rng), nullptr);
            break;
        case 4:
            node.appendChild (juce::ValueTree ("Junk" + juce::String ((int) (rng() % 5))), nullptr);
            break;
        default: // truncate the children
            // The bound is drawn anew on each pass and is at most 2. With five children, three
            // always go; after that each pass may stop, and at zero it must.
            while (node.getNumChildren() > (int) (rng() % 3))
                node.removeChild (node.getNumChildren() - 1, nullptr);
            break;
    }
}

/** Everything a session's user does with the restored manager, none of which may crash. */
void exercise (ProfileManager& manager)
{
    auto& active = manager.getActiveProfile();
    if (! manager.getProfiles().empty())
    {
        const auto& profiles = manager.getProfiles();
        // Compares addresses, not contents: the active profile must be an element of the list and
        // not a copy of one.
        EXPECT_TRUE (std::any_of (profiles.begin(), profiles.end(), [&] (const auto& p) { return &p == &active; }))
            << "the active profile is one of the held profiles";
    }

    float ratio = 30.0f;
    // The checker reads the ratio through a reference to the local variable, which therefore has
    // to outlive it.
    Compliancy::DialogAwareChecker checker (active, [&] { return ratio; });
    for (const auto& value : active.values)
    {
        try
        {
            checker.isRelevant (value.identifier);
        }
        catch (const char*)
        {
            // a profile without its speech-ratio value: the documented failure
        }
        // Stands outside the try block on purpose: an exception from judging a single damaged
        // value fails the test.
        checker.checkValue (value.identifier, -23.0f, value, 2);
    }
    try
    {
        // The lookup answers -23 for each identifier, so no value counts as missing. Only the text
        // exception is accepted; another type would still fail the test.
        checker.checkAll ([] (const RealtimeParameterIdentifier&) { return std::optional<double> (-23.0); }, 2);
    }
    catch (const char*)
    {
    }

    // Only the comparison itself is under test here, so its result is dropped.
    for (const auto& builtIn : Processing::createBuiltInProfiles())
        (void) (active != builtIn);

    // What was loaded saves and loads again.
    juce::ValueTree again ("ProfileManager");
    manager.save (again);
    ProfileManager reloaded;
    reloaded.restore (again, juce::dontSendNotification);
    // The second round must keep the number, order and names of the profiles. Their contents are
    // not compared.
    ASSERT_EQ (reloaded.getProfiles().size(), manager.getProfiles().size());
    for (std::size_t i = 0; i < reloaded.getProfiles().size(); ++i)
        EXPECT_EQ (reloaded.getProfiles()[i].identifier, manager.getProfiles()[i].identifier);
}
} // namespace

class DamagedStoredStateTest : public ::testing::Test
{
protected:
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_F (DamagedStoredStateTest, RandomlyDamagedTreesLoadWhatTheyCan)
{
    const auto original = storedState();
    // The fixed seed repeats the same sequence of random numbers on each run, so that a failing
    // round can be reproduced.
    std::mt19937 rng (7);
    for (int round = 0; round < 300; ++round)
    {
        // A deep copy is needed: plain assignment would share the nodes, and the damage would pile
        // up from round to round.
        auto damaged = original.createCopy();
        const int mutations = 1 + (int) (rng() % 8);
        for (int i = 0; i < mutations; ++i)
            mutate (damaged, rng);

        ProfileManager withBuiltIns;
        Processing::addBuiltInProfiles (withBuiltIns);
        withBuiltIns.restore (damaged, juce::dontSendNotification);
        // The 26 built-in profiles were there before restoring, and damaged state may add to them
        // but not remove one.
        EXPECT_GE (withBuiltIns.getProfiles().size(), 26u);
        exercise (withBuiltIns);

        // Without built-in profiles the manager has only what the damaged tree yields, possibly
        // nothing, so exercise() also meets an empty list.
        ProfileManager empty;
        empty.restore (damaged, juce::dontSendNotification);
        exercise (empty);
        orvala::test::pumpMessages (0); // the change listeners poll what was loaded
    }
}

TEST_F (DamagedStoredStateTest, TruncatedSessionBytesLoadWhatTheyCan)
{
    juce::MemoryOutputStream bytes;
    storedState().writeToStream (bytes);
    const auto size = bytes.getDataSize();
    // The step grows with the length: single bytes up to 16, then 2, and 101 at 1600. The start of
    // the data is cut at each byte while the loop stays short. The complete data is not among the
    // lengths.
    for (std::size_t length = 0; length < size; length += 1 + length / 16)
    {
        // Cut-off data may give an invalid tree, as it does at length 0, and restore has to accept
        // that too.
        const auto tree = juce::ValueTree::readFromData (bytes.getData(), length);
        ProfileManager manager;
        Processing::addBuiltInProfiles (manager);
        manager.restore (tree, juce::dontSendNotification);
        EXPECT_GE (manager.getProfiles().size(), 26u); // a cut-off name is loaded as a profile of its own
        exercise (manager);
    }
}

TEST_F (DamagedStoredStateTest, ProfileWithoutItsValuesStillAnswersNonThrowingLookUps)
{
    juce::ValueTree tree ("ProfileManager");
    // The node's type is the profile's name. It has no children, so the profile is loaded without
    // values.
    tree.appendChild (juce::ValueTree ("Hand Made"), nullptr);
    tree.setProperty ("activeProfileId", "Hand Made", nullptr);
    ProfileManager manager;
    ASSERT_EQ (manager.restore (tree, juce::dontSendNotification), Restorable::restored);
    const auto& active = manager.getActiveProfile();
    EXPECT_EQ (active.identifier.toString(), "Hand Made");
    // Absence is reported as a null pointer here and as an empty optional below, unlike the
    // checker's isRelevant, which throws when the speech ratio is missing.
    EXPECT_EQ (active.findValue (Ids::integratedLoudness()), nullptr);
    EXPECT_FALSE (active.findValueEnabled (Ids::dialogRatio()).has_value());
}
