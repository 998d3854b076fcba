/*
 * Builds the editor's commands in the constructor, each from two lambdas: one fills in the
 * command's info, the other performs it. Most commands perform by flipping a bool in the engine or
 * UI tree and do not touch their buttons. The change comes back through propertyListener, or
 * through resetListener after a measurement reset, and both end in commandStatusChanged, which
 * makes the manager ask for the infos again. The lambdas hold copies of the trees, and a copied
 * ValueTree refers to the same shared data.
 */
#include "editor/CommandTarget.h"

#include "editor/GenericCommand.h"
#include "engine/base/TimeLineKeys.h"
#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/ProductConstants.h"

namespace
{
using Info = juce::ApplicationCommandInfo;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

/** A bool of a tree; a missing property reads as false. */
bool readFlag (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return (bool) tree.getProperty (key, false);
}

/** Sets the negated value; nothing without a tree. Always handled. */
bool toggle (juce::ValueTree tree, const juce::Identifier& key)
{
    if (tree.isValid())
        tree.setProperty (key, ! readFlag (tree, key), nullptr);
    return true;
}

void describe (Info& info, const juce::String& caption, int flags, int keyCode = 0, int modifiers = 0)
{
    info.setInfo (caption, {}, {}, flags);
    // Key code 0 means that the command has no default key.
    if (keyCode != 0)
        info.addDefaultKeypress (keyCode, juce::ModifierKeys (modifiers));
}
} // namespace

CommandTarget::CommandTarget (Host& h) : host (h)
{
    auto engineTree = host.getEngine().getState();
    auto uiTree = host.getSettings();
    namespace Keys = Audio::EngineKeys;

    add<CommandIDs::resetMeasurement> ([] (Info& i) { describe (i, "Reset Measurement", 0, 'r'); },
                                       [this] { return resetWithConfirmation(); });
    refreshOnReset();

    add<CommandIDs::clearTruePeak> ([] (Info& i) { describe (i, "Clear True Peak", Info::wantsKeyUpDownCallbacks, 'c', ctrl); },
                                    [engineTree] { return toggle (engineTree, Keys::resetAllSignal); });
    refreshOnReset();

    add<CommandIDs::startStopMeasurement> (
        [this, engineTree] (Info& i) {
            int flags = readFlag (engineTree, Keys::shouldMeasure) ? Info::isTicked : 0;
            // Tick and disabled state are independent: a disabled command still shows whether
            // shouldMeasure is set.
            if (isStartStopDisabled())
                flags |= Info::isDisabled;
            describe (i, "Start/Stop Measurement", flags, 'r', ctrl);
        },
        [engineTree] { return toggle (engineTree, Keys::shouldMeasure); });
    // isStartStopDisabled also reads syncToHostMode. The syncToHost toggle below listens to that
    // property, and its refresh covers all commands, so this one needs no listener of its own for
    // it.
    refreshOn (engineTree, Keys::shouldMeasure);
    refreshOnReset();

    addToggle<CommandIDs::syncToHost> ("Use host controls start and stop measurement", engineTree, Keys::syncToHostMode);
    addToggle<CommandIDs::toggleTruePeakView> ("Show/Hide True Peak View", uiTree, UIKeys::showTruePeakView, 't', ctrl);
    addToggle<CommandIDs::toggleHistoryView> ("Show/Hide History View", uiTree, UIKeys::showHistoryView, 'h', ctrl);
    addToggle<CommandIDs::toggleSetup> ("Show/Hide Setup", uiTree, UIKeys::showSetup, 's', ctrl | shift);
    addToggle<CommandIDs::toggleExport> ("Show/Hide Export", uiTree, UIKeys::showReportMenu, 'e', ctrl | shift);
    // Both unit commands carry one caption and flip the same flag: exactly one of them is ticked.
    addToggle<CommandIDs::unitFullScale> ("Set unit to LUFS", uiTree, UIKeys::loudnessScaleFullScale);
    addToggle<CommandIDs::unitRelative> ("Set unit to LUFS", uiTree, UIKeys::loudnessScaleFullScale, 0, 0, true);
    addToggle<CommandIDs::historyIntegrated> ("Show Integrated Loudness in History", uiTree, UIKeys::showHistoryLayerIntegratedLoudness);
    addToggle<CommandIDs::historyMomentary> ("Show Momentary Loudness in History", uiTree, UIKeys::showHistoryLayerMomentaryLoudness);
    addToggle<CommandIDs::historyShortTerm> ("Show Short Term Loudness in History", uiTree, UIKeys::showHistoryLayerShortTermLoudness);
    addToggle<CommandIDs::historyVariance> ("Show Variance Loudness in History", uiTree, UIKeys::showHistoryLayerLoudnessVariance);
    addToggle<CommandIDs::historyAutoFollow> ("Auto Follow", uiTree, UIKeys::historyAutoScroll);
    addToggle<CommandIDs::historyTruePeak> ("Show True Peaks in History", uiTree, UIKeys::showHistoryLayerTruePeak);
    addToggle<CommandIDs::historyLegend> ("Enable/Hide Legend in History", uiTree, UIKeys::showHistoryLegend);

    add<CommandIDs::relativeTime> (
        [uiTree, engineTree] (Info& i) {
            int flags = readFlag (uiTree, UIKeys::showRelativeTime) ? Info::isTicked : 0;
            // Relative time can be switched only while the timeline runs on system time. The
            // stored flag is left alone, so the tick survives a period in which the command is
            // disabled.
            if (engineTree.getProperty (Keys::timelineGenerationType).toString() != Audio::TimeLineKeys::systemTime.toString())
                flags |= Info::isDisabled;
            describe (i, "Show Relative Time", flags);
        },
        [uiTree] { return toggle (uiTree, UIKeys::showRelativeTime); });
    refreshOn (uiTree, UIKeys::showRelativeTime);

    addToggle<CommandIDs::fitViewport> ("Fit viewport", uiTree, UIKeys::fitViewportSignal, 'f', ctrl);

    // The report commands show neither a tick nor a disabled state, so they need no refresh
    // listener.
    add<CommandIDs::saveReport> ([] (Info& i) { describe (i, "Save report to file", 0, 's', ctrl); },
                                 [this] { return host.exportReport (false); });
    add<CommandIDs::mailReport> ([] (Info& i) { describe (i, "Send report via Mail", 0, 'm', ctrl); },
                                 [this] { return host.exportReport (true); });
}

CommandTarget::~CommandTarget() = default;

template <juce::CommandID N>
void CommandTarget::add (std::function<void (juce::ApplicationCommandInfo&)> fillInfo, std::function<bool()> perform)
{
    // The command ID is a template argument of GenericCommand, so it must be a compile-time
    // constant; add and addToggle are templates for that reason.
    std::unique_ptr<tulmar::CommandBase> command = std::make_unique<GenericCommand<N>> (std::move (fillInfo), std::move (perform));
    addCommand (command);
}

template <juce::CommandID N>
void CommandTarget::addToggle (const juce::String& caption, juce::ValueTree tree, const juce::Identifier& key,
                               int keyCode, int modifiers, bool tickedWhenFalse)
{
    // Both lambdas run long after this call has returned, so they capture copies and no references
    // to the parameters.
    add<N> (
        [=] (Info& i) {
            // With loudnessScaleFullScale true, unitFullScale gets true != false and is ticked,
            // while unitRelative gets true != true and is not. Performing either one flips the
            // flag, so triggering the ticked command moves the tick to the other.
            const bool ticked = readFlag (tree, key) != tickedWhenFalse;
            describe (i, caption, ticked ? Info::isTicked : 0, keyCode, modifiers);
        },
        [tree, key] { return toggle (tree, key); });
    refreshOn (tree, key);
}

void CommandTarget::refreshOn (const juce::ValueTree& tree, const juce::Identifier& key)
{
    // The immediate call happens while the constructor is still running, so the host must be able
    // to hand out its command manager by then.
    propertyListener.listenTo (ValueTreeProperty { tree, key }, [this] { commandStatusChanged(); },
                               ValueTreePropertyListener::nowAndWhenChanged);
}

void CommandTarget::refreshOnReset()
{
    // The reset signal is a realtime parameter of the engine and not a tree property, so
    // propertyListener cannot observe it.
    resetListener.listenTo (host.getEngine().getRealtimeParameters().hasBeenResetSignal,
                            [this] { commandStatusChanged(); }, true, 50);
}

void CommandTarget::commandStatusChanged()
{
    // JUCE handles this call asynchronously, so several changes in a row lead to a single update
    // of the buttons.
    host.getCommandManager().commandStatusChanged();
}

// Two cases disable the command. In the first the timeline runs on system time, the measurement is
// paused and shouldMeasure is off, so a measurement paused that way cannot be continued with this
// command. In the second syncToHostMode is on and the engine is not an offline instance. An
// offline instance with syncToHostMode on therefore keeps the command unless the first case
// applies.
bool CommandTarget::isStartStopDisabled()
{
    auto& engine = host.getEngine();
    const auto state = engine.getState();
    const bool stoppedOnSystemClock
        = state.getProperty (Audio::EngineKeys::timelineGenerationType).toString() == Audio::TimeLineKeys::systemTime.toString()
          && engine.getRealtimeParameters().measurementState.value.load() == Audio::RealtimeParameters::paused
          && ! readFlag (state, Audio::EngineKeys::shouldMeasure);
    const bool syncToHost = readFlag (state, Audio::EngineKeys::syncToHostMode);
    return stoppedOnSystemClock || (syncToHost && (stoppedOnSystemClock || ! engine.isOfflineInstance()));
}

bool CommandTarget::resetWithConfirmation()
{
    auto engineTree = host.getEngine().getState();
    // In the idle state there is nothing to lose, so the reset skips the question.
    if (host.getEngine().getRealtimeParameters().measurementState.value.load() == Audio::RealtimeParameters::idle)
        return toggle (engineTree, Audio::EngineKeys::resetAllSignal);

    // The Reset action captures the tree and not this target, because it runs only when the user
    // answers. The signal is flipped instead of set to true, since a ValueTree does not notify its
    // listeners when an equal value is written.
    Dialog::Config config { resetTitle, resetMessage,
                            { { "Reset", [engineTree] { toggle (engineTree, Audio::EngineKeys::resetAllSignal); }, false },
                              { "Cancel", {}, true } } };
    // A key can ask while another dialog is open: the question follows that one.
    host.getOverlayManager().showDialogInTurn (config);
    // True means that the command was handled; the reset itself may still be waiting for an answer
    // or be cancelled.
    return true;
}
