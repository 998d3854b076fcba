#pragma once

#include "engine/interface/Engine.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/CommandTarget.h"
#include "ui/toolkit/OverlayManager.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

/** The identifiers of the editor's application commands. */
namespace CommandIDs
{
enum : juce::CommandID
{
    clearTruePeak = 3001,
    resetMeasurement = 3002,
    toggleTruePeakView = 3003,
    toggleHistoryView = 3004,
    toggleSetup = 3005,
    toggleExport = 3006,
    unitFullScale = 3007,
    unitRelative = 3008,
    startStopMeasurement = 3009,
    syncToHost = 3011,
    historyIntegrated = 3012,
    historyShortTerm = 3013,
    historyMomentary = 3014,
    historyVariance = 3015,
    historyTruePeak = 3016,
    historyAutoFollow = 3017,
    historyLegend = 3018,
    relativeTime = 3019,
    fitViewport = 3020,
    saveReport = 3021,
    mailReport = 3022
};
} // namespace CommandIDs

/** The editor's command target: the 21 commands behind the editor's buttons and key presses.
    Nearly every command toggles one bool of the "Engine" tree or of the editor's "UI" tree and is
    ticked while it is true; whoever shows that state listens to the property. The reset asks for
    confirmation while measured data exist; the two report commands hand over to the editor.

    The target keeps the command manager informed: after a change of any property or published
    value that decides a command's ticked or disabled state, it calls `commandStatusChanged`, so
    the buttons bound to commands follow. Message thread; the host outlives the target.

    @code
    commandManager.setFirstCommandTarget (&commands);
    commandManager.registerAllCommandsForTarget (&commands);
    button.setCommandToTrigger (&commandManager, CommandIDs::toggleHistoryView, false);
    @endcode */
class CommandTarget : public tulmar::CommandTarget
{
public:
    /** What the commands need of the editor. */
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual Audio::Engine& getEngine() = 0;
        /** The editor's "UI" settings tree. */
        virtual juce::ValueTree getSettings() = 0;
        virtual juce::ApplicationCommandManager& getCommandManager() = 0;
        virtual OverlayManager& getOverlayManager() = 0;
        /** Saves the report to a file (`mail` false) or hands it to the mail program; true when
            the command was handled. */
        virtual bool exportReport (bool mail) = 0;
    };

    /** Builds every command and its refresh listener. */
    explicit CommandTarget (Host& host);
    ~CommandTarget() override;

    /** The texts of the reset confirmation. */
    static constexpr const char* resetTitle = "Warning";
    static constexpr const char* resetMessage = "You are about to reset the current measurement. All data will be discarded.";

private:
    template <juce::CommandID N>
    void add (std::function<void (juce::ApplicationCommandInfo&)> fillInfo, std::function<bool()> perform);
    template <juce::CommandID N>
    void addToggle (const juce::String& caption, juce::ValueTree tree, const juce::Identifier& key, int keyCode = 0,
                    int modifiers = 0, bool tickedWhenFalse = false);

    void refreshOn (const juce::ValueTree& tree, const juce::Identifier& key);
    void refreshOnReset();
    void commandStatusChanged();
    bool resetWithConfirmation();
    bool isStartStopDisabled();

    Host& host;
    ValueTreePropertyListener propertyListener;
    RealtimeParameterChangeListener<bool> resetListener;

    JUCE_DECLARE_NON_COPYABLE (CommandTarget)
};
