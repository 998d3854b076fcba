// The main view of the editor: the column of controls and read-outs beside the history.

#include "editor/CommandButton.h"
#include "editor/ComponentEventHook.h"
#include "editor/Peer.h"
#include "editor/ValueInScopedView.h"
#include "editor/styles/BackgroundComponent.h"
#include "editor/styles/ControlSectionStyles.h"
#include "engine/base/FailureReport.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/MeasurementStateButtonController.h"
#include "ui/controllers/TimeViewController.h"
#include "ui/history/TimeView.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

namespace
{
using tulmar::Layout::Section;
using MeasurementState = Audio::RealtimeParameters::MeasurementState;

/** The look of the "ABS"/"REL" button: on looks like off, only the text tells the state. */
class SwitchableTextButtonLookAndFeel : public PluginLookAndFeel
{
public:
    // The texts come in the order on, off. The colours for the on state are copied from the off
    // state once, here, so a later change of the off colours does not carry over.
    SwitchableTextButtonLookAndFeel (const juce::String& textWhenOn, const juce::String& textWhenOff)
        : onText (textWhenOn), offText (textWhenOff)
    {
        setColour (juce::TextButton::buttonOnColourId, findColour (juce::TextButton::buttonColourId));
        setColour (juce::TextButton::textColourOnId, findColour (juce::TextButton::textColourOffId));
    }

    // The toggle state is turned into text while painting, so nothing else has to keep the caption
    // up to date. Setting the text asks for another paint; the comparison ends that cycle, because
    // the next pass finds the text already right. The base class draws last and so sees the
    // corrected caption.
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override
    {
        const auto& wanted = button.getToggleState() ? onText : offText;
        if (button.getButtonText() != wanted)
        {
            button.setButtonText (wanted);
            button.repaint();
        }
        PluginLookAndFeel::drawButtonText (g, button, highlighted, down);
    }

private:
    const juce::String onText, offText;
};

/** The control rows' background: the editor's colour, square corners. */
std::unique_ptr<juce::Component> createRowBackground()
{
    return std::make_unique<BackgroundComponent> (juce::FillType (Palette::background), 0);
}

/** The status-light colours both lights start with. */
template <typename T>
void setInitialColours (ValueInScopedView<T>& light)
{
    // Both lights later replace three of these four colours; only the out-of-scope text colour
    // stays as set here. For TP-OVER the two backgrounds also stay while the colour description is
    // empty.
    light.setColour (ValueInScopedView<T>::inScopeBackgroundColourId, Palette::statusLightDark);
    light.setColour (ValueInScopedView<T>::outOfScopeBackgroundColourId, Palette::statusLightDark);
    light.setColour (ValueInScopedView<T>::inScopeTextColourId, Palette::statusLightMid);
    light.setColour (ValueInScopedView<T>::outOfScopeTextColourId, Palette::statusLightBackground);
}

/** Hands `listener` to `component`, which deletes it. */
template <typename T>
void ownBy (juce::Component& component, std::unique_ptr<RealtimeParameterChangeListener<T>> listener)
{
    // Tying the listener to the component ends the callbacks with it. Callers must do this before
    // they release the component from its unique_ptr.
    tulmar::ComponentOwnedObjectDeleteHelper<RealtimeParameterChangeListener<T>>::attach (component, std::move (listener));
}
} // namespace

// Finds its places by section path and skips a control whose section the layout does not have, so
// a mistyped path shows up as a missing control and not as an error. Components are fully set up
// before release() hands them to their section, as the local pointer is null afterwards.
// measurementButtons must already exist when this runs.
void Peer::setupMainView()
{
    auto& content = *layoutRoot.getContentRoot();
    const auto& parameters = engine.getRealtimeParameters();
    auto& profiles = engine.getProfileManager();

    if (auto* left = content.findSection ("*/LeftPanel"))
        setupLoudnessBarMeterCollection (*left);

    // "TP-OVER": a faint tint of the true-peak meter's top colour while the maximum true peak keeps
    // the profile's limit, the full colour once it exceeds it.
    if (auto* section = content.findSection ("*/TP-OVER"))
    {
        auto light = std::make_unique<ValueInScopedView<float>> ("TP-OVER", "TP-OVER");
        setInitialColours (*light);
        // In scope means that the limit is kept. With a limit of -1, a peak of -1 is still in
        // scope and -0.9 is over. A profile that does not enable the limit is never exceeded, and
        // a missing limit is reported and treated as kept. The active profile is read on each
        // evaluation, so the predicate needs no change when the profile does.
        light->setScopePredicate ([&profiles] (const float& v) {
            const auto& profile = profiles.getActiveProfile();
            const auto* limit = profile.findValue (ParameterIdentifiers::maxTruePeak());
            if (limit == nullptr)
            {
                reportMissingProfileValue ("the TP-OVER light");
                return true;
            }
            return ! profile.isValueEnabled (ParameterIdentifiers::maxTruePeak()) || v <= limit->value;
        });
        // Shared by both listeners below. It returns the light so that the true-peak callback can
        // go on to set the value, or null once the light is gone.
        const auto tint = [this, safeLight = juce::Component::SafePointer<ValueInScopedView<float>> (light.get())] {
            auto* l = safeLight.getComponent();
            // Returns l and not nullptr, because a lambda with a deduced return type needs the
            // same type in all its returns.
            if (l == nullptr)
                return l;
            const auto colours = settings.barMeterTruePeakColorDescription.get().colours;
            // Without this test, back() on an empty list would be undefined behaviour. The
            // backgrounds then simply stay as they are.
            if (! colours.empty())
            {
                l->setColour (ValueInScopedView<float>::outOfScopeBackgroundColourId, colours.back());
                // 0x4c is 76 of 255, an opacity of about 30 percent, so the faint state is the
                // same hue as the full one.
                l->setColour (ValueInScopedView<float>::inScopeBackgroundColourId, colours.back().withAlpha ((juce::uint8) 0x4c));
            }
            l->setColour (ValueInScopedView<float>::inScopeTextColourId, Palette::statusLightBackground);
            return l;
        };
        auto listener = std::make_unique<RealtimeParameterChangeListener<float>>();
        listener->listenTo (
            parameters.overallMaxTruePeak,
            [tint] (const RealtimeParameter<float>& p) {
                // Tinting comes before the value, so a change of scope is already shown in the
                // current colours.
                if (auto* l = tint())
                    l->setValue (ValueInScopedView<float>::reflectedValueID, p.value.load());
            },
            true, 5);
        ownBy (*light, std::move (listener));
        // A colour theme or an edited scale tints it at once, whatever the true peak does.
        auto recolour = std::make_unique<ValueTreePropertyListener>();
        // This listener ignores the pointer that tint returns; it changes colours only and leaves
        // the reflected value alone.
        recolour->listenTo (settings.barMeterTruePeakColorDescription, [tint] { tint(); }, ValueTreePropertyListener::whenChanged);
        tulmar::ComponentOwnedObjectDeleteHelper<ValueTreePropertyListener>::attach (*light, std::move (recolour));
        section->setComponent (light.release(), true);
    }

    // "GATE 10": lit while the last loudness block was gated.
    if (auto* section = content.findSection ("*/GATE_10"))
    {
        auto light = std::make_unique<ValueInScopedView<bool>> ("GATE 10", "GATE 10");
        setInitialColours (*light);
        // The sense is inverted on purpose of the colours: a gated block is out of scope and gets
        // the full accent, an ungated one is in scope and gets the faint tint.
        light->setScopePredicate ([] (const bool& gated) { return ! gated; });
        auto listener = std::make_unique<RealtimeParameterChangeListener<bool>>();
        listener->listenTo (
            parameters.lastLoudnessBlockIsGated,
            [safeLight = juce::Component::SafePointer<ValueInScopedView<bool>> (light.get())] (const RealtimeParameter<bool>& p) {
                if (auto* l = safeLight.getComponent())
                    l->setValue (ValueInScopedView<bool>::reflectedValueID, p.value.load());
            },
            true, 30);
        ownBy (*light, std::move (listener));
        // Must follow setInitialColours, which would otherwise overwrite these three with the dark
        // start colours.
        light->setColour (ValueInScopedView<bool>::inScopeBackgroundColourId, Palette::statusLightAccent.withAlpha ((juce::uint8) 0x4c));
        light->setColour (ValueInScopedView<bool>::inScopeTextColourId, Palette::statusLightBackground);
        light->setColour (ValueInScopedView<bool>::outOfScopeBackgroundColourId, Palette::statusLightAccent);
        section->setComponent (light.release(), true);
    }

    // The profile selector, disabled while a measurement runs.
    if (auto* section = content.findSection ("*/Measuring Standard"))
    {
        auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (*this);
        box->setTooltip (Tooltips::measurementStandard);
        Styles::ControlSection::Components::ComboBox::applyTo (*box);
        auto listener = std::make_unique<RealtimeParameterChangeListener<MeasurementState>>();
        listener->listenTo (
            parameters.measurementState,
            [safeBox = juce::Component::SafePointer<juce::ComboBox> (box.get())] (const RealtimeParameter<MeasurementState>& p) {
                // Every state other than measuring leaves the box enabled, so the profile can be
                // chosen again as soon as the measurement is no longer running.
                if (auto* b = safeBox.getComponent())
                    b->setEnabled (p.value.load() != Audio::RealtimeParameters::measuring);
            },
            true, 5);
        ownBy (*box, std::move (listener));
        section->setComponent (box.release(), true);
    }

    // The unit switch, captioned with the active profile's units.
    if (auto* row = content.findSection ("*/Control/UnitSwitch"))
    {
        row->setComponent (createRowBackground().release(), true);
        // The first entry names the section and the second is the caption until relabel runs. The
        // section names are repeated in the paths relabel searches; if only one side is renamed,
        // the caption silently stops following the profile.
        for (auto [name, text, command] : { std::tuple { "FS", "LUFS", CommandIDs::unitFullScale },
                                            std::tuple { "NonFS", "LU", CommandIDs::unitRelative } })
        {
            auto button = createCommandButton (text, Tooltips::unitDisplay, commandManager, command);
            // Buttons with the same group id under one parent exclude each other, so switching one
            // unit on switches the other off.
            button->setRadioGroupId (1);
            row->addSection (name)->setComponent (button.release(), true);
        }

        // The captions are the active profile's from the start (an editor may open long after the
        // profile was chosen) and follow every later switch.
        const auto relabel = [this] {
            // This lambda is kept by the event after the function has returned, so it captures
            // just the editor and looks everything up again, including the content root that the
            // outer function already holds.
            auto* content = layoutRoot.getContentRoot();
            // The integrated loudness entry supplies both captions: its scale the absolute one,
            // its relative scale the other. If the profile has no such entry, this is reported and
            // the old captions stay.
            const auto* value = engine.getProfileManager().getActiveProfile().findValue (ParameterIdentifiers::integratedLoudness());
            if (value == nullptr)
            {
                reportMissingProfileValue ("the unit switch");
                return;
            }
            const auto setText = [] (Section* section, const juce::String& text) {
                // A missing section, or one whose component is not a button, ends up as null here
                // and is passed over. An unchanged text causes no repaint.
                if (auto* button = section != nullptr ? dynamic_cast<juce::Button*> (section->getComponent()) : nullptr)
                    if (button->getButtonText() != text)
                    {
                        button->setButtonText (text);
                        button->repaint();
                    }
            };
            setText (content->findSection ("*/Control/UnitSwitch/FS"), juce::String (value->scale.getText()));
            setText (content->findSection ("*/Control/UnitSwitch/NonFS"), juce::String (value->scaleRelative.unitLabel));
        };
        relabel();
        profiles.otherProfileActiveEvent.subscribe (relabel, createEventHookForComponent (*this));
    }

    // Absolute or relative time, and the clock.
    if (auto* row = content.findSection ("*/Control/TimeView"))
    {
        row->setComponent (createRowBackground().release(), true);
        auto button = createCommandButton ("ABS", Tooltips::unitDisplay, commandManager, CommandIDs::relativeTime);
        // A click must only trigger the command. The toggle state decides between "REL" and "ABS"
        // in the look-and-feel, so a button that also flipped itself could show a mode that is not
        // the one in force.
        button->setClickingTogglesState (false);
        tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (*button, std::make_unique<SwitchableTextButtonLookAndFeel> ("REL", "ABS"));
        row->addSection (button.release(), true)->setRelativeWidth (0.4f);

        // The clock takes the light grey its controller gives it.
        auto clock = std::make_unique<TimeView>();
        // The controller takes the clock by reference, so it is created while the local pointer
        // still holds it. It lives in a member of the editor, since the section receives only the
        // view.
        timeViewController = std::make_unique<TimeViewController> (*clock, uiTree, engine);
        row->addSection (clock.release(), true);
    }

    // Start/stop, lock to host, reset.
    if (auto* row = content.findSection ("*/Control/MeasureControl"))
    {
        row->margin = { 5, 0, 5, 0 };
        row->setComponent (createRowBackground().release(), true);
        // Takes over the button and gives each one its own section of height 24. The order of the
        // calls is the order of the sections.
        const auto addButton = [row] (std::unique_ptr<juce::Button> button) {
            row->addSection (button.release(), true)->setHeight (24);
        };

        auto startStop = std::make_unique<juce::DrawableButton> ("MeasurementActivity", juce::DrawableButton::ImageOnButtonBackground);
        // The last argument turns off the tooltip generated from the command, as the next line
        // sets one explicitly. The two buttons below do the same.
        startStop->setCommandToTrigger (&commandManager, CommandIDs::startStopMeasurement, false);
        startStop->setTooltip (Tooltips::startMeasurement);
        // The raw pointer has to be passed on before the button is moved into the row, after which
        // get() would return null.
        measurementButtons->setButtons (startStop.get(), nullptr);
        addButton (std::move (startStop));

        // An offline instance gets no lock-to-host button, so its row holds just start/stop and
        // reset.
        if (! engine.isOfflineInstance())
        {
            auto sync = Styles::ControlSection::Components::ImageButton::createSyncToHostButton();
            sync->setCommandToTrigger (&commandManager, CommandIDs::syncToHost, false);
            sync->setTooltip (Tooltips::lockToHost);
            addButton (std::move (sync));
        }

        auto reset = Styles::ControlSection::Components::ImageButton::createResetAllButton();
        reset->setCommandToTrigger (&commandManager, CommandIDs::resetMeasurement, false);
        reset->setTooltip (Tooltips::resetMeasurement);
        addButton (std::move (reset));
    }

    // The panel buttons.
    const auto addPanelButton = [this, &content] (const char* column, const char* text, const juce::String& tooltip,
                                                  juce::CommandID command) {
        // The button is created inside the test, so a column that the layout lacks costs nothing
        // and drops only its own buttons. Within a column the sections follow the order of the
        // calls below.
        if (auto* section = content.findSection (juce::String ("*/ViewSelector/") + column))
            section->addSection (createCommandButton (text, tooltip, commandManager, command).release(), true);
    };
    addPanelButton ("LeftColumn", "HIST", Tooltips::historyView, CommandIDs::toggleHistoryView);
    addPanelButton ("LeftColumn", "SETUP", Tooltips::setupPanel, CommandIDs::toggleSetup);
    addPanelButton ("RightColumn", "TP", Tooltips::truePeakView, CommandIDs::toggleTruePeakView);
    addPanelButton ("RightColumn", "EXP", Tooltips::exportData, CommandIDs::toggleExport);
}
