#pragma once

#include "editor/CachedValuePool.h"
#include "editor/ColorThemeManager.h"
#include "editor/CommandTarget.h"
#include "editor/EditorOpenGLContext.h"
#include "editor/EmbeddedWindowSizeNotifier.h"
#include "editor/ErrorCodeHandler.h"
#include "editor/ResizersAndConstrainer.h"
#include "editor/styles/PluginLookAndFeel.h"
#include "engine/PluginProcessor.h"
#include "ui/controllers/ControllerHost.h"
#include "ui/profiles/ComboBoxProfileManagerSyncronizer.h"
#include "ui/toolkit/LayoutRoot.h"
#include "ui/toolkit/OverlayManager.h"
#include "ui/toolkit/RepaintAreaOptimizer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The plug-in editor: the window the host opens. It lays out its surface from the product's
    metrics and its "UI" settings (the "UI" child of the processor's "Engine" tree), builds the
    main view with the loudness bars, status lights and controls, the loudness history with its
    overview and the per-channel true-peak view, binds everything to the engine's published
    values, and shows the engine's error dialogs. Its buttons and key presses are application
    commands. It remembers its size, follows the shown panels with its width and rebuilds the
    true-peak and history views when the processor's channels change.

    Everything runs on the message thread. The engine never calls it, except `connectionChanged`,
    which may come from any thread and posts itself to the message thread. Nothing it does throws
    into the host: a part that cannot be built (say a profile that lacks a value) is reported
    once and the rest of the editor is shown.

    Other parts of the interface reach the engine, the settings, the commands, the layout and the
    overlays through it; the panels library supplies the panel contents through a `PanelProvider`.

    @code
    std::unique_ptr<Peer> editor (new Peer (processor, &panels));
    editor->setVisible (true);
    @endcode */
class BarMeterCollection;
class ComponentViewInSectionPlacementManager;
class EventOnComponentMouseActivity;
class FollowPlayHeadController;
class HistoryViewController;
class HistoryViewLayerVisibilityController;
class LayeredTimeLineView;
class LayeredTimeLineViewFrequentUpdateController;
class LoudnessViewScaleController;
class MeasurementStateButtonController;
class NumericViewComplianceController;
class TimeLineGeneratorController;
class TimeViewController;
class TruePeakViewController;
class ViewPortController;

class Peer : public juce::AudioProcessorEditor,
             public Audio::IOManager::Listener,
             public CachedValuePool::Owner,
             public OverlayManager::Host,
             public CommandTarget::Host,
             public ComboBoxProfileManagerSyncronizer::Host,
             public ControllerHost
{
public:
    /** What the editor takes from the panels library: the contents of its panels, the head's drop
        zone and the report export. Each may answer "none"; then the editor opens nothing. */
    class PanelProvider
    {
    public:
        virtual ~PanelProvider() = default;
        /** The content of the "SETUP" panel, or none. */
        virtual std::unique_ptr<juce::Component> createSetupPanel (Peer&) { return {}; }
        /** The content of the "EXPORT" panel, or none. */
        virtual std::unique_ptr<juce::Component> createExportPanel (Peer&) { return {}; }
        /** The content of the "About" dialog, or none. */
        virtual std::unique_ptr<juce::Component> createAboutPanel (Peer&) { return {}; }
        /** The head's drop zone showing `idleIcon` (filling it) and, while a file is dragged over
            it, `dropIcon` (its middle 60 %), calling `onClick` when clicked; or none, and the
            editor shows the idle icon alone. */
        virtual std::unique_ptr<juce::Component> createDropZone (Peer&, std::unique_ptr<juce::Component> idleIcon,
                                                                  std::unique_ptr<juce::Component> dropIcon,
                                                                  std::function<void()> onClick)
        {
            juce::ignoreUnused (idleIcon, dropIcon, onClick);
            return {};
        }
        /** Saves the report to a file, or mails it; true when handled. */
        virtual bool exportReport (Peer&, bool mail) { juce::ignoreUnused (mail); return false; }
    };

    /** Builds the whole editor for `processor`; `panels` (may be null) must outlive it. */
    explicit Peer (Audio::PluginProcessor& processor, PanelProvider* panels = nullptr);
    ~Peer() override;

    //==============================================================================
    // What the other parts of the interface use

    Audio::PluginProcessor& getProcessor() noexcept { return pluginProcessor; }
    Audio::Engine& getEngine() override { return engine; }
    /** The "UI" settings tree. */
    juce::ValueTree getSettings() override { return uiTree; }
    CachedValuePool& getCachedValuePool() noexcept { return settings; }
    juce::ApplicationCommandManager& getCommandManager() override { return commandManager; }
    tulmar::Layout::LayoutRoot& getLayoutRoot() noexcept { return layoutRoot; }
    OverlayManager& getOverlayManager() override { return overlayManager; }
    ColorThemeManager& getColorThemeManager() noexcept { return colorThemeManager; }
    UI::ResizersAndConstrainer& getResizers() noexcept { return *resizers; }
    ComponentViewInSectionPlacementManager& getPlacementManager() override { return *placement; }
    LoudnessViewScaleController& getLoudnessViewScaleController() override { return *loudnessScales; }
    TruePeakViewController& getTruePeakViewController() override { return *truePeakScales; }
    NumericViewComplianceController& getNumericViewComplianceController() override { return *compliance; }
    MeasurementStateButtonController& getMeasurementStateButtonController() noexcept { return *measurementButtons; }
    TimeLineGeneratorController& getTimeLineGeneratorController() noexcept { return *timeLineGenerator; }
    /** The loudness history and its overview (zoom and scroll bar); the editor owns both. */
    LayeredTimeLineView& getHistoryView() noexcept { return *historyView; }
    LayeredTimeLineView& getHistoryOverview() noexcept { return *overview; }
    /** The controller of the clock read-out; null until the main view is built. */
    TimeViewController* getTimeViewController() noexcept { return timeViewController.get(); }

    /** The OpenGL context attached to the host's component, and what paints the editor. */
    EditorOpenGLContext& getOpenGLContext() noexcept { return openGLContext; }

    /** The tooltip window that every open editor shares. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    /** The area over which dialogs are placed: the main panel's position and the size its content
        needs, in the layout's coordinates; (0, 0) before the first layout. */
    juce::Rectangle<int> getMainPanelBounds() override;

    //==============================================================================
    // Layout and panels

    /** The true-peak and history panels take space exactly while their settings show them. */
    void applyPanelVisibility();
    /** Shows or hides the panels, lays the editor out again and sets its width to what the shown
        panels need; shows the "IL" bar while the history is hidden. */
    void updateLayoutForVisiblePanels() override;
    /** Shows the panel of `flag` ("showSetup": the setup panel, "showReportMenu": the export
        panel) while the flag is true and closes it when the flag goes false; at most one panel
        per flag, and both may be open at once. Closing a panel from its button clears its flag. */
    void showPanel (juce::CachedValue<bool>& flag) override;

    //==============================================================================
    // Engine

    /** The channel configuration changed: rebuilds the true-peak and history views and the
        layout. From any thread; off the message thread it posts itself (nothing happens once
        the editor is gone). */
    void connectionChanged() override;

    //==============================================================================
    // Component

    void visibilityChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    /** The text the editor stores its size as: "0 0 width height". */
    static juce::String boundsText (juce::Rectangle<int> bounds);

    /** "bounds". */
    static const juce::Identifier boundsKey;

private:
    Processing::ProfileManager& getProfileManager() override { return engine.getProfileManager(); }
    Audio::RealtimeParameters::MeasurementState getMeasurementState() override;
    juce::Component& getOverlayTarget() override { return *this; }
    bool exportReport (bool mail) override;

    void initSettings();
    void buildLayout();
    void createControllers();
    void setupMainView();
    void setupLoudnessBarMeterCollection (tulmar::Layout::Section& leftPanel);
    void setupViewSlots();
    void setupTruePeakView();
    /** Builds the history panel anew: both views' layers, the loudness-range bar, the time
        window and the row of layer buttons with the time mode. Runs at construction and after
        every connection change. */
    void setupHistoryView();
    /** Adds a button for `command` to the section at `sectionPath` that highlights the history
        layer `layerKey` while the mouse rests on it ("NONE": no layer). */
    void addCommandButton (const juce::String& sectionPath, const juce::String& text, const juce::String& tooltip,
                           const juce::Identifier& layerKey, juce::CommandID command);
    void setupColorManager();
    void registerCommands();
    void watchRestoringState();
    void applyStartSize();
    void showAbout();
    juce::Rectangle<int> getMinimumSize();
    void restoreStoredBounds();
    void showIntegratedSlot (bool shown);

    /** Runs one step of building; a failure is reported once and the editor goes on. */
    template <typename Function>
    void buildStep (const char* what, Function&& step);

    juce::SharedResourcePointer<PluginLookAndFeel> lookAndFeel;
    Audio::PluginProcessor& pluginProcessor;
    Audio::Engine& engine;
    PanelProvider* const panels;

    tulmar::RepaintAreaOptimizer repaintOptimizer { *this, 30.0f };
    CachedValuePool settings;
    juce::ValueTree uiTree;
    juce::ApplicationCommandManager commandManager;
    CommandTarget commandTarget { *this };
    std::unique_ptr<TimeViewController> timeViewController;
    tulmar::Layout::LayoutRoot layoutRoot { this };
    std::unique_ptr<UI::ResizersAndConstrainer> resizers;
    std::unique_ptr<LoudnessViewScaleController> loudnessScales;
    std::unique_ptr<TruePeakViewController> truePeakScales;
    std::unique_ptr<LayeredTimeLineView> historyView;
    std::unique_ptr<LayeredTimeLineView> overview;
    std::unique_ptr<HistoryViewController> historyViewController;
    std::unique_ptr<ViewPortController> viewPortController;
    std::unique_ptr<MeasurementStateButtonController> measurementButtons;
    std::unique_ptr<HistoryViewLayerVisibilityController> layerVisibility;
    std::unique_ptr<EventOnComponentMouseActivity> historyMouseActivity;
    std::unique_ptr<LayeredTimeLineViewFrequentUpdateController> frequentUpdate;
    std::unique_ptr<FollowPlayHeadController> followPlayHead;
    std::unique_ptr<TimeLineGeneratorController> timeLineGenerator;
    std::unique_ptr<ComponentViewInSectionPlacementManager> placement;
    std::unique_ptr<NumericViewComplianceController> compliance;
    ColorThemeManager colorThemeManager;
    OverlayManager overlayManager { *this };
    juce::Component::SafePointer<HideableDialogPanel> setupPanel, exportPanel; ///< the panels their flags show
    std::unique_ptr<ErrorCodeHandler> errorCodeHandler;
    std::shared_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<EmbeddedWindowSizeNotifier> embeddedWindowSize; ///< in a plug-in host's window only
    EditorOpenGLContext openGLContext;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Peer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Peer)
};

/** Fills the loudness bar meter collection of the main view: the integrated slot (integrated or
    dialogue-gated loudness beside the loudness range), the short-term and the momentary slot with
    their read-outs, all bound to the engine and registered with the editor's scale and compliance
    controllers. Message thread; once per editor. */
void setupLoudnessBarmeters (Peer& editor, BarMeterCollection& collection);

/** Reports, once per place, that the active profile lacks a value that `what` needs; the caller
    then shows what it can. */
void reportMissingProfileValue (const char* what) noexcept;
