#include "editor/Peer.h"

#include "editor/EditorLayout.h"
#include "engine/base/FailureReport.h"
#include "profiles/BuiltInProfiles.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/ComponentViewConfiguratorConfigurationFactory.h"
#include "ui/controllers/ComponentViewFactory.h"
#include "ui/controllers/ComponentViewInSectionPlacementManager.h"
#include "ui/controllers/FollowPlayHeadController.h"
#include "ui/controllers/HistoryViewController.h"
#include "ui/controllers/HistoryViewLayerVisibilityController.h"
#include "ui/controllers/LayeredTimeLineViewFrequentUpdateController.h"
#include "ui/controllers/LoudnessViewScaleController.h"
#include "ui/controllers/MeasurementStateButtonController.h"
#include "ui/controllers/NumericViewComplianceController.h"
#include "ui/controllers/TimeLineGeneratorController.h"
#include "ui/controllers/TimeViewController.h"
#include "ui/controllers/TruePeakViewController.h"
#include "ui/controllers/ViewPortController.h"
#include "ui/toolkit/EventOnComponentMouseActivity.h"
#include "ui/views/BarMeterCollection.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/ProgressOverlay.h"

const juce::Identifier Peer::boundsKey { "bounds" };

namespace
{
/** JUCE's tooltip window, told of the clicks and wheel moves that dismiss a tip by the editors it
    serves (each adds it as its mouse listener) instead of by the whole desktop: as a global mouse
    listener it would have JUCE ask the window system for the pointer position ten to fifty times
    a second for as long as it lives, whether the pointer is anywhere near an editor or not. */
struct EditorTooltipWindow final : juce::TooltipWindow
{
    EditorTooltipWindow() : juce::TooltipWindow (nullptr, 700) { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
};

/** The process-wide tooltip window, shared by every open editor: created by the first one,
    deleted with the last one's reference, whatever the order in which editors close. */
std::shared_ptr<juce::TooltipWindow> acquireSharedTooltipWindow()
{
    static juce::SpinLock lock;
    static std::weak_ptr<juce::TooltipWindow> shared;

    const juce::SpinLock::ScopedLockType guard (lock);
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<juce::TooltipWindow> created = std::make_shared<EditorTooltipWindow>();
    shared = created;
    return created;
}
} // namespace

template <typename Function>
void Peer::buildStep (const char* what, Function&& step)
{
    Audio::guarded (what, std::forward<Function> (step));
}

Peer::Peer (Audio::PluginProcessor& processor, PanelProvider* panelProvider)
    : juce::AudioProcessorEditor (processor),
      pluginProcessor (processor),
      engine (processor.getEngine()),
      panels (panelProvider),
      uiTree (engine.getState().getOrCreateChildWithName (Audio::EngineKeys::ui, nullptr)),
      colorThemeManager ({ uiTree, ColorThemeManager::propertyKey })
{
    resizers = std::make_unique<UI::ResizersAndConstrainer> (*this, *layoutRoot.getContentRoot());
    errorCodeHandler = std::make_unique<ErrorCodeHandler> (engine.getRealtimeParameters(), overlayManager);
    tooltipWindow = acquireSharedTooltipWindow();
    addMouseListener (tooltipWindow.get(), true);
    setOpaque (true);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());

    initSettings();
    createControllers();
    buildStep ("building the editor's layout", [this] { buildLayout(); });
    buildStep ("building the main view", [this] { setupMainView(); });
    buildStep ("building the history view", [this] { setupHistoryView(); });
    buildStep ("building the true-peak view", [this] { setupTruePeakView(); });
    buildStep ("filling the read-out slots", [this] { setupViewSlots(); });
    buildStep ("colouring the bar meters", [this] { setupColorManager(); });

    engine.getIOManager().addListener (this);
    buildStep ("watching session restores", [this] { watchRestoringState(); });
    registerCommands();

    applyPanelVisibility();
    applyStartSize();
    updateLayoutForVisiblePanels();

    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone
        && processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
        embeddedWindowSize = std::make_unique<EmbeddedWindowSizeNotifier> (*this);
}

Peer::~Peer()
{
    removeMouseListener (tooltipWindow.get());
    engine.getIOManager().removeListener (this);
    // Before any view goes: the context's thread paints them.
    openGLContext.detach();
    overlayManager.closeAllOverlays();
    timeViewController.reset();
    historyMouseActivity.reset();
    // The views go before the controllers that style them (which hold them weakly).
    layoutRoot.getContentRoot()->deleteAllChildSections();
    // The last editor takes the shared look-and-feel with it; nothing may keep it as the default.
    if (lookAndFeel.getReferenceCount() == 1 && &juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void Peer::initSettings()
{
    try
    {
        settings.init (uiTree, engine.getProfileManager(), *this);
    }
    catch (...)
    {
        // The active profile lacks a value the colour scales need: they take the defaults of the
        // first built-in profile, so that the editor still opens.
        Audio::reportFailure ("the bar meters' colour defaults of the active profile");
        buildStep ("the editor's settings", [this] {
            settings.init (uiTree, Processing::createBuiltInProfiles().front(), *this);
        });
    }
}

void Peer::createControllers()
{
    loudnessScales = std::make_unique<LoudnessViewScaleController> (*this);
    truePeakScales = std::make_unique<TruePeakViewController> (*this);
    const auto& published = engine.getRealtimeParameters();
    historyView = std::make_unique<LayeredTimeLineView>();
    // While it follows the play head the history moves by whole pixels, its lower layers drawn
    // from an image that moves with it.
    historyView->setScrollImageEnabled (true);
    overview = std::make_unique<LayeredTimeLineView>();
    historyViewController = std::make_unique<HistoryViewController> (*historyView, uiTree, engine.getState(), published);
    viewPortController = std::make_unique<ViewPortController> (*overview, uiTree, published);
    measurementButtons = std::make_unique<MeasurementStateButtonController> (*this);
    layerVisibility = std::make_unique<HistoryViewLayerVisibilityController>();
    historyMouseActivity = std::make_unique<EventOnComponentMouseActivity> (*historyView);
    frequentUpdate = std::make_unique<LayeredTimeLineViewFrequentUpdateController> (published.measurementState);
    followPlayHead = std::make_unique<FollowPlayHeadController> (uiTree, engine.getRealtimeParameters());
    timeLineGenerator = std::make_unique<TimeLineGeneratorController> (engine);
    placement = std::make_unique<ComponentViewInSectionPlacementManager> (
        *layoutRoot.getContentRoot(), uiTree.getOrCreateChildWithName (ComponentViewInSectionPlacementManager::stateKey, nullptr));
    compliance = std::make_unique<NumericViewComplianceController> (engine, uiTree);
}

void Peer::setupViewSlots()
{
    using Factory = ComponentViewConfiguratorConfigurationFactory;
    const std::pair<const char*, Factory::Type> defaults[] = { { "LargeView_1", Factory::Type::integratedAuto },
                                                               { "LargeView_2", Factory::Type::loudnessRange },
                                                               { "SmallView_1", Factory::Type::momentary },
                                                               { "SmallView_2", Factory::Type::shortTerm } };
    const auto configurations = Factory::createAll (*this);
    for (const auto& [slot, type] : defaults)
    {
        for (const auto& configuration : configurations)
            ComponentViewFactory::addChoice (*placement, slot, configuration);
        ComponentViewFactory::chooseDefault (*placement, slot, Factory::create (type, *this));
    }
    placement->updateAllSections();
}

void Peer::buildLayout()
{
    auto idle = EditorLayout::createIdleIcon();
    std::unique_ptr<juce::Component> logo;
    if (panels != nullptr)
        logo = panels->createDropZone (*this, std::move (idle), EditorLayout::createDropIcon(),
                                       [safeThis = juce::Component::SafePointer<Peer> (this)] {
                                           if (safeThis != nullptr)
                                               safeThis->showAbout();
                                       });
    if (logo == nullptr)
        logo = idle != nullptr ? std::move (idle) : EditorLayout::createIdleIcon();
    EditorLayout::build (*layoutRoot.getContentRoot(), std::move (logo));
}

void Peer::setupColorManager()
{
    bindToColorTheme (colorThemeManager, settings.barMeterLoudnessColorDescription);
    bindToColorTheme (colorThemeManager, settings.barMeterTruePeakColorDescription);
}

void Peer::watchRestoringState()
{
    // A progress overlay covers the editor while the engine restores a session.
    auto listener = std::make_unique<RealtimeParameterChangeListener<bool>>();
    listener->listenTo (
        engine.getRealtimeParameters().isRestoringState,
        // Shared, not captured by value: the listener calls a copy of the callback.
        [this, shownOverlay = std::make_shared<juce::Component::SafePointer<juce::Component>>()] (const RealtimeParameter<bool>& p) {
            if (p.value.load())
            {
                std::unique_ptr<juce::Component> overlay = std::make_unique<ProgressOverlay>();
                overlay->setOpaque (true);
                *shownOverlay = overlay.get();
                overlayManager.showOverlay (overlay);
            }
            else if (*shownOverlay != nullptr)
            {
                // Only an overlay of a restore is taken away with it: the first poll, which reports
                // that nothing is being restored, must not close an error dialog.
                overlayManager.closeAllOverlays();
                *shownOverlay = nullptr;
            }
        },
        true, 30);
    tulmar::ComponentOwnedObjectDeleteHelper<RealtimeParameterChangeListener<bool>>::attach (*this, std::move (listener));
}

void Peer::registerCommands()
{
    commandManager.setFirstCommandTarget (&commandTarget);
    commandManager.registerAllCommandsForTarget (&commandTarget);
    addKeyListener (commandManager.getKeyMappings());
    commandManager.commandStatusChanged();
}

void Peer::showAbout()
{
    if (panels == nullptr)
        return;
    if (auto content = panels->createAboutPanel (*this))
        overlayManager.showDialog (createHideableDialogPanel ("About", std::move (content)), true, {});
}

bool Peer::exportReport (bool mail)
{
    return panels != nullptr && panels->exportReport (*this, mail);
}

Audio::RealtimeParameters::MeasurementState Peer::getMeasurementState()
{
    return engine.getRealtimeParameters().measurementState.value.load();
}

//==============================================================================
juce::Rectangle<int> Peer::getMainPanelBounds()
{
    auto* main = layoutRoot.getContentRoot()->findSection ("*/MainPanel");
    if (main == nullptr)
        return {};
    return main->getSizeLimits().withPosition (main->getArea().getPosition());
}

juce::Rectangle<int> Peer::getMinimumSize()
{
    const auto c = layoutRoot.getContentRoot()->getConstraints();
    return { 0, 0, c.minWidth, c.minHeight };
}

juce::String Peer::boundsText (juce::Rectangle<int> bounds)
{
    return bounds.withPosition (0, 0).toString();
}

void Peer::applyStartSize()
{
    restoreStoredBounds();
}

void Peer::restoreStoredBounds()
{
    const auto minimum = getMinimumSize();
    auto bounds = juce::Rectangle<int>::fromString (uiTree.getProperty (boundsKey, minimum.toString()).toString());
    // A damaged or too small stored size must not hide the editor's content.
    bounds.setSize (std::max (bounds.getWidth(), minimum.getWidth()), std::max (bounds.getHeight(), minimum.getHeight()));
    setBounds (bounds);
}

void Peer::applyPanelVisibility()
{
    auto* content = layoutRoot.getContentRoot();
    using Visibility = tulmar::Layout::Section::Visibility;
    const auto apply = [content] (const char* path, bool shown) {
        if (auto* section = content->findSection (path, false))
        {
            const auto wanted = shown ? Visibility::inherit : Visibility::collapsed;
            if (section->visibility != wanted)
            {
                section->visibility = wanted;
                section->updateVisibility();
            }
        }
    };
    apply ("*/TruePeakPanel", settings.showTruePeakView.get());
    apply ("*/HistoryPanel", settings.showHistoryView.get());
}

void Peer::updateLayoutForVisiblePanels()
{
    auto* content = layoutRoot.getContentRoot();
    auto* main = content->findSection ("*/MainPanel", false);
    auto* truePeak = content->findSection ("*/TruePeakPanel", false);
    auto* history = content->findSection ("*/HistoryPanel", false);
    if (main == nullptr || truePeak == nullptr || history == nullptr)
        return;

    applyPanelVisibility();
    const auto widthOf = [] (tulmar::Layout::Section& s) {
        return std::max (s.getSizeLimits().getWidth(), s.getConstraints().minWidth);
    };
    const bool showHistory = settings.showHistoryView.get();
    const int mainWidth = widthOf (*main);
    const int truePeakWidth = settings.showTruePeakView.get() ? widthOf (*truePeak) : 0;
    const int historyWidth = showHistory ? widthOf (*history) : 0;

    const auto area = content->getArea();
    content->setBounds (area.isEmpty() ? content->getSizeLimits().withPosition (area.getPosition()) : area);

    showIntegratedSlot (! showHistory);

    resizers->setWidthResizable (showHistory);
    resizers->updateLimits();
    setSize (mainWidth + truePeakWidth + historyWidth, getHeight());
    resizers->layoutResizers();
}

void Peer::showIntegratedSlot (bool shown)
{
    if (auto* left = layoutRoot.getContentRoot()->findSection ("*/MainPanel/LeftPanel", false))
        if (auto* meters = dynamic_cast<BarMeterCollection*> (left->getComponent()))
            meters->setMeterSlotVisible ("IL", shown);
}

void Peer::showPanel (juce::CachedValue<bool>& flag)
{
    // One panel per flag: the setup flag shows the setup panel, the export flag the export panel,
    // and both may be open together.
    const bool setup = &flag == &settings.showSetup;
    auto& shown = setup ? setupPanel : exportPanel;
    const auto key = flag.getPropertyID();

    if (! flag.get())
    {
        // Taken away without asking it to close: its close action would only clear the flag again.
        if (auto* panel = shown.getComponent())
            if (auto* container = panel->findParentComponentOfClass<tulmar::OverlayPlacer::Container>())
                container->dismiss (true);
        shown = nullptr;
        return;
    }
    if (shown != nullptr)
        return; // already open: a repeated announcement opens no second copy

    std::unique_ptr<juce::Component> content;
    if (panels != nullptr)
        content = setup ? panels->createSetupPanel (*this) : panels->createExportPanel (*this);

    auto tree = uiTree;
    if (content != nullptr)
    {
        auto panel = createHideableDialogPanel (setup ? "SETUP" : "EXPORT", std::move (content));
        const juce::Component::SafePointer<HideableDialogPanel> opened (panel.get());
        // Closed from its own button: the flag goes off, unless another panel of the flag has
        // taken its place meanwhile.
        const auto onClose = [weakThis = juce::WeakReference<Peer> (this), setup, opened, tree, key]() mutable {
            if (auto* editor = weakThis.get())
            {
                auto& current = setup ? editor->setupPanel : editor->exportPanel;
                if (current.getComponent() != opened.getComponent())
                    return;
                current = nullptr;
            }
            tree.setProperty (key, false, nullptr);
        };
        if (overlayManager.showDialog (std::move (panel), false, onClose) && opened != nullptr)
        {
            shown = opened;
            return;
        }
    }
    // Nothing to open, or a modal dialog refused it: the switch goes off again, so that its
    // button does not stay lit over no panel.
    tree.setProperty (key, false, nullptr);
}

//==============================================================================
void Peer::connectionChanged()
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<Peer> (this)] {
            if (auto* editor = weakThis.get())
                editor->connectionChanged();
        });
        return;
    }

    auto* content = layoutRoot.getContentRoot();
    if (content->findSection ("*/MainPanel", false) == nullptr || content->findSection ("*/HistoryPanel", false) == nullptr
        || content->findSection ("*/TruePeakPanel", false) == nullptr)
        return;

    buildStep ("rebuilding the true-peak view", [this] { setupTruePeakView(); });
    buildStep ("rebuilding the history view", [this] { setupHistoryView(); });
    updateLayoutForVisiblePanels();
}

void Peer::visibilityChanged()
{
    if (! isVisible())
        return;

    restoreStoredBounds();
    // Every view and controller re-reads its setting.
    for (int i = 0; i < uiTree.getNumProperties(); ++i)
        uiTree.sendPropertyChangeMessage (uiTree.getPropertyName (i));
}

void Peer::resized()
{
    // Laid out before the component listeners hear of the new size (the newest of them hears
    // first): an open panel then places itself over the main panel as it is now.
    layoutRoot.getLayoutComponent().setBounds (getLocalBounds());

    const auto text = boundsText (getLocalBounds());
    if (uiTree.getProperty (boundsKey).toString() != text)
        uiTree.setProperty (boundsKey, text, nullptr);
}

void Peer::paint (juce::Graphics& g)
{
    repaintOptimizer.updateNamedAreas (g);
    g.fillAll (Palette::background);
}

void Peer::parentHierarchyChanged()
{
    openGLContext.followParent (*this);
}

void reportMissingProfileValue (const char* what) noexcept
{
    try
    {
        throw Processing::Profile::valueNotFoundText;
    }
    catch (...)
    {
        Audio::reportFailureOnce (what);
    }
}
