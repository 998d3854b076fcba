/*
 * Checks the combo box that offers a profile manager's profiles: the item order, the mark on
 * edited built-in profiles, and what choosing an item does. Apart from the plain sorting test, the
 * tests fill the manager of an Editor, which is host to both the synchroniser and the overlays,
 * and then create the box from it. A choice goes either straight to the manager's activeProfileId
 * or first through a dialog that is looked up among the editor's children. Changes reported by the
 * manager reach the box later, so checks of that path pump the message loop.
 */
#include "ui/profiles/ComboBoxProfileManagerSyncronizer.h"

#include "profiles/BuiltInProfiles.h"
#include "ui/toolkit/InternalDialog.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using Processing::AlgorithmProperties;
using Processing::Profile;
using State = Audio::RealtimeParameters::MeasurementState;

namespace
{
// Two profiles made with the same gate and the same withDialogSet differ only in their identifier.
// The tests use this to decide whether switching between them changes the algorithm settings.
Profile profileNamed (const juce::String& name, double gate = -70.0, bool withDialogSet = true)
{
    Profile p;
    p.identifier = juce::Identifier (name);
    juce::NamedValueSet loudness;
    loudness.set ("absoluteGatingThresholdInLUFS", gate);
    p.addAlgorithmProperties (AlgorithmProperties (juce::Identifier ("intergatedMomentary"), loudness));
    // Leaving this set out gives a profile in which a lookup of "dialog" finds nothing.
    if (withDialogSet)
        p.addAlgorithmProperties (AlgorithmProperties (juce::Identifier ("dialog"), {}));
    return p;
}

/** The editor as the synchroniser sees it. */
struct Editor : juce::Component, ComboBoxProfileManagerSyncronizer::Host, OverlayManager::Host
{
    // A new component is 0 x 0; the size gives getMainPanelBounds() a real area to return for the
    // overlays.
    Editor() { setSize (600, 400); }

    Processing::ProfileManager& getProfileManager() override { return manager; }
    Audio::RealtimeParameters::MeasurementState getMeasurementState() override { return state; }
    OverlayManager& getOverlayManager() override { return overlays; }
    juce::Component& getOverlayTarget() override { return *this; }
    juce::Rectangle<int> getMainPanelBounds() override { return getLocalBounds(); }

    /** The open message dialog, or null. */
    Dialog::InternalDialog* dialog()
    {
        // The panel sits two levels down, inside a container that is a direct child of the editor.
        // The first panel found decides: if its content is not an InternalDialog, the cast makes
        // the result null.
        for (auto* container : getChildren())
            for (auto* child : container->getChildren())
                if (auto* panel = dynamic_cast<HideableDialogPanel*> (child))
                    return dynamic_cast<Dialog::InternalDialog*> (panel->getContent());
        return nullptr;
    }

    /** Profiles "A" (active) and "B", and the measurement state. */
    void holdTwoProfiles (double gateOfB, bool bHasDialogSet, State measurementState)
    {
        // A has the default gate of -70 and the dialog set, so B's settings equal A's only with
        // gateOfB -70 and bHasDialogSet true.
        manager.addProfile (profileNamed ("A"), true);
        manager.addProfile (profileNamed ("B", gateOfB, bHasDialogSet), false);
        state = measurementState;
    }

    Processing::ProfileManager manager;
    State state = State::idle;
    // Declared last and so destroyed first, while the manager and the component it reaches through
    // its host still exist.
    OverlayManager overlays { *this };
};

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

// The synchronous notification runs the box's change handler before setSelectedId returns, so a
// test can check the outcome on its next line. A text that no item has selects nothing.
void select (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
}

juce::String activeId (Editor& e)
{
    return e.manager.activeProfileId.toString();
}
} // namespace

TEST (ComboBoxProfileManagerSyncronizer, ListsItuThenEbuThenTheRest)
{
    Editor editor;
    // The names must be those of built-in profiles, because the result of the lookup is
    // dereferenced at once.
    for (const auto* name : { "EBU R128 ('20)", "AGCOM 219/09/CSP", "ITU-R BS.1770-4", "Apple Music", "EBU R128 ('11)" })
        editor.manager.addProfile (*Processing::findBuiltInProfile (juce::Identifier (name)), false);
    editor.manager.addProfile (profileNamed ("apple"), false);
    // All profiles were added as not active, so the active one is named by hand, before the box
    // reads it.
    editor.manager.activeProfileId = "Apple Music";

    auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);
    // Within a group upper case sorts before lower case. Ignoring case would put "apple" before
    // "Apple Music", as the shorter of two texts with the same start.
    EXPECT_EQ (itemTexts (*box), (juce::StringArray { "ITU-R BS.1770-4", "EBU R128 ('11)", "EBU R128 ('20)",
                                                      "AGCOM 219/09/CSP", "Apple Music", "apple" }));
    EXPECT_EQ (box->getText(), "Apple Music");
    // Item ids count from 1 in display order, and "Apple Music" is the fifth item. JUCE keeps 0
    // for "nothing selected", as checked below.
    EXPECT_EQ (box->getSelectedId(), 5);
    EXPECT_TRUE (box->getName().isEmpty());

    // An active identifier the manager does not hold selects nothing.
    editor.manager.activeProfileId = "Gone";
    auto other = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);
    EXPECT_EQ (other->getSelectedId(), 0);
}

TEST (ComboBoxProfileManagerSyncronizer, EditedBuiltInProfilesAreMarked)
{
    Editor editor;
    Processing::addBuiltInProfiles (editor.manager);
    editor.manager.addProfile (profileNamed ("My Profile"), false);
    auto& active = editor.manager.getActiveProfile(); // "ITU-R BS.1770-4"
    ASSERT_FALSE (active.values.empty());
    // The reference leads into the manager, so this edits the held profile itself, which then
    // differs from the built-in one of the same name.
    active.values.front().value += 1.0f;

    auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);
    const auto texts = itemTexts (*box);
    // The star belongs to the shown text only: the edited profile keeps its place and its
    // selection. Untouched built-in profiles and those with no built-in counterpart stay unmarked.
    EXPECT_EQ (texts[0], "*ITU-R BS.1770-4");
    EXPECT_TRUE (texts.contains ("EBU R128 ('20)"));
    EXPECT_TRUE (texts.contains ("My Profile"));
    EXPECT_EQ (box->getSelectedId(), 1);
}

TEST (ComboBoxProfileManagerSyncronizer, SwitchesAtOnceUnlessAPausedMeasurementWouldBeLost)
{
    struct Case
    {
        State state;
        double otherGate;
        bool asks;
    };
    // Asking takes both a paused measurement and different settings. A's gate is -70, so -60
    // differs and -70 does not.
    const Case cases[] = {
        { State::idle, -60.0, false },
        { State::measuring, -60.0, false },
        { State::paused, -70.0, false }, // equal algorithm settings
        { State::paused, -60.0, true },
    };
    for (const auto& c : cases)
    {
        Editor editor;
        editor.holdTwoProfiles (c.otherGate, true, c.state);
        auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);

        select (*box, "B");
        EXPECT_EQ (editor.dialog() != nullptr, c.asks) << (int) c.state;
        // While the question is open the manager still holds A; only the answer may change it.
        EXPECT_EQ (activeId (editor), c.asks ? "A" : "B") << (int) c.state;
    }
}

TEST (ComboBoxProfileManagerSyncronizer, TheWarningsAnswers)
{
    Editor editor;
    editor.holdTwoProfiles (-60.0, true, State::paused);
    auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);

    // Cancel (also on Escape) returns the box to the active profile.
    select (*box, "B");
    auto* dialog = editor.dialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "OK");
    EXPECT_TRUE (dialog->getButton (1)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The box already shows the choice although A is still active, so Cancel has something to
    // undo.
    EXPECT_EQ (box->getText(), "B");
    // triggerClick only posts a message, so the click takes effect while the loop is pumped.
    dialog->getButton (1)->triggerClick();
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return editor.dialog() == nullptr; }));
    EXPECT_EQ (box->getText(), "A");
    EXPECT_EQ (activeId (editor), "A");

    // OK switches; the manager's later report rebuilds the box.
    select (*box, "B");
    // A second dialog also shows that Cancel really reset the box, since choosing the item already
    // shown sends no notification.
    ASSERT_NE (editor.dialog(), nullptr);
    editor.dialog()->getButton (0)->triggerClick();
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return editor.dialog() == nullptr; }));
    EXPECT_EQ (activeId (editor), "B");
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return box->getText() == "B"; }));
}

TEST (ComboBoxProfileManagerSyncronizer, ABoxDeletedWhileAskingLeavesOkWorking)
{
    for (const int answer : { 0, 1 })
    {
        Editor editor;
        editor.holdTwoProfiles (-60.0, true, State::paused);
        auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);
        select (*box, "B");
        // The dialog outlives the box here, so its answers must work without it: OK still
        // activates B, and Cancel leaves A with no box to reset.
        box.reset();

        ASSERT_NE (editor.dialog(), nullptr);
        editor.dialog()->getButton (answer)->triggerClick();
        EXPECT_TRUE (orvala::test::pumpUntil ([&] { return editor.dialog() == nullptr; }));
        EXPECT_EQ (activeId (editor), answer == 0 ? "B" : "A");
    }
}

TEST (ComboBoxProfileManagerSyncronizer, AChosenProfileWithoutASetIsReportedAndNotSwitched)
{
    Editor editor;
    editor.holdTwoProfiles (-70.0, false, State::paused); // B lacks "dialog"
    auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);

    ::testing::internal::CaptureStderr();
    select (*box, "B");
    const auto written = ::testing::internal::GetCapturedStderr();
    // Trimming removes the final line break, which would otherwise count as one more line. The
    // problem must be reported exactly once.
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (written).trim()).size(), 1);
    EXPECT_TRUE (juce::String (written).contains (Processing::Profile::valueNotFoundText));
    EXPECT_EQ (editor.dialog(), nullptr);
    EXPECT_EQ (activeId (editor), "A");
    // The box is back at A without any pumping, so the reset happens within the selection itself.
    EXPECT_EQ (box->getText(), "A");
}

TEST (ComboBoxProfileManagerSyncronizer, FollowsTheManager)
{
    Editor editor;
    editor.manager.addProfile (profileNamed ("A"), true);
    auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);
    editor.manager.addProfile (profileNamed ("B"), false);
    editor.manager.activeProfileId = "B";
    // Nothing touches the box directly; both the new item and the new selection must arrive
    // through the manager's reports.
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return box->getText() == "B" && box->getNumItems() == 2; }));
}

TEST (ComboBoxProfileManagerSyncronizer, DisplayOrder)
{
    juce::StringArray ids { "Zeta", "EBU b", "ITU z", "EBU a", "ITU a", "alpha", "EBUx", "IT" };
    ComboBoxProfileManagerSyncronizer::sortForDisplay (ids);
    // "IT" is too short for the ITU group and lands among the rest, where "Zeta" precedes "alpha"
    // because of its capital. "EBUx" would stand here as the last of the EBU group or as the first
    // of the rest.
    EXPECT_EQ (ids, (juce::StringArray { "ITU a", "ITU z", "EBU a", "EBU b", "EBUx", "IT", "Zeta", "alpha" }));
}
