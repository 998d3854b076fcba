// The history panel of the editor: the loudness history, its overview and their controls.

#include "editor/CommandButton.h"
#include "editor/ComponentEventHook.h"
#include "editor/Peer.h"
#include "editor/styles/BarMeterStyles.h"
#include "editor/styles/ControlSectionStyles.h"
#include "editor/styles/HistoryItemStyles.h"
#include "engine/base/FailureReport.h"
#include "profiles/ProfileManagerChangeListener.h"
#include "ui/controllers/HistoryViewLayerVisibilityController.h"
#include "ui/controllers/IntegratedLoudnessLayerColorController.h"
#include "ui/controllers/LayeredTimeLineViewFrequentUpdateController.h"
#include "ui/controllers/LoudnessViewScaleController.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/controllers/TimeLineGeneratorController.h"
#include "ui/controllers/TruePeakViewController.h"
#include "ui/controllers/ViewPortController.h"
#include "ui/history/GridLayer.h"
#include "ui/history/InspectionLayer.h"
#include "ui/history/LoudnessInstantaneousValueProvider.h"
#include "ui/history/LoudnessInstantaneousValueVarianceProvider.h"
#include "ui/history/NotMeasuredTimeRegionsProvider.h"
#include "ui/history/PrerollTimeRegionProvider.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/history/TimePositionLayer.h"
#include "ui/history/TruePeakLayer.h"
#include "ui/history/TruePeakOverValueProvider.h"
#include "ui/history/ViewPortLayer.h"
#include "ui/toolkit/ButtonTextOnStateChangeSetter.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/EventOnComponentMouseActivity.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <cstring>

namespace
{
using Layer = LayeredTimeLineView::LayerBaseView;
using Kind = LoudnessInstantaneousValueProvider::ValueKind;
using Section = tulmar::Layout::Section;
namespace ItemStyles = Styles::History;

/** The identifier of a history button that highlights no layer. */
const juce::Identifier noLayer { "NONE" };

/** The colour of the grid labels' boxes and of the integrated line's value boxes. */
const juce::Colour labelBoxColour = Palette::historyBackground.withAlpha ((juce::uint8) 0xbf);

/** Hands `object` to `component`, which deletes it as it goes. At once, not on a later turn of
    the message loop: a host may delete the processor right after the editor, and a listener
    left alive would poll its freed values. */
template <typename T>
T* ownBy (juce::Component& component, std::unique_ptr<T> object)
{
    return tulmar::ComponentOwnedObjectDeleteHelper<T>::attach (component, std::move (object), false);
}

float floatFromBits (std::uint32_t bits)
{
    // The bytes are copied because reading an integer through a float pointer is undefined
    // behaviour in C++. Both types must be four bytes wide.
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

/** The overview's curves keep a fixed scale, -59 to -5 LUFS, whatever the loudness scale shows:
    the stored ends lie one and eight units in the last place below -59 and -5. */
tulmar::ScaleDescription overviewScale()
{
    // The two ends map to positions 0 and 1. One unit in the last place near 59 is about 0.0000038
    // and eight units near 5 come to the same amount, so both ends lie equally far below their
    // round values.
    tulmar::ScaleDescription scale;
    scale.addPoint ({ floatFromBits (0xc26c0001u), 0.0f });
    scale.addPoint ({ floatFromBits (0xc0a00008u), 1.0f });
    scale.setText ("LUFS");
    return scale;
}

/** The overview's curves leave a pixel free at the top and at the bottom. */
juce::Rectangle<int> insetBounds (const Layer& layer)
{
    const auto* view = layer.getOwner();
    const int width = view != nullptr ? view->getWidth() : 0;
    const int height = view != nullptr ? view->getHeight() : 0;
    // A view 16 pixels high gives rows 1 to 14. Below 3 pixels no row would be left between the
    // two free ones, so the height becomes 0 instead of going negative. A layer without an owner
    // gets an empty area.
    return { 0, 1, width, height >= 3 ? height - 2 : 0 };
}

void setGridColours (Layer& grid)
{
    grid.setColour (GridLayer::lineColourId, Palette::historyGridMajor);
    grid.setColour (GridLayer::labelTextColourId, Palette::historyGridMinor);
    grid.setColour (GridLayer::labelBackgroundColourId, labelBoxColour);
}

/** Shows or hides `layer` of `view` as `setting` says, now and whenever it changes. The listener
    belongs to the layer. */
void bindPropertyToLayerVisibility (juce::CachedValue<bool>& setting, LayeredTimeLineView& view, Layer& layer)
{
    // The state is set once by hand because the listener, registered with whenChanged, is there
    // for later changes. The key is copied into the callback as text, and the view is held by a
    // SafePointer, so a change that arrives after the view has gone does nothing.
    const auto key = layer.getIdentifier().toString();
    view.setLayerVisible (key, setting.get());
    auto listener = std::make_unique<ValueTreePropertyListener>();
    listener->listenToProperty (
        { setting.getValueTree(), setting.getPropertyID() },
        [safeView = juce::Component::SafePointer<LayeredTimeLineView> (&view), key, shownByDefault = setting.getDefault()] (
            const ValueTreeProperty&, const juce::var& value) {
            // A void value means that the property is no longer in the tree. Casting it to bool
            // would give false and hide the layer, so the setting's default is used instead.
            if (safeView != nullptr)
                safeView->setLayerVisible (key, value.isVoid() ? shownByDefault : (bool) value);
        },
        ValueTreePropertyListener::whenChanged);
    ownBy (layer, std::move (listener));
}

/** Sets the threshold of the true-peak layer's overs to the active profile's maximum true peak
    on the listener's first tick and after every switch or edit of the profile. */
void followTruePeakMaximum (Layer& layer, Audio::Engine& engine)
{
    auto listener = std::make_unique<Processing::ProfileManagerChangeListener> (
        engine.getProfileManager(),
        [safeLayer = juce::Component::SafePointer<Layer> (&layer), &engine] (Processing::ProfileManagerChangeListener::ChangeType) {
            // The provider is looked up from the layer on each call and not captured, so no
            // pointer to it can outlast the layer. A layer that has gone, is of another type or
            // has another kind of provider ends the callback quietly. The engine is captured by
            // reference and must outlive the layer.
            auto* valueLayer = dynamic_cast<TimeBasedValueLayer*> (safeLayer.getComponent());
            auto* overs = valueLayer != nullptr ? dynamic_cast<TruePeakOverValueProvider*> (valueLayer->getDataProvider()) : nullptr;
            if (overs == nullptr)
                return;
            const auto& maximum = engine.getRealtimeParameters().overallMaxTruePeak;
            // The profile is searched by the identifier of the published maximum, so both must use
            // the same one. When the profile has no such value, the threshold keeps what it had
            // and the lack is reported.
            if (const auto* value = engine.getProfileManager().getActiveProfile().findValue (maximum.identifier))
                overs->setOverThreshold (value->value);
            else
                reportMissingProfileValue ("the true-peak marks of the history");
        });
    ownBy (layer, std::move (listener));
}

/** Keeps the integrated line at the integrated loudness, or at the dialogue-gated loudness while
    the active profile switches to it, labelled with that value's short name ("IL", "Dia IL"). */
void followIntegratedLoudness (Layer& line, Audio::Engine& engine)
{
    const auto& p = engine.getRealtimeParameters();
    auto listener = std::make_unique<RealtimeParameterChangeListener<float>>();
    // One update serves all three parameters, since the choice depends on the ratio as well as on
    // the two loudness values: a change of the ratio alone can move the line from one value to the
    // other. Value and label are taken from the same chosen parameter, so the label names the
    // number that the line shows.
    const auto update = [safeLine = juce::Component::SafePointer<Layer> (&line), &engine, &p] {
        if (safeLine == nullptr)
            return;
        const auto& chosen = ParameterToViewBinder::chooseLoudness (engine.getProfileManager().getActiveProfile(), p.dialogRatio,
                                                                    p.integrated, p.dialogIntegrated);
        safeLine->setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, (double) chosen.value.load());
        safeLine->setValue (TimeInvariantValueLayer::ViewableIDs::label, chosen.identifier.getShortName());
    };
    // The callback is wrapped in a function without arguments because update reads all the values
    // itself and does not care which parameter changed.
    for (const auto* parameter : { &p.dialogIntegrated, &p.dialogRatio, &p.integrated })
        listener->listenTo (*parameter, std::function<void()> (update), true, 30);
    ownBy (line, std::move (listener));
}

/** A combo box of the history panel that repaints as the mouse enters and leaves it. */
std::unique_ptr<juce::ComboBox> createComboBox (const juce::String& tooltip)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setRepaintsOnMouseActivity (true);
    box->setTooltip (tooltip);
    Styles::ControlSection::Components::ComboBox::applyTo (*box);
    return box;
}
} // namespace

void Peer::addCommandButton (const juce::String& sectionPath, const juce::String& text, const juce::String& tooltip,
                             const juce::Identifier& layerKey, juce::CommandID command)
{
    // A path that is not in the section tree yields no button and no error, so a renamed section
    // in the layout makes its buttons disappear silently.
    auto* section = layoutRoot.getContentRoot()->findSection (sectionPath);
    if (section == nullptr)
        return;

    auto button = createCommandButton (text, tooltip, commandManager, command);
    // Buttons given a layer key are registered with the visibility controller under the key's
    // text, the same form in which the layers are shown and hidden. The button is passed by
    // reference here, so this must come before release() below empties the pointer.
    if (layerKey != noLayer)
        layerVisibility->addButton (*button, layerKey.toString());
    ButtonTextOnStateChangeSetter::attach (*button, text, text, commandManager);

    // From here the section owns the button, as the true says. The width is set on the new child
    // section, not on the button itself.
    auto* child = section->addSection (button.release(), true);
    child->setWidth (20);
    child->getOwnConstraints().minRelativeWidth = child->getOwnConstraints().maxRelativeWidth = -1.0f;
    child->setLimitsFromChildren (true, true);
}

void Peer::setupHistoryView()
{
    // The layers are stacked in the order they are added, and later steps look up earlier layers
    // by key, so the blocks below cannot be reordered freely. Both views are emptied first, so
    // that a second call rebuilds the stack and does not add to it.
    auto& history = *historyView;
    auto& over = *overview;
    history.removeAllLayers();
    over.removeAllLayers();

    frequentUpdate->addView (history);
    frequentUpdate->addView (over);
    layerVisibility->setView (&history);

    // Each unit measures more than its use here: the history takes the momentary curve from the
    // integrated-and-momentary unit and the short-term curve from the range-and-short-term unit.
    auto& momentaryUnit = engine.getIntegratedMomentaryUnit();
    auto& shortTermUnit = engine.getRangeShortTermUnit();
    const auto& published = engine.getRealtimeParameters();

    // The reference is taken before the pointer is moved. It stays good afterwards because moving
    // a unique_ptr changes the owner of the layer, not its address, so callers can go on setting
    // up the layer in the view.
    const auto add = [] (LayeredTimeLineView& view, std::unique_ptr<Layer> layer) -> Layer& {
        auto& added = *layer;
        view.addLayer (std::move (layer));
        return added;
    };
    // The layer becomes the owner of its look-and-feel, so the two have the same lifetime and
    // nobody else has to keep a pointer to it.
    const auto style = [] (Layer& layer, std::unique_ptr<juce::LookAndFeel> lookAndFeel) {
        tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (layer, std::move (lookAndFeel));
    };
    // Each call makes a new provider because a layer takes its provider over; two layers that draw
    // the same unit, such as the momentary curve here and in the overview, cannot share one.
    const auto curve = [] (Audio::LoudnessMeasuringWithHistoryUnit& unit) {
        return std::make_unique<LoudnessInstantaneousValueProvider> (unit, Kind::mean);
    };

    //==============================================================================
    // The loudness history, bottom to top.
    history.setColour (LayeredTimeLineView::backgroundColourId, Palette::historyBackground);

    // The regions go in first so that the grid and the curves are drawn over their colour and stay
    // visible inside them.
    auto& notMeasured = add (history, std::make_unique<TimeRegionsLayer> (
                                          HistoryLayerKeys::notMeasuredRegions, std::make_unique<NotMeasuredTimeRegionsProvider> (momentaryUnit)));
    style (notMeasured, std::make_unique<ItemStyles::TimeRegionItem::LookAndFeel> (Palette::notMeasuredRegion));

    auto& preroll = add (history, std::make_unique<TimeRegionsLayer> (HistoryLayerKeys::preFillTimePosition,
                                                                      std::make_unique<PrerollTimeRegionProvider> (published)));
    style (preroll, std::make_unique<ItemStyles::TimeRegionItem::LookAndFeel> (Palette::prerollRegion));

    // The grid is split into two layers: this one draws the lines beneath the curves, while its
    // counterpart near the top draws the labels over them. Both are given to loudnessScales, which
    // keeps the labels matched to the lines.
    auto& lines = add (history, std::make_unique<GridLayer> (HistoryLayerKeys::gridHidingTimeLabels));
    lines.setValue (GridLayer::ViewableIDs::hideTimeLabels, true);
    lines.setValue (GridLayer::ViewableIDs::hideScaleLabels, true);
    setGridColours (lines);
    loudnessScales->addView (&lines);

    // The range is derived from a momentary curve of its own, wrapped inside the variance
    // provider, so it does not depend on the momentary layer being present or shown.
    auto& variance = add (history, std::make_unique<TimeBasedRangeLayer> (
                                       HistoryLayerKeys::variance,
                                       std::make_unique<LoudnessInstantaneousValueVarianceProvider> (curve (momentaryUnit), 3000.0f)));
    style (variance, std::make_unique<ItemStyles::TimeBasedRangeItem::LookAndFeel>());
    loudnessScales->addView (&variance);
    bindPropertyToLayerVisibility (settings.showHistoryLayerLoudnessVariance, history, variance);

    auto& momentary = add (history, std::make_unique<TimeBasedValueLayer> (HistoryLayerKeys::momentary, curve (momentaryUnit)));
    // Momentary and short-term curves are coloured from the same setting, and refillOnChangeOf
    // makes each follow later edits of it. They differ in the last argument of the style, 0.5 here
    // and 1.0 for the short-term curve, which is added later and so lies on top.
    style (momentary, std::make_unique<ItemStyles::TimeBasedValueItem::LookAndFeel> (settings.barMeterLoudnessColorDescription, true, 0.5f));
    ItemStyles::refillOnChangeOf (settings.barMeterLoudnessColorDescription, momentary);
    momentary.requestRepaint ({});
    loudnessScales->addView (&momentary);
    bindPropertyToLayerVisibility (settings.showHistoryLayerMomentaryLoudness, history, momentary);

    auto& shortTerm = add (history, std::make_unique<TimeBasedValueLayer> (HistoryLayerKeys::shorterm, curve (shortTermUnit)));
    style (shortTerm, std::make_unique<ItemStyles::TimeBasedValueItem::LookAndFeel> (settings.barMeterLoudnessColorDescription, true, 1.0f));
    ItemStyles::refillOnChangeOf (settings.barMeterLoudnessColorDescription, shortTerm);
    shortTerm.requestRepaint ({});
    loudnessScales->addView (&shortTerm);
    bindPropertyToLayerVisibility (settings.showHistoryLayerShortTermLoudness, history, shortTerm);

    // This layer has no data provider: it shows a single value over the whole time line, pushed in
    // by followIntegratedLoudness, while its colour is left to a separate controller.
    auto& integrated = add (history, std::make_unique<TimeInvariantValueLayer> (HistoryLayerKeys::integrated));
    integrated.setColour (TimeInvariantValueLayer::boxColourId, labelBoxColour);
    followIntegratedLoudness (integrated, engine);
    IntegratedLoudnessLayerColorController::attachTo (integrated, uiTree, published, true);
    loudnessScales->addView (&integrated);
    bindPropertyToLayerVisibility (settings.showHistoryLayerIntegratedLoudness, history, integrated);

    // Used for both views. Each layer gets its own provider, since followTruePeakMaximum sets the
    // threshold on the provider of the one layer it is given. The layers join truePeakScales and
    // not loudnessScales, because true peak is read on another scale than loudness.
    const auto addTruePeakLayer = [&] (LayeredTimeLineView& view, juce::Colour background) -> Layer& {
        auto& layer = add (view, std::make_unique<TruePeakLayer> (HistoryLayerKeys::truepeak,
                                                                  std::make_unique<TruePeakOverValueProvider> (engine.getTruePeakUnit())));
        style (layer, std::make_unique<ItemStyles::TimeBasedValueItem::SingleColorFromColoredScaleDescriptionLookAndFeel> (
                          settings.barMeterTruePeakColorDescription, false));
        ItemStyles::refillOnChangeOf (settings.barMeterTruePeakColorDescription, layer);
        layer.setColour (TruePeakLayer::backgroundColourId, background);
        followTruePeakMaximum (layer, engine);
        truePeakScales->addView (&layer);
        return layer;
    };
    auto& truePeak = addTruePeakLayer (history, Palette::historyBackground);
    bindPropertyToLayerVisibility (settings.showHistoryLayerTruePeak, history, truePeak);
    // The overs occupy a strip along the top edge, 16 pixels high whatever the height of the view:
    // a view 600 wide gives the area 0, 0, 600, 16. The strip has the history's background colour,
    // unlike the transparent one of the overview.
    history.setLayerBoundsFunction (HistoryLayerKeys::truepeak, [] (const Layer& layer) {
        const auto* view = layer.getOwner();
        return juce::Rectangle<int> (0, 0, view != nullptr ? view->getWidth() : 0, 16);
    });

    add (history, std::make_unique<TimePositionLayer> (HistoryLayerKeys::playHeadPosition));

    // Added after the curves and the play head so that the labels are not covered by them. The
    // lines are hidden here because the lower grid layer already draws them.
    auto& labels = add (history, std::make_unique<GridLayer> (HistoryLayerKeys::gridTimeLabelsOnly));
    labels.setValue (GridLayer::ViewableIDs::hideGrid, true);
    labels.setValue (GridLayer::ViewableIDs::hideScaleLabels, false);
    labels.setValue (GridLayer::ViewableIDs::hideTimeLabels, false);
    setGridColours (labels);
    loudnessScales->addView (&labels);

    auto& inspection = add (history, std::make_unique<InspectionLayer> (HistoryLayerKeys::inspection));
    history.setLayerVisible (HistoryLayerKeys::inspection.toString(), false);
    inspection.setColour (InspectionLayer::cursorColourId, Palette::inspectionCursor);
    // The sources are the layers added above, found by key, so this has to follow them. A layer
    // that is missing or does not offer the data-source interface is left out, and the inspector
    // then works with the remaining ones.
    if (auto* inspector = dynamic_cast<InspectionLayer*> (&inspection))
    {
        const std::tuple<juce::Identifier, const char*, double> sources[] = { { HistoryLayerKeys::shorterm, "S", -1.0 },
                                                                              { HistoryLayerKeys::momentary, "M", -1.0 },
                                                                              { HistoryLayerKeys::truepeak, "TP", 0.05 } };
        for (const auto& [key, label, tolerance] : sources)
            if (auto* source = dynamic_cast<InspectionLayer::AbstractInspectionDataSource*> (history.findLayer (key)))
                inspector->addDataSource (source, label, tolerance);
    }
    inspection.setAlwaysOnTop (true);
    loudnessScales->addView (&inspection);
    ParameterToViewBinder::bind (inspection, InspectionLayer::ViewableIDs::inspectionTime, published.hostTime, 30);

    // Makes the enter and the exit handler from one recipe; they differ in the flag alone, which
    // is captured by value. The layer starts hidden, and these handlers are what shows and hides
    // it.
    const auto showInspection = [this, &inspection] (bool shown) {
        return EventOnComponentMouseActivity::Subscription (
            [this, shown] (const juce::MouseEvent&) {
                historyView->setLayerVisible (HistoryLayerKeys::inspection.toString(), shown);
            },
            createEventHookForComponent (inspection));
    };
    // The subscriptions are assigned to slots found by key and event type, so a second call of
    // this method replaces the former handlers and does not add further ones.
    historyMouseActivity->getOrCreate (HistoryLayerKeys::inspection, EventOnComponentMouseActivity::MousEventType::enter) = showInspection (true);
    historyMouseActivity->getOrCreate (HistoryLayerKeys::inspection, EventOnComponentMouseActivity::MousEventType::exit) = showInspection (false);

    // The false leaves the ownership with the editor, which holds the view as a member. The range
    // view below is made here and passed with true, so there the section owns it.
    if (auto* section = layoutRoot.getContentRoot()->findSection ("*/LoudnessHistoryView"))
        section->setComponent (&history, false);

    //==============================================================================
    // The loudness range beside it.
    if (auto* section = layoutRoot.getContentRoot()->findSection ("*/LoudnessRangeView"))
    {
        auto range = Styles::BarMeterView::Range::createView();
        auto& profiles = engine.getProfileManager();
        // The engine's "upper" end of a loudness range is where the range starts (its quieter
        // end): the bar's lower end.
        using IDs = StandardBarMeterView::ViewableIDs;
        // For a range from -30 to -18 LUFS, lraUpper holds -30 and goes to barMin, while lraLower
        // holds -18 and goes to barMax. The needles get the same values as the bar's ends, so each
        // needle stands on its end.
        const std::pair<const juce::Identifier*, bool> ends[] = {
            { &IDs::barMin, true }, { &IDs::barNeedleMin, true }, { &IDs::barMax, false }, { &IDs::barNeedleMax, false }
        };
        // Each end is bound to its plain and its dialogue-gated value together, with the ratio and
        // the profiles to choose between them, so the bar can switch over just as the integrated
        // line does.
        for (const auto& [id, upper] : ends)
            ParameterToViewBinder::bindSwitchableLoudnessParameter (*range, *id, published.dialogRatio,
                                                                    upper ? published.lraUpper : published.lraLower,
                                                                    upper ? published.dialogLraUpper : published.dialogLraLower,
                                                                    profiles);
        loudnessScales->addView (range.get());
        section->setComponent (range.release(), true);
    }

    //==============================================================================
    // The overview: zoom bar and scroll bar of the history.
    over.setColour (LayeredTimeLineView::backgroundColourId, Palette::historyBackground);
    loudnessScales->addView (&over);

    auto& overviewNotMeasured = add (over, std::make_unique<TimeRegionsLayer> (HistoryLayerKeys::notMeasuredRegions,
                                                                               std::make_unique<NotMeasuredTimeRegionsProvider> (momentaryUnit)));
    style (overviewNotMeasured, std::make_unique<ItemStyles::TimeRegionItem::LookAndFeel> (Palette::notMeasuredRegion));

    addTruePeakLayer (over, juce::Colours::transparentBlack);

    // The overview has visibility settings of its own, so a curve hidden in the history can still
    // be seen here. The stacking is the reverse of the history's: short-term is added first and
    // momentary lies over it.
    const std::tuple<juce::Identifier, Audio::LoudnessMeasuringWithHistoryUnit*, juce::CachedValue<bool>*> overviewCurves[] = {
        { HistoryLayerKeys::shorterm, &shortTermUnit, &settings.showOverviewLayerShortTermLoudness },
        { HistoryLayerKeys::momentary, &momentaryUnit, &settings.showOverviewLayerMomentaryLoudness }
    };
    for (const auto& [key, unit, shown] : overviewCurves)
    {
        auto& layer = add (over, std::make_unique<TimeBasedValueLayer> (key, curve (*unit)));
        style (layer, std::make_unique<ItemStyles::TimeBasedValueItem::SingleColorLookAndFeel> (juce::Colours::white));
        // Unlike the curves of the history, these are not handed to loudnessScales one by one;
        // each gets the fixed scale directly.
        layer.setScaleDescription (overviewScale());
        bindPropertyToLayerVisibility (*shown, over, layer);
    }

    add (over, std::make_unique<TimePositionLayer> (HistoryLayerKeys::playHeadPosition));

    auto& window = add (over, std::make_unique<ViewPortLayer> (HistoryLayerKeys::subRegion));
    window.setColour (ViewPortLayer::outlineColourId, Palette::viewPortWindow);
    // The fill has a fifth of the outline colour's alpha, so the curves show through the window:
    // an alpha of 255 becomes 51, and 128 becomes 26 after rounding. The upper limit keeps the
    // number within a byte before the cast.
    window.setColour (ViewPortLayer::fillColourId,
                      Palette::viewPortWindow.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (Palette::viewPortWindow.getAlpha() * 0.2f))));

    // The inset is given to the two curves alone. The regions, the true-peak marks, the play head
    // and the window are left with the bounds they have.
    for (const auto& key : { HistoryLayerKeys::shorterm, HistoryLayerKeys::momentary })
        over.setLayerBoundsFunction (key, insetBounds);
    over.setTooltip (Tooltips::zoomBar);

    if (auto* section = layoutRoot.getContentRoot()->findSection ("*/HistoryOverView"))
        section->setComponent (&over, false);

    //==============================================================================
    // The time window under the overview.
    if (auto* section = layoutRoot.getContentRoot()->findSection ("*/TimeWindowCombo"))
    {
        // Removes the box of an earlier call, so that the section never holds two. The controller
        // is given the new box before release() hands it to the section.
        section->deleteAllChildSections();
        auto box = createComboBox (Tooltips::timeScale);
        viewPortController->setComboBox (box.get());
        section->addSection (box.release(), true);
    }

    //==============================================================================
    // The layer buttons and the time mode above the history.
    layerVisibility->clear();
    const juce::String row { "*/HistoryPanel/TopRow/LeftColumn" };
    if (auto* section = layoutRoot.getContentRoot()->findSection (row))
    {
        section->deleteAllChildSections();
        addCommandButton (row, "I", Tooltips::integratedLayer, HistoryLayerKeys::integrated, CommandIDs::historyIntegrated);
        addCommandButton (row, "S", Tooltips::shortTermLayer, HistoryLayerKeys::shorterm, CommandIDs::historyShortTerm);
        addCommandButton (row, "M", Tooltips::momentaryLayer, HistoryLayerKeys::momentary, CommandIDs::historyMomentary);
        addCommandButton (row, "V", Tooltips::varianceLayer, HistoryLayerKeys::variance, CommandIDs::historyVariance);
        addCommandButton (row, "TP", Tooltips::truePeakView, HistoryLayerKeys::truepeak, CommandIDs::historyTruePeak);

        // The spacer may grow to the full width of the row and so takes the room between the layer
        // buttons and the two controls added after it. It has no children, hence no limits are
        // taken from them.
        auto* spacer = section->addSection ("SPACER");
        spacer->setMaxRelativeWidth (1.0f);
        spacer->setMaxRelativeHeight (1.0f);
        spacer->setLimitsFromChildren (false, false);

        // Following the cursor is a mode and not a layer, so noLayer keeps this button away from
        // the visibility controller.
        addCommandButton (row, "F", Tooltips::followCursor, noLayer, CommandIDs::historyAutoFollow);

        // The box is connected to the time line generator while the local pointer still holds it;
        // the section then takes it over. It is sized like the buttons, but with a width of 100 in
        // place of 20.
        auto box = createComboBox (engine.isOfflineInstance() ? Tooltips::timeMode : Tooltips::timeModeWithHost);
        timeLineGenerator->setComboBox (*box);
        auto* child = section->addSection (box.release(), true);
        child->setWidth (100);
        child->getOwnConstraints().minRelativeWidth = child->getOwnConstraints().maxRelativeWidth = -1.0f;
        child->setLimitsFromChildren (true, true);
    }
    // The buttons are new and have not yet seen the state of their commands. This makes JUCE tell
    // its listeners to ask again, so that toggled and disabled commands show correctly from the
    // start.
    commandManager.commandStatusChanged();
}
