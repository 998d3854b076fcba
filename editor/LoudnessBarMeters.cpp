// The loudness bar meters of the main view: integrated loudness with the loudness range beside
// it, short-term and momentary loudness, each with its read-outs.

#include "editor/ComponentEventHook.h"
#include "editor/Peer.h"
#include "editor/styles/BarMeterStyles.h"
#include "engine/base/FailureReport.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/LoudnessViewScaleController.h"
#include "ui/controllers/NumericViewComplianceController.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/views/BaseNumericView.h"
#include "ui/views/SimpleStandardBarMeterCollectionView.h"

#include <algorithm>

namespace
{
using Bar = StandardBarMeterView::ViewableIDs;

/** Where the reference line starts again after a pop-up click on the grid. */
constexpr float defaultReferencePosition = 0.7f;

/** The integrated slot's label: "Dia IL" while the active profile judges dialogue and the measured
    ratio lies above its target, else "IL". */
juce::String integratedLabel (Processing::ProfileManager& profiles, const RealtimeParameter<float>& ratio)
{
    // The profile is looked up afresh on each call, so the label belongs to whichever profile is
    // active at that moment.
    const auto& profile = profiles.getActiveProfile();
    if (profile.isValueEnabled (ParameterIdentifiers::dialogRatio()))
    {
        // The comparison is strict: with a target of 15, a ratio of 15 still gives the plain name
        // and 15.1 gives the dialogue name. If the profile enables the ratio but holds no value
        // for it, that is reported and the function falls through to the plain name, so a label is
        // returned in any case.
        const auto* value = profile.findValue (ParameterIdentifiers::dialogRatio());
        if (value == nullptr)
            reportMissingProfileValue ("the integrated bar's label");
        else if (ratio.value.load() > value->value)
            return ParameterIdentifiers::dialogLoudness().getShortName();
    }
    return ParameterIdentifiers::integratedLoudness().getShortName();
}

/** The two read-outs and the bar of a short-term or momentary slot. */
void bindSlot (Peer& editor, BarMeterCollection::MeterSlotView& slot, const RealtimeParameter<float>& value,
               const RealtimeParameter<float>& maximum, unsigned valueRate)
{
    // The views of a slot are told apart by index alone: 0 is the maximum, 1 the current value, 2
    // the bar. A view that is missing, or a read-out that is not a BaseNumericView, gives null and
    // is skipped without touching the other two.
    auto& scales = editor.getLoudnessViewScaleController();
    if (auto* current = dynamic_cast<BaseNumericView*> (slot.getView (1)))
    {
        current->setNoNumberText ("-");
        // Only the current value uses the caller's rate; the maximum and the bar stay at 30.
        ParameterToViewBinder::bind (*current, BaseNumericView::numberDisplayID, value, valueRate);
        scales.addView (current);
    }
    if (auto* max = dynamic_cast<BaseNumericView*> (slot.getView (0)))
    {
        max->setNoNumberText ("-");
        ParameterToViewBinder::bind (*max, BaseNumericView::numberDisplayID, maximum, 30);
        // The maximum alone is registered for compliance colouring, so the current value keeps its
        // number colour whatever the profile's limit is. The scale controller gets all three
        // views.
        editor.getNumericViewComplianceController().registerView (max, BaseNumericView::numberColourId, { maximum });
        scales.addView (max);
    }
    if (auto* bar = slot.getView (2))
    {
        ParameterToViewBinder::bind (*bar, Bar::barMax, value, 30);
        scales.addView (bar);
    }
}
} // namespace

// Fills an empty collection from left to right in call order: the integrated and range pair, then
// short-term, then momentary. Each bar is bound to its parameters and registered with the scale
// controller while this function still has access to it.
void setupLoudnessBarmeters (Peer& editor, BarMeterCollection& collection)
{
    auto& engine = editor.getEngine();
    const auto& parameters = engine.getRealtimeParameters();
    auto& profiles = engine.getProfileManager();
    auto& scales = editor.getLoudnessViewScaleController();
    auto& colours = editor.getCachedValuePool().barMeterLoudnessColorDescription;

    auto factory = Styles::BarMeterView::StandardMutable::getFactory (colours);
    // At least 30, and more if the engine delivers blocks faster: a block rate of 10 gives 30, one
    // of 100 gives 100. The explicit type is needed because std::max cannot deduce one type from
    // an int literal and an unsigned rate. Only the short-term read-out uses the result.
    const auto rate = std::max<std::uint32_t> (30, engine.getBlockRate());

    // Integrated loudness (dialogue-gated while the profile says so) beside the loudness range.
    auto pair = std::make_unique<SimpleStandardBarMeterCollectionView>();
    pair->setOpaque (false);
    auto integrated = Styles::BarMeterView::Integrated::createView (colours);
    // The binder gets the ratio, the plain value, the dialogue value and the profiles together,
    // because which of the two loudness values is shown depends on the other two arguments. The
    // range bar below is bound in the same way.
    ParameterToViewBinder::bindSwitchableLoudnessParameter (*integrated, Bar::barNeedleMax, parameters.dialogRatio,
                                                            parameters.integrated, parameters.dialogIntegrated, profiles);
    integrated->setNeedleThickness (3.0f);
    // Registration has to come before the move, which leaves the pointer null.
    scales.addView (integrated.get());
    // The shares of the two meters add up to 1: 13/15 here and 2/15 for the range. Of the 30 given
    // to the slot below that makes 26 and 4, and 26 is also the figure given to the other two
    // slots. Change one share and the other must follow.
    pair->addMeter (std::move (integrated), 0.8666667f);

    auto range = Styles::BarMeterView::Range::createView();
    // The bar edge and its needle are bound to the same pair of parameters at either end, so the
    // two move together. A changed source has to be changed in both bindings.
    ParameterToViewBinder::bindSwitchableLoudnessParameter (*range, Bar::barMin, parameters.dialogRatio, parameters.lraUpper,
                                                            parameters.dialogLraUpper, profiles);
    ParameterToViewBinder::bindSwitchableLoudnessParameter (*range, Bar::barNeedleMin, parameters.dialogRatio, parameters.lraUpper,
                                                            parameters.dialogLraUpper, profiles);
    ParameterToViewBinder::bindSwitchableLoudnessParameter (*range, Bar::barMax, parameters.dialogRatio, parameters.lraLower,
                                                            parameters.dialogLraLower, profiles);
    ParameterToViewBinder::bindSwitchableLoudnessParameter (*range, Bar::barNeedleMax, parameters.dialogRatio, parameters.lraLower,
                                                            parameters.dialogLraLower, profiles);
    scales.addView (range.get());
    pair->addMeter (std::move (range), 0.13333334f);

    // Taken before the move, since the listener below still needs the view once the collection has
    // received it.
    auto& pairView = *pair;
    auto* integratedSlot = collection.createMeterSlotView (std::move (pair), ParameterIdentifiers::integratedLoudness().getShortName(),
                                                           30, 32, { 0, 0, 0, 9 });
    auto labelListener = std::make_unique<RealtimeParameterChangeListener<float>>();
    // The label is worked out again from the ratio's listener, not when the slot is created, so
    // the name passed above is just the starting text. The weak reference is tested before the raw
    // slot pointer is used, which keeps a late callback from reaching into a view that has been
    // deleted.
    labelListener->listenTo (
        parameters.dialogRatio,
        [&profiles, safeSlot = juce::WeakReference<juce::Component> (&pairView), integratedSlot] (const RealtimeParameter<float>& ratio) {
            if (safeSlot.get() != nullptr)
                integratedSlot->setLabelText (integratedLabel (profiles, ratio));
        },
        true, 30);
    // The pair view owns the listener, so it ends with the view it serves.
    tulmar::ComponentOwnedObjectDeleteHelper<RealtimeParameterChangeListener<float>>::attach (pairView, std::move (labelListener));

    // Short-term and momentary loudness: the bar, the maximum (judged by the profile) and the value.
    const auto shortTermName = ParameterIdentifiers::shortTermLoudness().getShortName();
    // The factory is lent to both slots and must stay alive until the second call. A slot that
    // could not be added is left unbound.
    if (auto* slot = collection.addMeterSlot (shortTermName, 26, { 0, 0, 0, 9 }, 32, factory.get()))
        bindSlot (editor, *slot, parameters.shortTerm, parameters.shortTermMax, rate);

    const auto momentaryName = ParameterIdentifiers::momentaryLoudness().getShortName();
    if (auto* slot = collection.addMeterSlot (momentaryName, 26, { 0, 15, 0, 0 }, 32, factory.get()))
        bindSlot (editor, *slot, parameters.momentary, parameters.momentaryMax, 30);
}

// Builds the whole collection while it is still held here, then fixes the panel's width from it
// and hands it over last.
void Peer::setupLoudnessBarMeterCollection (tulmar::Layout::Section& leftPanel)
{
    auto collection = std::make_unique<BarMeterCollection>();
    collection->setName ("LoudnessBarMeterCollection");
    auto& grid = collection->getGridView();
    grid.setTooltip (Tooltips::barMeterRange);
    getLoudnessViewScaleController().addView (&grid);

    // A click switches between the normal and the wide range; a pop-up click puts the reference
    // line back where it starts.
    collection->getClickEvent().subscribe (
        [this] (bool popup) {
            Audio::guardedOnce ("the bar meters' click", [this, popup] {
                if (popup)
                {
                    // The constant is a float, and (double) 0.7f is not the double 0.7. Comparing
                    // and storing the same converted value lets the test find equality on the next
                    // pop-up click. A property that was never set reads as 0, so it is written.
                    const auto wanted = (double) defaultReferencePosition;
                    if ((double) uiTree.getProperty (UIKeys::relativePositionOfReferenceValueInBargraph) != wanted)
                        uiTree.setProperty (UIKeys::relativePositionOfReferenceValueInBargraph, wanted, nullptr);
                }
                else
                {
                    // A property that was never set reads as false, so the first click switches to
                    // the wide range.
                    const bool wide = uiTree.getProperty (UIKeys::loudnessScaleWideMode);
                    uiTree.setProperty (UIKeys::loudnessScaleWideMode, ! wide, nullptr);
                }
            });
        },
        createEventHookForComponent (*collection));

    // A vertical drag moves the reference line: by the grid's height from 0 to 1.
    collection->getDragEvent().subscribe (Events::EventSubscription<const juce::MouseEvent&> (
        [this, &grid, start = defaultReferencePosition] (const juce::MouseEvent& e) mutable {
            Audio::guardedOnce ("the bar meters' drag", [&] {
                const auto key = UIKeys::relativePositionOfReferenceValueInBargraph;
                // An event without movement marks the press: it stores where the line stood and
                // changes nothing. Later events measure from that stored start and not from the
                // previous event, so rounding errors do not add up over a long drag.
                if (! e.mouseWasDraggedSinceMouseDown())
                {
                    start = (float) uiTree.getProperty (key, (double) defaultReferencePosition);
                    return;
                }
                // A grid without height would otherwise make the division below divide by zero.
                const int height = std::max (1, grid.getHeight());
                const auto moved = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
                // Screen y grows downwards, hence the minus. With a start of 0.7 and a height of
                // 200, dragging 50 pixels up gives 0.7 + 0.25 = 0.95; 100 pixels up gives 1.2,
                // limited to 1. The limit applies to the result and not to the start, so dragging
                // back follows the pointer again.
                const auto value = juce::jlimit (0.0f, 1.0f, start - moved / (float) height);
                uiTree.setProperty (key, (double) value, nullptr);
            });
        }));

    setupLoudnessBarmeters (*this, *collection);

    // Read only after the meters have been added, because their slots belong to the layout being
    // measured. A negative minimum becomes 0.
    const int width = juce::jlimit (0, tulmar::Layout::Constraints::unbounded,
                                    collection->getLayoutRoot().getContentRoot()->getConstraints().minWidth);
    // Equal minimum and maximum pin the panel to exactly the width of its meters.
    leftPanel.setMinWidth (width);
    leftPanel.setMaxWidth (width);
    leftPanel.setComponent (collection.release(), true);
}
