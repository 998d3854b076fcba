/*
 * Covers a parent component with a window that measures one file and draws the result as layers on
 * a timeline. `openFile` fixes the order: the window and its processor first, then the thread that
 * feeds the processor, then the layers that read both, and last the thread's start. Listener calls
 * arrive on the measuring thread, which leaves its requests in fields guarded by `pendingLock` and
 * triggers an async update; the message thread collects them there and touches the layers. The
 * destructor runs the other way round, ending the thread before it frees what the thread uses.
 */
#include "panels/FileMeterComponent.h"

#include "editor/styles/HistoryItemStyles.h"
#include "engine/base/AnimationContextRel.h"
#include "engine/base/FailureReport.h"
#include "engine/offline/SessionFile.h"
#include "ui/controllers/IntegratedLoudnessLayerColorController.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/history/GridLayer.h"
#include "ui/history/InspectionLayer.h"
#include "ui/history/LoudnessInstantaneousValueProvider.h"
#include "ui/history/LoudnessInstantaneousValueVarianceProvider.h"
#include "ui/history/TimeBasedRangeLayer.h"
#include "ui/history/TimeBasedValueLayer.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/history/TruePeakLayer.h"
#include "ui/history/TruePeakOverValueProvider.h"
#include "ui/toolkit/CloseButtonDrawable.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"

namespace
{
const juce::Identifier stateType ("FileMeterComponent");
// `layerMenuItems` holds references to this identifier and the next, not copies, so both must live
// as long as that table.
const juce::Identifier gridLayer ("Grid");
const juce::Identifier timecodeLayer ("Timecode");
const juce::Identifier fileInfoLayer ("FileInfoLayer");
constexpr int margin = 10;
constexpr int closeButtonSize = 25;
// Serves both as the font height and as the line pitch from which `getInfoBox` works out the
// block's height; change one use and the box no longer fits its text.
constexpr float infoTextHeight = 14.0f;
constexpr int infoBoxX = 30;
/** Room kept free at the info block's right, so that wrapped text never meets the window's edge. */
constexpr int infoTextRightInset = margin;
/** The true-peak strip along the top of the history. */
constexpr int truePeakStripHeight = 16;
/** The whole file is shown this long after the first block, when the first history has come in. */
constexpr int showWholeFileDelayMs = 500;
} // namespace

// The position in this table decides the menu id: index 3, "Variance", becomes item 4.
// `createMenu` and `menuItemChosen` both rely on that, so a new entry needs no further code, but
// the ids must stay below `saveAsItemId`. The file-information layer is not listed and so cannot
// be hidden from the menu.
const std::array<FileMeterComponent::LayerMenuItem, 8> FileMeterComponent::layerMenuItems { {
    { "Momentary", HistoryLayerKeys::momentary },
    { "Short-Term", HistoryLayerKeys::shorterm },
    { "Integrated", HistoryLayerKeys::integrated },
    { "Variance", HistoryLayerKeys::variance },
    { "True Peak", HistoryLayerKeys::truepeak },
    { "Inspection", HistoryLayerKeys::inspection },
    { "Grid", gridLayer },
    { "Timecode", timecodeLayer },
} };

//==================================================================================================
/** Keeps the window over the whole editor and deletes it with the editor. */
class FileMeterComponent::PositionAndLifeTimeManager : public juce::ComponentListener
{
public:
    PositionAndLifeTimeManager (FileMeterComponent& w, juce::Component& e) : window (&w), editor (&e)
    {
        window->addComponentListener (this);
        editor->addComponentListener (this);
    }

    ~PositionAndLifeTimeManager() override
    {
        // Safe pointers turn null when their component is gone, so this works whichever of the two
        // dies first. The editor may already have dropped this listener in
        // `componentBeingDeleted`; removing it a second time does no harm.
        if (window != nullptr)
            window->removeComponentListener (this);
        if (editor != nullptr)
            editor->removeComponentListener (this);
    }

    void componentMovedOrResized (juce::Component& component, bool, bool) override
    {
        // The window's own moves arrive here too, since both components are observed, and must not
        // set its bounds again. Local bounds are used because the window is a child: an 800 x 600
        // editor at (50, 40) gives the window (0, 0, 800, 600).
        if (&component == editor.getComponent() && window != nullptr)
            window->setBounds (editor->getLocalBounds());
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        // A JUCE parent does not delete its children, so the window has to be freed here when the
        // editor goes. The listener is removed first because the delete below destroys this
        // object.
        component.removeComponentListener (this);
        if (auto* w = dynamic_cast<FileMeterComponent*> (window.getComponent()))
            delete w; // its destructor deletes this manager: touch nothing afterwards
    }

private:
    juce::Component::SafePointer<juce::Component> window, editor;
};

//==================================================================================================
/** The block of file information in the history's lower left corner. */
class FileMeterComponent::FileInfoLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    explicit FileInfoLayer (const FileMeterComponent& w) : LayerBaseView (fileInfoLayer), window (w)
    {
        // Lets clicks pass through to whatever lies beneath the text.
        setInterceptsMouseClicks (false, false);
    }

protected:
    void paintView (juce::Graphics& g) override
    {
        // Lines longer than the block (a note or an error on what was wrong with the file) wrap
        // at words, and the block grows by the lines they take.
        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (window.getInfoLines().joinIntoString ("\r\n"), juce::Font (infoTextHeight), juce::Colours::white);
        juce::TextLayout layout;
        // The wrapping width is needed before the number of lines is known. Asking for a box of 0
        // lines works because the width does not depend on the count: a layer 780 wide gives a box
        // of 750 and text of 740.
        const auto textWidth = FileMeterComponent::getInfoBox (getLocalBounds(), 0).getWidth() - infoTextRightInset;
        // A very narrow layer would give a width of zero or less; the layout gets at least 1.
        layout.createLayout (text, (float) juce::jmax (1, textWidth));

        // Now that wrapping has settled the line count, the real box can be computed; it counts
        // wrapped lines, not the entries of `getInfoLines`.
        const auto box = FileMeterComponent::getInfoBox (getLocalBounds(), layout.getNumLines());
        if (box.isEmpty() || ! g.clipRegionIntersects (box))
            return;
        // Trims by the same inset as the wrapping width above, so the text is drawn in the width
        // it was laid out for.
        layout.draw (g, box.withTrimmedRight (infoTextRightInset).toFloat());
    }

private:
    const FileMeterComponent& window;
};

//==================================================================================================
FileMeterComponent* FileMeterComponent::openFile (const juce::File& file, Host& host)
{
    auto* window = new FileMeterComponent (host);
    // Must exist before the layers do, because painting the file information calls `getFileInfo`,
    // which dereferences `thread` without a check. The cast is made here, inside a member
    // function, because the listener base is private and `make_unique` could not convert to it.
    window->thread = std::make_unique<FileMeasuringThread> (*window->processor, file,
                                                             static_cast<FileMeasuringThread::Listener&> (*window));
    window->setupTimeline (host.getFileMeterSettings());
    // Started last, so that the layers are already connected to the engine's units when the thread
    // begins to use the processor.
    window->thread->startThread();
    return window;
}

// The controller takes references from the timeline, the state and the processor, so those three
// must stay declared before it in the class: members are initialised in declaration order,
// whatever the order written here.
FileMeterComponent::FileMeterComponent (Host& host)
    : state (stateType),
      processor (std::make_unique<Audio::PluginProcessor> (true)),
      controller (timeline, state, state, processor->getEngine().getRealtimeParameters())
{
    // `paint` fills the whole area, so JUCE need not draw the editor behind the window.
    setOpaque (true);
    // The window's own menu replaces the controller's; zooming out stops at the measured length.
    controller.setMenuEnabled (false);
    controller.setZoomLimitedToContent (true);
    state.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar ({}), nullptr);

    timeline.setColour (LayeredTimeLineView::backgroundColourId, Palette::historyBackground);
    addAndMakeVisible (timeline);
    // `true` includes nested children, so a right click on a layer reaches `mouseUp` as well.
    timeline.addMouseListener (this, true);

    // One set of drawables serves every window of the process.
    static const auto normal = Styles::Panel::createCloseButtonDrawable (false, false, (float) closeButtonSize);
    static const auto over = Styles::Panel::createCloseButtonDrawable (true, false, (float) closeButtonSize);
    static const auto down = Styles::Panel::createCloseButtonDrawable (false, true, (float) closeButtonSize);
    // The button makes its own copies of the drawables, which is why windows can share the static
    // ones.
    closeButton.setImages (normal.get(), over.get(), down.get());
    closeButton.onClick = [safeThis = juce::Component::SafePointer<juce::Component> (this)]
    {
        // Deleted after the button's handler has returned, unless the editor has taken the
        // window with it by then.
        juce::MessageManager::callAsync ([safeThis] { delete safeThis.getComponent(); });
    };
    closeButton.setBounds (0, 0, closeButtonSize, closeButtonSize);
    closeButton.setAlwaysOnTop (true);
    addAndMakeVisible (closeButton);

    auto& parent = host.getFileMeterParent();
    parent.addAndMakeVisible (this);
    // Calls `resized`, which places the timeline and the button; both are already children by now.
    setBounds (parent.getLocalBounds());
    manager = std::make_unique<PositionAndLifeTimeManager> (*this, parent);
}

FileMeterComponent::~FileMeterComponent()
{
    // The thread first: it may be feeding the processor that the window is about to free. It
    // stops within the block being fed, and gives up a wait for the message manager's lock.
    if (thread != nullptr)
        thread->stop();
    // Cancelled after the thread has stopped, since a running thread could trigger another update
    // straight away. The timer follows for the same reason: `handleAsyncUpdate` is what starts it.
    cancelPendingUpdate();
    stopTimer();
    // Must go before the component base is destroyed. Still registered, the manager would be told
    // that the window is being deleted and would delete it a second time.
    manager.reset();
    profileListener.reset();
    timeline.removeMouseListener (this);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

//==================================================================================================
void FileMeterComponent::setupTimeline (juce::ValueTree settings)
{
    auto& engine = processor->getEngine();
    const auto& parameters = engine.getRealtimeParameters();
    // Hidden while the layers are added, and shown again at the end, so that a half-built history
    // is not painted.
    timeline.setVisible (false);
    // Both colour descriptions are bound to the settings before the styles below are given them.
    // They are declared before the timeline and so outlive its layers.
    loudnessColours.referTo (settings, UIKeys::barMeterLoudnessColorDescription, nullptr);
    truePeakColours.referTo (settings, UIKeys::barMeterTruePeakColorDescription, nullptr);
    namespace ItemStyles = Styles::History;
    const auto style = [] (LayeredTimeLineView::LayerBaseView& layer, std::unique_ptr<juce::LookAndFeel> lookAndFeel)
    {
        // The style is handed over together with its layer because a JUCE component does not own
        // the look-and-feel it is given.
        tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (layer, std::move (lookAndFeel));
    };

    // Takes the reference before the pointer is moved into the timeline. It has the base type, so
    // calls particular to one kind of layer need the casts seen further down.
    const auto addLayer = [this] (std::unique_ptr<LayeredTimeLineView::LayerBaseView> layer) -> auto&
    {
        auto& added = *layer;
        timeline.addLayer (std::move (layer));
        return added;
    };
    const auto gridColours = [] (juce::Component& layer)
    {
        layer.setColour (GridLayer::lineColourId, Palette::historyGridMajor);
        layer.setColour (GridLayer::labelTextColourId, Palette::historyGridMinor);
        // 0xbf is 191 of 255, about 75 per cent opaque, so curves stay faintly visible behind a
        // label.
        layer.setColour (GridLayer::labelBackgroundColourId, Palette::historyBackground.withAlpha ((juce::uint8) 0xbf));
    };

    // Two grid layers share the work so that the menu can switch them separately: this one draws
    // lines without labels, the later timecode layer labels without lines.
    auto& grid = addLayer (std::make_unique<GridLayer> (gridLayer));
    gridColours (grid);
    grid.setValue (GridLayer::ViewableIDs::hideScaleLabels, true);
    grid.setValue (GridLayer::ViewableIDs::hideTimeLabels, true);

    using Kind = LoudnessInstantaneousValueProvider::ValueKind;
    // Variance and momentary both read the integrated-momentary unit, but each gets a provider of
    // its own, since a layer takes ownership of its provider.
    auto& variance = addLayer (std::make_unique<TimeBasedRangeLayer> (
        HistoryLayerKeys::variance,
        std::make_unique<LoudnessInstantaneousValueVarianceProvider> (
            std::make_unique<LoudnessInstantaneousValueProvider> (engine.getIntegratedMomentaryUnit(), Kind::mean), 3000.0f)));
    style (variance, std::make_unique<ItemStyles::TimeBasedRangeItem::LookAndFeel>());
    auto& momentary = addLayer (std::make_unique<TimeBasedValueLayer> (
        HistoryLayerKeys::momentary, std::make_unique<LoudnessInstantaneousValueProvider> (engine.getIntegratedMomentaryUnit(), Kind::mean)));
    style (momentary, std::make_unique<ItemStyles::TimeBasedValueItem::LookAndFeel> (loudnessColours, true, 0.5f));
    ItemStyles::refillOnChangeOf (loudnessColours, momentary);
    momentary.requestRepaint ({});
    auto& shortTerm = addLayer (std::make_unique<TimeBasedValueLayer> (
        HistoryLayerKeys::shorterm, std::make_unique<LoudnessInstantaneousValueProvider> (engine.getRangeShortTermUnit(), Kind::mean)));
    style (shortTerm, std::make_unique<ItemStyles::TimeBasedValueItem::LookAndFeel> (loudnessColours, true, 1.0f));
    ItemStyles::refillOnChangeOf (loudnessColours, shortTerm);
    shortTerm.requestRepaint ({});

    auto& integrated = addLayer (std::make_unique<TimeInvariantValueLayer> (HistoryLayerKeys::integrated));
    integrated.setColour (TimeInvariantValueLayer::boxColourId, Palette::historyBackground.withAlpha ((juce::uint8) 0xbf));
    ParameterToViewBinder::bind<float> (integrated, TimeInvariantValueLayer::ViewableIDs::horizontalLine, parameters.integrated, 30);
    // Labelled like the editor's line; without a label its middle box would stand empty.
    integrated.setValue (TimeInvariantValueLayer::ViewableIDs::label, parameters.integrated.identifier.getShortName());
    // The last use of `settings`, which is moved from here; code that needs the tree must come
    // earlier.
    IntegratedLoudnessLayerColorController::attachTo (integrated, std::move (settings), parameters, false);

    auto& truePeak = addLayer (std::make_unique<TruePeakLayer> (HistoryLayerKeys::truepeak,
                                                                std::make_unique<TruePeakOverValueProvider> (engine.getTruePeakUnit())));
    style (truePeak, std::make_unique<ItemStyles::TimeBasedValueItem::SingleColorFromColoredScaleDescriptionLookAndFeel> (truePeakColours, false));
    ItemStyles::refillOnChangeOf (truePeakColours, truePeak);
    truePeak.setColour (TruePeakLayer::backgroundColourId, Palette::historyBackground);
    // Keeps this layer to a strip instead of the full height: in a timeline 780 wide it occupies
    // (0, 0, 780, 16). Without a parent the width is 0.
    timeline.setLayerBoundsFunction (HistoryLayerKeys::truepeak, [] (const LayeredTimeLineView::LayerBaseView& layer)
                                     {
                                         const auto* parent = layer.getParentComponent();
                                         return juce::Rectangle<int> (0, 0, parent != nullptr ? parent->getWidth() : 0, truePeakStripHeight);
                                     });
    // The kind of change is ignored and the threshold is looked up afresh each time. The callback
    // finds the true-peak layer by its key, so it does nothing useful until that layer has been
    // added.
    profileListener = std::make_unique<Processing::ProfileManagerChangeListener> (
        engine.getProfileManager(), [this] (Processing::ProfileManagerChangeListener::ChangeType) { updateTruePeakThreshold(); });

    auto& timecode = addLayer (std::make_unique<GridLayer> (timecodeLayer));
    gridColours (timecode);
    timecode.setValue (GridLayer::ViewableIDs::hideGrid, true);
    if (auto* timecodeGrid = dynamic_cast<GridLayer*> (&timecode))
        timecodeGrid->setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (-23.0f, 0.0f, 0.0f, 100, timecode));

    addLayer (std::make_unique<FileInfoLayer> (*this));

    auto& inspection = addLayer (std::make_unique<InspectionLayer> (HistoryLayerKeys::inspection));
    inspection.setColour (InspectionLayer::cursorColourId, Palette::inspectionCursor);
    inspection.setAlwaysOnTop (true);
    // The window has no switch for the legend: the values under the pointer show at the cursor.
    inspection.setValue (InspectionLayer::ViewableIDs::showLegend, false);
    if (auto* inspector = dynamic_cast<InspectionLayer*> (&inspection))
    {
        inspector->addDataSource (dynamic_cast<InspectionDataSource*> (&shortTerm), "S", 0.0);
        inspector->addDataSource (dynamic_cast<InspectionDataSource*> (&momentary), "M", 0.0);
        inspector->addDataSource (dynamic_cast<InspectionDataSource*> (&truePeak), "TP", 0.05);
    }

    // Comes after the last `addLayer`, because `applyScale` reaches just the layers present at the
    // time; one added later would need the scale set separately.
    applyScale (FileMeasuringThread::createDefaultLoudnessScale().subdivided (10));
    resized();
    timeline.setVisible (true);
}

void FileMeterComponent::applyScale (const tulmar::ScaleDescription& scale)
{
    for (int i = 0; i < timeline.getNumLayers(); ++i)
        timeline.getLayer (i)->setScaleDescription (scale);
}

void FileMeterComponent::updateTruePeakThreshold()
{
    auto* layer = dynamic_cast<TruePeakLayer*> (timeline.findLayer (HistoryLayerKeys::truepeak));
    auto* provider = layer != nullptr ? dynamic_cast<TruePeakOverValueProvider*> (layer->getDataProvider()) : nullptr;
    // Without the layer or its provider there is nothing to set, so this returns without a report.
    if (provider == nullptr)
        return;

    auto& engine = processor->getEngine();
    const auto& profile = engine.getProfileManager().getActiveProfile();
    // The limit is found by the identifier of the engine's maximum true-peak parameter. If the
    // profile has no such value, the provider keeps the threshold it had and the failure is
    // reported.
    if (const auto* value = profile.findValue (engine.getRealtimeParameters().overallMaxTruePeak.identifier))
        provider->setOverThreshold (value->value);
    else
        Audio::reportFailureOnce ("the true-peak threshold of a dropped file's history: cant find value for identifier");
}

//==================================================================================================
juce::StringArray FileMeterComponent::getInfoLines() const
{
    // Read again at each paint, so new information needs no more than a repaint to appear.
    auto lines = getFileInfo().describe();
    if (saveError.isNotEmpty())
        lines.add (saveError);
    return lines;
}

void FileMeterComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void FileMeterComponent::resized()
{
    // An 800 x 600 window gives a timeline of 780 x 580 at (10, 10) and a button at (765, 10).
    // Below 20 pixels either way the size is held at 0 and the button shrinks with it.
    const int w = juce::jmax (0, getWidth() - 2 * margin);
    const int h = juce::jmax (0, getHeight() - 2 * margin);
    timeline.setBounds (margin, margin, w, h);
    const int buttonWidth = juce::jmin (w, closeButtonSize);
    const int buttonHeight = juce::jmin (h, closeButtonSize);
    closeButton.setBounds (margin + w - buttonWidth, margin, buttonWidth, buttonHeight);
}

juce::Rectangle<int> FileMeterComponent::getInfoBox (juce::Rectangle<int> layer, int numLines)
{
    // Five lines need 5 * 14 + 20 = 90 pixels; in a layer of 780 x 580 the box is (30, 490, 750,
    // 90). It grows upwards from the bottom edge and is never taller than the layer, so too many
    // lines are cut off rather than placed above it.
    const int height = juce::jmin (layer.getHeight(), juce::roundToInt ((float) numLines * infoTextHeight + 20.0f));
    return { infoBoxX, layer.getBottom() - height, juce::jmax (0, layer.getWidth() - infoBoxX), height };
}

//==================================================================================================
void FileMeterComponent::mouseUp (const juce::MouseEvent& e)
{
    // The second test also accepts the platform's other gesture for a context menu, such as a
    // control-click on macOS.
    if (! e.mods.isRightButtonDown() && ! e.mods.isPopupMenu())
        return;
    // Returns at once, and the window may be closed while the menu is open, hence the weak
    // reference. Dismissing the menu yields 0, which `menuItemChosen` ignores.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                [safeThis = juce::WeakReference<FileMeterComponent> (this)] (int itemId)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->menuItemChosen (itemId);
                                });
}

juce::PopupMenu FileMeterComponent::createMenu() const
{
    juce::PopupMenu layers;
    for (size_t i = 0; i < layerMenuItems.size(); ++i)
    {
        const auto* layer = timeline.findLayer (layerMenuItems[i].layer);
        // A layer that is not found is listed unticked but can still be chosen.
        layers.addItem ((int) i + 1, layerMenuItems[i].text, true, layer != nullptr && layer->isVisible());
    }
    juce::PopupMenu exportMenu;
    exportMenu.addItem (saveAsItemId, "Save as...");

    juce::PopupMenu menu;
    menu.addSubMenu ("Layer Visibility", layers);
    menu.addSubMenu ("Export", exportMenu);
    return menu;
}

void FileMeterComponent::menuItemChosen (int itemId)
{
    if (itemId >= 1 && itemId <= (int) layerMenuItems.size())
    {
        const auto& name = layerMenuItems[(size_t) itemId - 1].layer;
        const auto* layer = timeline.findLayer (name);
        // Toggles: item 4 is index 3, "Variance", and a visible layer is hidden. A layer that is
        // not found counts as hidden, so the request is to show it.
        timeline.setLayerVisible (name.toString(), layer == nullptr || ! layer->isVisible());
        return;
    }
    if (itemId != saveAsItemId)
        return;

    // Kept in a member because the dialog runs asynchronously and the chooser has to outlive this
    // call.
    chooser = std::make_unique<juce::FileChooser> ("Save as...", Audio::SessionFile::proposeFileFor (getFileInfo().file),
                                                   Audio::SessionFile::filePattern, true);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safeThis = juce::WeakReference<FileMeterComponent> (this)] (const juce::FileChooser& chosen)
                          {
                              // Cancelling the dialog yields an empty file, and nothing is written
                              // then.
                              if (safeThis != nullptr && chosen.getResult() != juce::File())
                                  safeThis->saveSession (chosen.getResult());
                          });
}

juce::String FileMeterComponent::saveSession (const juce::File& target)
{
    const auto result = Audio::SessionFile::save (*processor, target);
    // A successful save also clears the sentence left by an earlier failure.
    saveError = result.failed() ? "The session was not saved: " + result.getErrorMessage() : juce::String();
    timeline.repaint();
    return result.failed() ? result.getErrorMessage() : juce::String();
}

//==================================================================================================
void FileMeterComponent::repaintRequested()
{
    {
        const juce::ScopedLock lock (pendingLock);
        repaintPending = true;
    }
    // Triggers that come before the message thread has answered are merged into one update, so
    // frequent requests do not pile up.
    triggerAsyncUpdate();
}

void FileMeterComponent::wholeFileShouldBeShown (const Audio::TimeRange& range)
{
    {
        const juce::ScopedLock lock (pendingLock);
        // A newer range replaces one not yet collected; just the latest matters.
        pendingWholeFile = range;
    }
    triggerAsyncUpdate();
}

void FileMeterComponent::loudnessScaleWidened (const tulmar::ScaleDescription& scale)
{
    {
        const juce::ScopedLock lock (pendingLock);
        pendingScale = scale;
    }
    triggerAsyncUpdate();
}

void FileMeterComponent::handleAsyncUpdate()
{
    bool repaint = false;
    std::optional<Audio::TimeRange> whole;
    std::optional<tulmar::ScaleDescription> scale;
    {
        // Takes and clears the three requests in one step, then works without the lock, so the
        // measuring thread is not held up by layer updates. A request made after this block
        // triggers an update of its own.
        const juce::ScopedLock lock (pendingLock);
        repaint = std::exchange (repaintPending, false);
        whole = std::exchange (pendingWholeFile, std::nullopt);
        scale = std::exchange (pendingScale, std::nullopt);
    }
    if (scale)
        applyScale (*scale);
    if (whole)
    {
        // Needs no lock: `wholeFile` is used on the message thread alone. Starting a running timer
        // restarts its wait, so a second range within 500 ms replaces the first and is shown 500
        // ms after its own arrival.
        wholeFile = *whole;
        startTimer (showWholeFileDelayMs);
    }
    if (repaint || scale)
        timeline.repaint();
}

void FileMeterComponent::timerCallback()
{
    // JUCE timers repeat until stopped; this one is meant to fire once for each request.
    stopTimer();
    AnimationContextRel context;
    // Puts both times at the file's start and makes content and scroll range equal, so the view
    // spans the whole file.
    context.currentTime = wholeFile.start;
    context.referenceTime = wholeFile.start;
    context.contentRange = wholeFile;
    context.scrollRange = wholeFile;
    // The controller shows what the view-port state holds.
    state.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar (context), nullptr);
}
