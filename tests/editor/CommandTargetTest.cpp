/*
 * Drives the editor's commands through its command manager and checks what they change and how
 * they present themselves. Most commands flip a property in the engine tree or the UI tree, and
 * their ticked and disabled flags are worked out from those trees and from the state the engine
 * publishes. The tests play the engine's part by storing that state directly. Resetting may first
 * ask in a dialog, and dialogs and buttons follow through the message loop, so those tests pump
 * messages before checking.
 */
#include "EditorFixture.h"

#include "engine/base/TimeLineKeys.h"
#include "support/GuiTestSupport.h"
#include "ui/toolkit/ProductConstants.h"

namespace
{
using orvala::test::EditorFixture;
using Info = juce::ApplicationCommandInfo;
namespace Keys = Audio::EngineKeys;

struct Commands : EditorFixture
{
    Commands() { open(); }

    // Asks the target itself rather than the command manager, which keeps the description from
    // registration. A fresh Info starts without flags, so ticked and disabled reflect the state at
    // this moment.
    Info info (juce::CommandID id)
    {
        Info i (id);
        editor->getCommandManager().getFirstCommandTarget (id)->getCommandInfo (id, i);
        return i;
    }
    bool ticked (juce::CommandID id) { return (info (id).flags & Info::isTicked) != 0; }
    bool disabled (juce::CommandID id) { return (info (id).flags & Info::isDisabled) != 0; }

    /** Invokes as JUCE does for a button (the disabled flag is checked first). */
    bool invoke (juce::CommandID id)
    {
        juce::ApplicationCommandTarget::InvocationInfo i (id);
        i.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromButton;
        // Passing false performs the command before the call returns, so callers can check its
        // effect on the next line. The result is false when the command is disabled or has no
        // target.
        return editor->getCommandManager().invoke (i, false);
    }

    /** Counts every change of an "Engine" property. */
    struct ChangeCounter : juce::ValueTree::Listener
    {
        // Listeners belong to the ValueTree object they were added to, not to the shared data
        // behind it. The counter therefore keeps its own copy for as long as it listens.
        ChangeCounter (juce::ValueTree t, juce::Identifier k) : tree (t), key (k) { tree.addListener (this); }
        ~ChangeCounter() override { tree.removeListener (this); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { count += p == key ? 1 : 0; }
        juce::ValueTree tree;
        juce::Identifier key;
        int count = 0;
    };
};

TEST_F (Commands, TogglesFlipTheirPropertyAndAreTickedWhileItIsTrue)
{
    struct Case
    {
        juce::CommandID id;
        bool engine;
        juce::Identifier key;
        // False for unitRelative, which shares its property with unitFullScale and is ticked while
        // that property is false.
        bool tickedWhenTrue;
    };
    const Case cases[] = {
        { CommandIDs::startStopMeasurement, true, Keys::shouldMeasure, true },
        { CommandIDs::syncToHost, true, Keys::syncToHostMode, true },
        { CommandIDs::toggleTruePeakView, false, UIKeys::showTruePeakView, true },
        { CommandIDs::toggleHistoryView, false, UIKeys::showHistoryView, true },
        { CommandIDs::unitFullScale, false, UIKeys::loudnessScaleFullScale, true },
        { CommandIDs::unitRelative, false, UIKeys::loudnessScaleFullScale, false },
        { CommandIDs::historyIntegrated, false, UIKeys::showHistoryLayerIntegratedLoudness, true },
        { CommandIDs::historyShortTerm, false, UIKeys::showHistoryLayerShortTermLoudness, true },
        { CommandIDs::historyMomentary, false, UIKeys::showHistoryLayerMomentaryLoudness, true },
        { CommandIDs::historyVariance, false, UIKeys::showHistoryLayerLoudnessVariance, true },
        { CommandIDs::historyTruePeak, false, UIKeys::showHistoryLayerTruePeak, true },
        { CommandIDs::historyAutoFollow, false, UIKeys::historyAutoScroll, true },
        { CommandIDs::historyLegend, false, UIKeys::showHistoryLegend, true },
    };
    engineTree().setProperty (Keys::syncToHostMode, false, nullptr); // else start/stop is disabled

    for (const auto& c : cases)
    {
        auto tree = c.engine ? engineTree() : uiTree();
        const bool before = tree.getProperty (c.key);
        // With the property true, unitFullScale (tickedWhenTrue true) must be ticked and
        // unitRelative (false) must not.
        EXPECT_EQ (ticked (c.id), before == c.tickedWhenTrue) << c.id;
        ASSERT_TRUE (invoke (c.id)) << c.id;
        EXPECT_EQ ((bool) tree.getProperty (c.key), ! before) << c.id;
        EXPECT_EQ (ticked (c.id), before != c.tickedWhenTrue) << c.id;
        // Flips the property back, so that the next case starts from the original state; both unit
        // commands, for instance, work on the same property.
        invoke (c.id);
    }
}

TEST_F (Commands, ExactlyOneUnitCommandIsTicked)
{
    for (int round = 0; round < 3; ++round)
    {
        // The rounds see the initial state, the state after unitFullScale and the state after
        // unitRelative. The ticks must differ in each of them.
        EXPECT_NE (ticked (CommandIDs::unitFullScale), ticked (CommandIDs::unitRelative));
        invoke (round % 2 == 0 ? CommandIDs::unitFullScale : CommandIDs::unitRelative);
    }
    EXPECT_EQ (info (CommandIDs::unitFullScale).shortName, "Set unit to LUFS");
    EXPECT_EQ (info (CommandIDs::unitRelative).shortName, "Set unit to LUFS");
}

TEST_F (Commands, StartStopIsDisabledWhileTheHostControlsItOrAStoppedSystemClockMeasurementKeepsData)
{
    struct Case
    {
        bool syncToHost;
        const juce::Identifier& timeLine;
        Audio::RealtimeParameters::MeasurementState state;
        bool shouldMeasure;
        bool disabled;
    };
    using S = Audio::RealtimeParameters;
    namespace T = Audio::TimeLineKeys;
    // Syncing to the host disables the command whatever the rest says, as the first two rows show.
    // Otherwise it takes three things together: system clock, paused, and shouldMeasure false. The
    // third row has all three; the fourth, fifth, sixth and seventh rows each change one of them
    // and are enabled again.
    const Case cases[] = {
        { true, T::hostTime, S::idle, false, true },
        { true, T::systemTime, S::measuring, true, true },
        { false, T::systemTime, S::paused, false, true },
        { false, T::systemTime, S::paused, true, false },
        { false, T::systemTime, S::measuring, false, false },
        { false, T::hostTime, S::paused, false, false },
        { false, T::processedSampleCounter, S::paused, false, false },
        { false, T::hostTime, S::idle, false, false },
    };
    for (const auto& c : cases)
    {
        engineTree().setProperty (Keys::syncToHostMode, c.syncToHost, nullptr);
        engineTree().setProperty (Keys::timelineGenerationType, c.timeLine.toString(), nullptr);
        engineTree().setProperty (Keys::shouldMeasure, c.shouldMeasure, nullptr);
        // Stored where the engine would publish it. The flags are worked out on each query, so no
        // messages need pumping before the check.
        published().measurementState.value.store (c.state);
        EXPECT_EQ (disabled (CommandIDs::startStopMeasurement), c.disabled)
            << c.syncToHost << " " << c.timeLine.toString() << " " << c.state << " " << c.shouldMeasure;
    }

    // A disabled command is not performed, from a button or a key.
    engineTree().setProperty (Keys::syncToHostMode, true, nullptr);
    engineTree().setProperty (Keys::shouldMeasure, false, nullptr);
    EXPECT_FALSE (invoke (CommandIDs::startStopMeasurement));
    // The refused command must also leave its property alone, not merely return false.
    EXPECT_FALSE ((bool) engineTree().getProperty (Keys::shouldMeasure));
}

TEST_F (Commands, RelativeTimeIsOnlyEnabledOnTheSystemClock)
{
    namespace T = Audio::TimeLineKeys;
    // Walks over the addresses of the keys, so the expectation can tell the system clock by
    // identity while the tree receives the key as text.
    for (auto* kind : { &T::hostTime, &T::processedSampleCounter, &T::systemTime })
    {
        engineTree().setProperty (Keys::timelineGenerationType, kind->toString(), nullptr);
        EXPECT_EQ (disabled (CommandIDs::relativeTime), kind != &T::systemTime) << kind->toString();
    }
}

TEST_F (Commands, DefaultKeysAndUnknownIdentifiers)
{
    auto& keys = *editor->getCommandManager().getKeyMappings();
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // Modifiers tell commands on the same letter apart: "s" with ctrl saves the report and with
    // ctrl and shift toggles the setup, while a plain "r" resets and ctrl with "r" starts or
    // stops. A text character of 0 matches any in a KeyPress comparison.
    const std::pair<juce::CommandID, juce::KeyPress> expected[] = {
        { CommandIDs::clearTruePeak, { 'c', ctrl, 0 } },       { CommandIDs::resetMeasurement, { 'r', 0, 0 } },
        { CommandIDs::toggleTruePeakView, { 't', ctrl, 0 } },  { CommandIDs::toggleHistoryView, { 'h', ctrl, 0 } },
        { CommandIDs::toggleSetup, { 's', ctrl | shift, 0 } }, { CommandIDs::toggleExport, { 'e', ctrl | shift, 0 } },
        { CommandIDs::startStopMeasurement, { 'r', ctrl, 0 } }, { CommandIDs::fitViewport, { 'f', ctrl, 0 } },
        { CommandIDs::saveReport, { 's', ctrl, 0 } },          { CommandIDs::mailReport, { 'm', ctrl, 0 } },
    };
    for (const auto& [id, key] : expected)
        EXPECT_TRUE (keys.containsMapping (id, key)) << id;
    EXPECT_TRUE (keys.getKeyPressesAssignedToCommand (CommandIDs::historyLegend).isEmpty());

    juce::Array<juce::CommandID> ids;
    editor->getCommandManager().getFirstCommandTarget (3001)->getAllCommands (ids);
    EXPECT_EQ (ids.size(), 21);
    // No command answers to these two identifiers, so invoking them returns false and does
    // nothing.
    EXPECT_FALSE (invoke (3000));
    EXPECT_FALSE (invoke (3010));
}

TEST_F (Commands, ClearTruePeakActsOncePerKeyStroke)
{
    ChangeCounter resets (engineTree(), Keys::resetAllSignal);
    EXPECT_EQ (info (CommandIDs::clearTruePeak).shortName, "Clear True Peak");
    // With this flag JUCE invokes the command on key down and again on key up, so the command has
    // to ignore one of the two.
    EXPECT_NE (info (CommandIDs::clearTruePeak).flags & Info::wantsKeyUpDownCallbacks, 0);

    // Sends a full key stroke, press and then release, which must add up to a single reset signal.
    for (const bool down : { true, false })
    {
        juce::ApplicationCommandTarget::InvocationInfo i (CommandIDs::clearTruePeak);
        i.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
        i.keyPress = juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0);
        i.isKeyDown = down;
        editor->getCommandManager().invoke (i, false);
    }
    EXPECT_EQ (resets.count, 1);
    EXPECT_TRUE (dialogs().empty()) << "no confirmation";
}

TEST_F (Commands, ResetAsksWhileMeasuredDataExist)
{
    ChangeCounter resets (engineTree(), Keys::resetAllSignal);

    // Idle means there is nothing to lose, so the reset happens inside invoke, without a question.
    published().measurementState.value.store (Audio::RealtimeParameters::idle);
    invoke (CommandIDs::resetMeasurement);
    EXPECT_EQ (resets.count, 1) << "nothing measured: at once";
    EXPECT_TRUE (dialogs().empty());

    // Plays one round of the question: makes data exist, asks for a reset, checks the dialog and
    // clicks the given button. It returns once the dialog has closed, so the caller can compare
    // the reset count straight away.
    const auto confirm = [&] (const juce::String& option) {
        // The engine answers each reset by clearing its published state: measured data again.
        orvala::test::drainMessages();
        published().measurementState.value.store (Audio::RealtimeParameters::paused);
        invoke (CommandIDs::resetMeasurement);
        EXPECT_TRUE (orvala::test::pumpUntil ([&] { return ! dialogs().empty(); }));
        const auto shown = dialogs();
        // A failed ASSERT leaves just this lambda; the checks after the call still run.
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0]->getTitleLabel().getText(), "Warning");
        auto* button = find<juce::TextButton> (*shown[0], option);
        ASSERT_NE (button, nullptr) << option;
        // Escape must belong to Cancel and not to Reset, so that dismissing the dialog by key
        // cannot discard data.
        EXPECT_EQ (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)), option == "Cancel");
        // triggerClick posts the click instead of performing it, hence the pumping until the
        // dialog is gone.
        button->triggerClick();
        orvala::test::pumpUntil ([&] { return dialogs().empty(); });
    };

    confirm ("Cancel"); // Escape clicks this one
    EXPECT_EQ (resets.count, 1);
    confirm ("Reset");
    EXPECT_EQ (resets.count, 2);
}

TEST_F (Commands, AResetKeyedWhileAnotherDialogIsOpenAsksAfterIt)
{
    // The keys reach the commands past an open dialog: an error dialog shows, and "R" asks for a
    // reset; the question follows the error dialog instead of being dropped.
    orvala::test::ScopedDesktopWindow window (*editor);
    ChangeCounter resets (engineTree(), Keys::resetAllSignal);
    published().measurementState.value.store (Audio::RealtimeParameters::paused);
    // A non-zero error identifier makes the editor open its "Attention" dialog.
    published().errorId.value.store (1);
    // Returns an empty string unless exactly one dialog is open, so waiting for a title also
    // requires that the two dialogs do not show together.
    const auto title = [this] { const auto shown = dialogs(); return shown.size() == 1 ? shown[0]->getTitleLabel().getText() : juce::String(); };
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return title() == "Attention"; }));

    ASSERT_NE (editor->getPeer(), nullptr);
    editor->getPeer()->handleKeyPress (juce::KeyPress ('r'));
    // Leaves time for the question to appear too early; the error dialog must still be the one on
    // show.
    orvala::test::pumpMessages (30);
    EXPECT_EQ (title(), "Attention");

    // Closing the error dialog is what lets the waiting question come up.
    find<juce::TextButton> (*dialogs()[0], "OK")->triggerClick();
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return title() == "Warning"; })) << title();
    find<juce::TextButton> (*dialogs()[0], "Reset")->triggerClick();
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return resets.count == 1; }));
}

TEST_F (Commands, ButtonsFollowTheTickedAndDisabledStates)
{
    auto* hist = find<juce::TextButton> (*editor, "HIST");
    auto* startStop = find<juce::Button> (*editor, "MeasurementActivity");
    ASSERT_NE (hist, nullptr);
    ASSERT_NE (startStop, nullptr);

    // Only the trees are written here and no command is invoked, so the buttons have to pick up
    // the change by themselves. Both are first moved to off and disabled, so that the second wait
    // proves a real change back.
    uiTree().setProperty (UIKeys::showHistoryView, false, nullptr);
    engineTree().setProperty (Keys::syncToHostMode, true, nullptr);
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return ! hist->getToggleState() && ! startStop->isEnabled(); }));
    uiTree().setProperty (UIKeys::showHistoryView, true, nullptr);
    engineTree().setProperty (Keys::syncToHostMode, false, nullptr);
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return hist->getToggleState() && startStop->isEnabled(); }));
}

} // namespace
