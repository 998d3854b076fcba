/*
 * Exercises a profile manager: which profile is active, how its state is stored and restored, and
 * how switches and edits are reported. Reports are watched in two ways. A listener polled by hand
 * makes each tick a plain call with a fixed result, while event subscribers and self-running
 * listeners need the message loop pumped before anything arrives. The managers start empty and are
 * filled with the built-in profiles where a test needs them, which also makes the first profile
 * active, so tests take in that initial report before they count later ones.
 */
#include "profiles/BuiltInProfiles.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileKeys.h"
#include "profiles/ProfileManager.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using Processing::Profile;
using Processing::ProfileManager;
using ChangeType = Processing::ProfileManagerChangeListener::ChangeType;
namespace Ids = ParameterIdentifiers;
namespace Keys = Processing::Keys;

namespace
{
/** A change listener polled by hand, recording what it reports. */
struct RecordingListener
{
    // The callback captures this, so the object has to stay where it was built; a copy or move
    // would leave the callback writing into the old one.
    explicit RecordingListener (ProfileManager& manager)
        : listener (manager, [this] (ChangeType change) { changes.push_back (change); })
    {
    }

    // Clears first and returns a copy, so the result holds just what this one poll reported.
    // Reports are expected to arrive inside poll() itself, with no message loop running.
    std::vector<ChangeType> pollOnce()
    {
        changes.clear();
        listener.poll();
        return changes;
    }

    // Declared before the listener so that it is built first and destroyed last, because the
    // listener's callback writes into it.
    std::vector<ChangeType> changes;
    Processing::ProfileManagerChangeListener listener;
};

// Whole lists are compared, so a report that comes twice fails as surely as one of the wrong kind.
const std::vector<ChangeType> none;
const std::vector<ChangeType> switched { ChangeType::otherProfileActive };
const std::vector<ChangeType> edited { ChangeType::activeProfileEdited };

// Saves into a new tree on each call, so nothing from an earlier save can slip into a comparison.
juce::ValueTree savedState (ProfileManager& manager)
{
    juce::ValueTree tree ("ProfileManager");
    manager.save (tree);
    return tree;
}
} // namespace

class ProfileManagerTest : public ::testing::Test
{
protected:
    // Runs before each test body, so JUCE is up before a manager or listener is built.
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_F (ProfileManagerTest, WithoutProfilesTheActiveProfileIsEmptyAndNothingIsReported)
{
    ProfileManager manager;
    RecordingListener listener (manager);
    EXPECT_TRUE (manager.activeProfileId.getValue().isVoid());
    // With nothing to return, the manager hands out a profile whose invalid identifier marks it as
    // empty, so callers need no null check.
    EXPECT_FALSE (manager.getActiveProfile().identifier.isValid());
    EXPECT_TRUE (manager.getActiveProfile().values.empty());
    EXPECT_EQ (listener.pollOnce(), none);
}

TEST_F (ProfileManagerTest, ListenerReportsASwitchOnceThenEditsMergedPerTick)
{
    ProfileManager manager;
    // Built while the manager is still empty, so the activation that comes with the built-in
    // profiles counts as a switch at the first poll.
    RecordingListener listener (manager);
    Processing::addBuiltInProfiles (manager);
    EXPECT_EQ (manager.getActiveProfile().identifier.toString(), "ITU-R BS.1770-4");

    EXPECT_EQ (listener.pollOnce(), switched);
    // The first poll took over the new state, so an unchanged manager has nothing more to report.
    EXPECT_EQ (listener.pollOnce(), none);

    manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), true);
    EXPECT_EQ (listener.pollOnce(), edited);
    EXPECT_EQ (listener.pollOnce(), none);

    // Several edits between two ticks are one report.
    manager.getActiveProfile().values[0].value = -20.0f;
    // This edit and the direct write to the target value before it are of different kinds, yet
    // give one entry in the list.
    manager.getActiveProfile().setValueEnabled (Ids::maxMomentaryLoudness(), true);
    EXPECT_EQ (listener.pollOnce(), edited);

    // Switching away and back between two ticks is not seen.
    manager.activeProfileId = "Netflix";
    manager.activeProfileId = "ITU-R BS.1770-4";
    EXPECT_EQ (listener.pollOnce(), none);

    // Same assignment as before, but this time it still stands when the poll comes.
    manager.activeProfileId = "Netflix";
    EXPECT_EQ (listener.pollOnce(), switched);
}

TEST_F (ProfileManagerTest, ActiveProfileIsFoundByNameAmongTheProfiles)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    manager.activeProfileId = "Tidal";
    EXPECT_EQ (manager.getActiveProfile().identifier.toString(), "Tidal");
    // A name that matches nothing gives the empty profile, not the previous or the first one.
    // Falling back to the first is left to restore().
    manager.activeProfileId = "Unknown Profile";
    EXPECT_FALSE (manager.getActiveProfile().identifier.isValid());
    // The id is a juce::var and can hold something other than text; an array has to count as no
    // match.
    manager.activeProfileId = juce::var (juce::Array<juce::var> { 1, 2 });
    EXPECT_FALSE (manager.getActiveProfile().identifier.isValid());
}

TEST_F (ProfileManagerTest, StoredStateRoundTripsExactly)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    manager.activeProfileId = "EBU R128 ('20)";
    // Neither -0.7 nor 0.3 has an exact binary form, so rounding on the way through the stored
    // tree would show up in the comparison.
    manager.getActiveProfile().values[0].tolerance = juce::Range<float> (-0.7f, 0.3f);
    manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), true);
    // Copied after the edits, so the user profile carries them too and differs in its name alone.
    Profile user (manager.getActiveProfile());
    user.identifier = "My Profile";
    // Passing false leaves the active profile as it was, as the stored id below confirms.
    manager.addProfile (user, false);

    const auto stored = savedState (manager);
    EXPECT_EQ (stored.getProperty (Keys::activeProfileId).toString(), "EBU R128 ('20)");
    // The 26 built-in profiles plus the user's one; the active id is a property and adds no child.
    EXPECT_EQ (stored.getNumChildren(), 27);

    // Starts without profiles, so whatever it holds afterwards came from the tree.
    ProfileManager fresh;
    EXPECT_EQ (fresh.restore (stored, juce::dontSendNotification), Restorable::restored);
    // Stops the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ (fresh.getProfiles().size(), manager.getProfiles().size());
    for (std::size_t i = 0; i < fresh.getProfiles().size(); ++i)
        EXPECT_FALSE (fresh.getProfiles()[i] != manager.getProfiles()[i]) << i;
    // Compares content; the two trees are separate objects, so == would be false.
    EXPECT_TRUE (savedState (fresh).isEquivalentTo (stored));

    // Through the binary form of a session file as well.
    juce::MemoryOutputStream bytes;
    stored.writeToStream (bytes);
    ProfileManager fromBytes;
    fromBytes.restore (juce::ValueTree::readFromData (bytes.getData(), bytes.getDataSize()), juce::dontSendNotification);
    EXPECT_TRUE (savedState (fromBytes).isEquivalentTo (stored));
}

TEST_F (ProfileManagerTest, RestoreOverridesHeldProfilesInPlaceAndAppendsOthers)
{
    ProfileManager source;
    Processing::addBuiltInProfiles (source);
    source.activeProfileId = "Tidal";
    source.getActiveProfile().values[0].value = -12.0f;
    auto stored = savedState (source);
    // Only two profiles are stored, in another order, plus one the manager does not know.
    juce::ValueTree partial ("ProfileManager");
    // A tree node has a single parent, so copies are appended and the stored tree keeps its own
    // children.
    partial.appendChild (stored.getChildWithName ("Tidal").createCopy(), nullptr);
    partial.appendChild (stored.getChildWithName ("ITU-R BS.1770-4").createCopy(), nullptr);
    auto user = stored.getChildWithName ("Spotify").createCopy();
    // The type of a ValueTree is fixed when it is made and serves as the profile's name here, so
    // renaming means filling a new node with the old content.
    juce::ValueTree renamed ("User Profile");
    renamed.copyPropertiesAndChildrenFrom (user, nullptr);
    partial.appendChild (renamed, nullptr);

    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    RecordingListener listener (manager);
    // Takes in the starting state, so the poll after the restore speaks about the restore alone.
    listener.pollOnce();

    EXPECT_EQ (manager.restore (partial, juce::dontSendNotification), Restorable::restored);
    const auto& profiles = manager.getProfiles();
    ASSERT_EQ (profiles.size(), 27u);
    // Tidal was first in the stored tree but keeps its old position, since a known profile is
    // overwritten where it stands.
    EXPECT_EQ (profiles[16].identifier.toString(), "Tidal");
    EXPECT_EQ (profiles[16].values[0].value, -12.0f);
    // The unknown name goes behind the 26 held profiles, which gives the 27 checked above.
    EXPECT_EQ (profiles.back().identifier.toString(), "User Profile");
    EXPECT_EQ (profiles.back().values.size(), 7u);

    // Without a stored active profile the first becomes active.
    EXPECT_EQ (manager.getActiveProfile().identifier.toString(), "ITU-R BS.1770-4");
    // The same profile is active as before, and its stored copy was unedited. The changed Tidal
    // profile is not active, so it does not count as an edit.
    EXPECT_EQ (listener.pollOnce(), none);
}

TEST_F (ProfileManagerTest, RestoreActivatesTheFirstProfileWhenTheStoredOneIsUnknown)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    // Holds an id but no profiles, so the manager's own list has to supply the replacement.
    juce::ValueTree tree ("ProfileManager");
    tree.setProperty (Keys::activeProfileId, "Deleted Profile", nullptr);
    manager.restore (tree, juce::dontSendNotification);
    EXPECT_EQ (manager.getActiveProfile().identifier.toString(), "ITU-R BS.1770-4");

    ProfileManager empty;
    // Neither the tree nor the manager has a profile to activate, so the same tree now counts as
    // nothing found.
    EXPECT_EQ (empty.restore (tree, juce::dontSendNotification), Restorable::nothingFound);
}

// Two observers watch one manager: subscribers to its event, and a separate listener with its own
// record of what it last saw. Restoring without notification silences the first and leaves the
// second to find the switch.
TEST_F (ProfileManagerTest, RestoreRaisesNoEventButOtherListenersSeeTheChange)
{
    ProfileManager source;
    Processing::addBuiltInProfiles (source);
    source.activeProfileId = "Netflix";
    const auto stored = savedState (source);

    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    RecordingListener componentListener (manager);
    componentListener.pollOnce();

    Events::EventHook hook;
    int switches = 0;
    manager.otherProfileActiveEvent.subscribe ([&] { ++switches; }, hook);
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return switches == 1; })); // the initial activation
    // Drops whatever the listener's own timer reported while the loop was pumped, so the list
    // starts empty for the restore.
    componentListener.changes.clear();
    manager.restore (stored, juce::dontSendNotification);
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return componentListener.changes == switched; })) // reported by its own timer
        << componentListener.changes.size();
    // Gives about four more ticks of 50 ms in which a late event or a repeated report would show.
    orvala::test::pumpMessages (200);
    EXPECT_EQ (switches, 1);
    EXPECT_EQ (componentListener.changes, switched);
}

TEST_F (ProfileManagerTest, EventsReachSubscribersOnTheMessageThreadAtMostOncePerTick)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto hook = std::make_unique<Events::EventHook> ("test");
    std::vector<juce::uint32> editTimes;
    int switches = 0;
    bool offMessageThread = false;
    // The flag is or-ed, so one call on a wrong thread stays recorded whatever follows.
    const auto checkThread = [&] { offMessageThread |= ! juce::MessageManager::getInstance()->isThisTheMessageThread(); };
    manager.otherProfileActiveEvent.subscribe ([&] { checkThread(); ++switches; }, *hook);
    manager.activeProfileEditedEvent.subscribe ([&] { checkThread(); editTimes.push_back (juce::Time::getMillisecondCounter()); }, *hook);

    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return switches == 1; }));

    // Edit continuously for a while: the subscribers hear of it once per 50 ms tick at most.
    // On a loaded machine the timer may tick late, so the edits go on until three arrived.
    const auto start = juce::Time::getMillisecondCounter();
    bool on = false;
    // Runs for at least 600 ms, then goes on while fewer than three reports have come, up to 10 s.
    // The unsigned subtraction stays right even if the millisecond counter wraps.
    for (juce::uint32 now = start; now - start < 600 || (editTimes.size() < 3 && now - start < 10000);
         now = juce::Time::getMillisecondCounter())
    {
        // Flipped each round so that each call is a real change; setting the same state again
        // would leave nothing to report.
        on = ! on;
        manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), on);
        orvala::test::pumpMessages (3);
    }
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (editTimes.size(), 3u);
    // For 600 ms this allows 600 / 50 + 2 = 14 reports, while one per edit at 3 ms a round could
    // come near 200. The extra 2 is slack for ticks at the ends of the span.
    EXPECT_LE (editTimes.size(), elapsed / 50 + 2);
    EXPECT_FALSE (offMessageThread);
    EXPECT_EQ (switches, 1);

    // After the hook died nothing is called, even for a change made while it lived.
    manager.activeProfileId = "Netflix";
    const auto callsBefore = editTimes.size();
    // No messages are pumped between the switch and this line, so the switch is still unreported
    // when the hook goes.
    hook.reset();
    orvala::test::pumpMessages (200);
    manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), true);
    orvala::test::pumpMessages (200);
    EXPECT_EQ (switches, 1);
    EXPECT_EQ (editTimes.size(), callsBefore);
    // Destroying the hook also took its subscriptions out of both events.
    EXPECT_EQ (manager.otherProfileActiveEvent.getNumSubscriptions(), 0u);
    EXPECT_EQ (manager.activeProfileEditedEvent.getNumSubscriptions(), 0u);
}

TEST_F (ProfileManagerTest, AFailingSubscriberDoesNotStopTheOthersOrTheTimer)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    Events::EventHook hook;
    int calls = 0;
    // The two failing subscribers throw different kinds of object, a text and a standard
    // exception, so catching std::exception alone would not be enough. The counting one is
    // subscribed after them.
    manager.otherProfileActiveEvent.subscribe ([] { throw Profile::valueNotFoundText; }, hook);
    manager.otherProfileActiveEvent.subscribe ([] { throw std::runtime_error ("boom"); }, hook);
    manager.otherProfileActiveEvent.subscribe ([&] { ++calls; }, hook);

    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return calls == 1; }));
    manager.activeProfileId = "Spotify";
    // A second report shows that polling went on after the exceptions of the first.
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return calls == 2; }));
}

TEST_F (ProfileManagerTest, WithoutExpectedEditsAnEditIsReportedOnlyOnceTheyAreExpectedAgain)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    Events::EventHook hook;
    int switches = 0, edits = 0;
    manager.otherProfileActiveEvent.subscribe ([&] { ++switches; }, hook);
    manager.activeProfileEditedEvent.subscribe ([&] { ++edits; }, hook);
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return switches == 1; }));

    // Flips the current state, so each call is a real edit whatever went before.
    const auto toggleRange = [&] { manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), ! manager.getActiveProfile().isValueEnabled (Ids::loudnessRange())); };

    // An edit right before the editor goes, with no poll between them, is still reported.
    toggleRange();
    manager.setEditsExpected (false);
    // An interval of 0 means that no timer runs; the report awaited next comes from a single final
    // poll.
    EXPECT_EQ (manager.getPollIntervalMs(), 0);
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return edits == 1; })) << "one last poll";

    toggleRange();
    // Long enough for some 24 ticks of 50 ms, had the timer still been running.
    orvala::test::pumpMessages (1200);
    EXPECT_EQ (edits, 1) << "no polls";

    manager.setEditsExpected (true);
    EXPECT_EQ (manager.getPollIntervalMs(), Processing::ProfileManagerChangeListener::defaultIntervalMs);
    // The edit made during the pause was not lost: it still differs from the state seen at the
    // last poll, so the first new poll finds it.
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return edits == 2; }));
    EXPECT_EQ (switches, 1);
}

TEST_F (ProfileManagerTest, BuiltWithoutExpectedEditsItPollsOnceUntilTheyAreExpected)
{
    ProfileManager manager (false);
    EXPECT_EQ (manager.getPollIntervalMs(), 0) << "no timer from the start";
    // Activates a profile, but without a timer or a request nobody looks, so the switch waits.
    Processing::addBuiltInProfiles (manager);
    Events::EventHook hook;
    int switches = 0, edits = 0;
    manager.otherProfileActiveEvent.subscribe ([&] { ++switches; }, hook);
    manager.activeProfileEditedEvent.subscribe ([&] { ++edits; }, hook);
    orvala::test::pumpMessages (300);
    EXPECT_EQ (switches, 0) << "no poll of its own";
    manager.pollSoon();
    // The requested poll runs from the message loop, so it has to be pumped for.
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return switches == 1; })) << "one poll when asked";

    manager.getActiveProfile().setValueEnabled (Ids::loudnessRange(), ! manager.getActiveProfile().isValueEnabled (Ids::loudnessRange()));
    orvala::test::pumpMessages (300);
    EXPECT_EQ (edits, 0);

    manager.setEditsExpected (true);
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return edits == 1; }));

    // Once its owner is in place, another profile made active is reported without polls too.
    manager.setEditsExpected (false);
    // Lets that poll pass first; otherwise it could pick up the switch below and hide whether the
    // switch is reported without it.
    orvala::test::pumpMessages (200); // its last poll
    manager.activeProfileId = "Netflix";
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return switches == 2; }));
}

TEST_F (ProfileManagerTest, ListenerDestroyedBeforeItsTickReportsNothing)
{
    ProfileManager manager;
    Processing::addBuiltInProfiles (manager);
    int calls = 0;
    auto listener = std::make_unique<Processing::ProfileManagerChangeListener> (manager, [&] (ChangeType) { ++calls; });
    // Destroyed before the loop is pumped, so its timer had no chance to call back. The 150 ms
    // that follow would cover about three ticks.
    listener.reset();
    orvala::test::pumpMessages (150);
    EXPECT_EQ (calls, 0);
}
