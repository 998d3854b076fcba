/*
 * Turns mouse gestures on the history view into a new view-port state, and carries that state with
 * the display options back to the view and its layers. The handlers store what they compute in the
 * settings tree; listeners on the tree and on the published engine values then trigger one
 * asynchronous update, which reads everything afresh and hands it to the view. Press, drag,
 * release and wheel share one interaction object: events are tracked into it first, applied()
 * derives the next state from it, and a release clears it. The view may vanish at any time, so
 * each handler checks it before doing anything else.
 */
#include "ui/controllers/HistoryViewController.h"

#include "engine/base/EngineKeys.h"
#include "engine/base/FailureReport.h"
#include "engine/base/TimeLineKeys.h"
#include "ui/history/GridLayer.h"
#include "ui/history/InspectionLayer.h"
#include "ui/history/TimePositionLayer.h"
#include "ui/toolkit/ProductConstants.h"

#include <memory>
#include <vector>

namespace
{
std::int64_t lengthOf (const Audio::TimeRange& r) noexcept { return r.end.samples - r.start.samples; }

juce::var varOf (const Audio::Time& t) { return juce::VariantConverter<Audio::Time>::toVar (t); }

void setDefaultCursor (const juce::MouseEvent& event)
{
    event.eventComponent->setMouseCursor (juce::MouseCursor::NormalCursor);
}
} // namespace

HistoryViewController::HistoryViewController (LayeredTimeLineView& viewToControl, juce::ValueTree settingsToUse,
                                              juce::ValueTree engineStateToUse, const Audio::RealtimeParameters& p)
    : view (&viewToControl),
      settings (std::move (settingsToUse)),
      engineState (std::move (engineStateToUse)),
      animationContext (settings, UIKeys::animationContext, nullptr),
      historyAutoScroll (settings, UIKeys::historyAutoScroll, nullptr, false),
      showHistoryLegend (settings, UIKeys::showHistoryLegend, nullptr, false),
      showRelativeTime (settings, UIKeys::showRelativeTime, nullptr, false),
      timelineGenerationType (engineState, Audio::EngineKeys::timelineGenerationType, nullptr),
      parameters (p)
{
    // Triggering an update that is already pending has no further effect, so a burst of changes
    // ends in a single pass through update().
    const auto trigger = [this] { updater.triggerAsyncUpdate(); };
    stateListener.listenTo (parameters.measurementState, std::function<void()> (trigger), true, 30);
    timeListener.listenTo (parameters.hostTime, std::function<void()> (trigger), true, 30);
    rangeListener.listenTo (parameters.measuredTimeRange, std::function<void()> (trigger), true, 30);
    propertyListener.listenTo (animationContext, trigger, ValueTreePropertyListener::whenChanged);
    propertyListener.listenTo (showRelativeTime, trigger, ValueTreePropertyListener::whenChanged);
    propertyListener.listenTo (showHistoryLegend, trigger, ValueTreePropertyListener::whenChanged);
    // Unlike the triggers above, this one also runs during construction, so a time line kind
    // already set in the engine decides the options without waiting for a change.
    propertyListener.listenTo (timelineGenerationType, [this] { timeLineKindChanged(); }, ValueTreePropertyListener::nowAndWhenChanged);
    // Passing true includes the children, so layers on top of the view report their events here
    // too. That is why the button handlers test which component an event belongs to.
    viewToControl.addMouseListener (this, true);
}

HistoryViewController::~HistoryViewController()
{
    // Menu items may still hold weak references. Clearing the master first makes them null before
    // any member they would use is destroyed.
    masterReference.clear();
    if (view != nullptr)
        view->removeMouseListener (this);
}

void HistoryViewController::Updater::handleAsyncUpdate()
{
    Audio::guardedOnce ("history view update", [this] { controller.update(); });
}

void HistoryViewController::update()
{
    if (view == nullptr)
        return;
    // Reads the tree directly, so this pass does not depend on whether the cached copies have
    // already heard of the change.
    showRelativeTime.forceUpdateOfCachedValue();
    showHistoryLegend.forceUpdateOfCachedValue();
    animationContext.forceUpdateOfCachedValue();
    const auto state = animationContext.get();
    const bool relative = showRelativeTime.get();
    const bool measuring = parameters.measurementState.value.load() == Audio::RealtimeParameters::measuring;

    // Every changed value reaches its view once, after all of them are set.
    std::vector<std::unique_ptr<AbstractView::NotificationHold>> holds;
    // A layer the view does not have gives null and its block below is skipped. The hold goes into
    // the list rather than a local variable because it must outlast the block that sets the
    // values.
    auto held = [&] (const juce::Identifier& id) -> LayeredTimeLineView::LayerBaseView*
    {
        auto* layer = view->findLayer (id);
        if (layer != nullptr)
            holds.push_back (std::make_unique<AbstractView::NotificationHold> (*layer));
        return layer;
    };

    if (auto* grid = held (HistoryLayerKeys::gridHidingTimeLabels))
        grid->setValue (GridLayer::ViewableIDs::referenceTime, varOf (state.referenceTime));
    if (auto* labels = held (HistoryLayerKeys::gridTimeLabelsOnly))
    {
        labels->setValue (GridLayer::ViewableIDs::invertGridTimeLabels, relative);
        labels->setValue (GridLayer::ViewableIDs::placeGridLabelLeftOffLine, relative);
        labels->setValue (GridLayer::ViewableIDs::referenceTime, varOf (state.referenceTime));
    }
    if (auto* inspection = held (HistoryLayerKeys::inspection))
    {
        inspection->setValue (InspectionLayer::ViewableIDs::referenceTime, varOf (state.referenceTime));
        // Needs both conditions: with following on but no measurement running, or the reverse, the
        // value is false.
        inspection->setValue (InspectionLayer::ViewableIDs::showCursorOnInspectionTime, measuring && historyAutoScroll.get());
        inspection->setValue (InspectionLayer::ViewableIDs::showLegend, showHistoryLegend.get());
    }
    if (auto* playHead = held (HistoryLayerKeys::playHeadPosition))
        playHead->setValue (TimePositionLayer::ViewableIDs::verticalTimePosition, varOf (state.currentTime));

    holds.push_back (std::make_unique<AbstractView::NotificationHold> (*view));
    view->setValue (LayeredTimeLineView::ViewableIDs::timeRange,
                   juce::VariantConverter<Audio::TimeRange>::toVar (TimeLineViewMath::getVisibleRange (state)));

    // Releases the holds in reverse order, the view's before those of its layers. Leaving this to
    // the vector's destructor would not guarantee an order.
    while (! holds.empty())
        holds.pop_back();
}

// Kinds other than the two tested leave both options as they are. The host time branch touches
// relative time alone, so following keeps whatever the user chose.
void HistoryViewController::timeLineKindChanged()
{
    timelineGenerationType.forceUpdateOfCachedValue();
    const auto kind = timelineGenerationType.get();
    if (kind == Audio::TimeLineKeys::processedSampleCounter)
    {
        showRelativeTime.setValue (true, nullptr);
        historyAutoScroll.setValue (true, nullptr);
    }
    else if (kind == Audio::TimeLineKeys::hostTime)
    {
        showRelativeTime.setValue (false, nullptr);
    }
}

// Computes a state from the given one and the current gesture without storing anything, so callers
// decide when to write it. It uses the view unchecked; callers must have tested it first. The
// scale comes from the range shown in the state passed in, not from what the view last drew.
AnimationContextRel HistoryViewController::applied (const AnimationContextRel& state, bool snap) const
{
    TimeLineInteraction::Options options;
    options.samplesPerPixel = TimeLineInteraction::samplesPerPixelOf (lengthOf (TimeLineViewMath::getVisibleRange (state)), view->getWidth());
    options.limitToContent = zoomLimitedToContent;
    options.snap = snap;
    options.anchorAtContentEnd = showRelativeTime.get();
    return interaction.applyTo (state, options);
}

bool HistoryViewController::isInspectionVisible() const
{
    const auto* layer = view->findLayer (HistoryLayerKeys::inspection);
    return layer != nullptr && layer->isVisible();
}

void HistoryViewController::setInspectionVisible (bool shouldBeVisible)
{
    if (view->findLayer (HistoryLayerKeys::inspection) != nullptr)
        view->setLayerVisible (HistoryLayerKeys::inspection.toString(), shouldBeVisible);
}

void HistoryViewController::mouseDown (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    if (! view->isViewOrLayer (event.eventComponent))
        return;
    // A wheel gesture has no release that would end it. If its source stayed set, the next drag
    // would skip the decision between pan and zoom and then be turned away as not being a drag.
    if (interaction.source == TimeLineInteraction::Source::wheel)
        interaction.source = TimeLineInteraction::Source::none;
    interaction.track (event, *view);
}

void HistoryViewController::mouseDrag (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    if (event.mods.isRightButtonDown() || ! view->isViewOrLayer (event.eventComponent))
        return;

    Audio::guarded ("history drag", [&]
    {
        interaction.track (event, *view);
        if (interaction.source == TimeLineInteraction::Source::none)
        {
            // Until the pointer has moved far enough to decide, the state stays untouched, so a
            // slightly shaky click neither pans nor zooms.
            if (! interaction.decideDrag (event))
            {
                setDefaultCursor (event);
                return;
            }
            // Taken once, when the drag is decided. Later events of the same drag would find the
            // layer already hidden and record the wrong visibility for the release to restore.
            inspectionWasVisible = isInspectionVisible();
        }
        if (interaction.source != TimeLineInteraction::Source::drag)
        {
            setDefaultCursor (event);
            return;
        }

        // The follow controller writes this property as well, so each step starts from what the
        // tree holds now.
        animationContext.forceUpdateOfCachedValue();
        const auto next = applied (animationContext.get(), false);
        // Left on, following would pull the view back to the play head while measuring. A zoom
        // keeps it on.
        if (interaction.action == TimeLineInteraction::Action::pan)
            historyAutoScroll.setValue (false, nullptr);
        animationContext.setValue (next, nullptr);
        setInspectionVisible (false);
        inspectionHiddenByGesture = true;

        event.eventComponent->setMouseCursor (interaction.action == TimeLineInteraction::Action::pan ? juce::MouseCursor::LeftRightResizeCursor
                                                                                                       : juce::MouseCursor::UpDownResizeCursor);
    });
}

juce::PopupMenu HistoryViewController::createMenu()
{
    showHistoryLegend.forceUpdateOfCachedValue();
    historyAutoScroll.forceUpdateOfCachedValue();
    showRelativeTime.forceUpdateOfCachedValue();

    // The menu runs its actions after this handler has returned; the controller may be gone then.
    juce::WeakReference<HistoryViewController> self (this);
    // The option is passed as a pointer to member, so it is looked up in the controller only once
    // that is known to be alive. The action inverts the value at the time of the click, which may
    // differ from the one the item's text was chosen by.
    auto toggle = [self] (juce::CachedValue<bool> HistoryViewController::*option)
    {
        return [self, option]
        {
            if (auto* controller = self.get())
                Audio::guarded ("history menu", [&] { (controller->*option).setValue (! (controller->*option).get(), nullptr); });
        };
    };

    juce::PopupMenu menu;
    juce::PopupMenu::Item legend (showHistoryLegend.get() ? hideLegendText : showLegendText);
    legend.itemID = 1;
    legend.action = toggle (&HistoryViewController::showHistoryLegend);
    menu.addItem (std::move (legend));
    juce::PopupMenu::Item follow (historyAutoScroll.get() ? disableFollowText : enableFollowText);
    follow.itemID = 2;
    follow.action = toggle (&HistoryViewController::historyAutoScroll);
    menu.addItem (std::move (follow));
    return menu;
}

void HistoryViewController::mouseUp (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    if (! view->isViewOrLayer (event.eventComponent))
        return;

    Audio::guarded ("history release", [&]
    {
        interaction.track (event, *view);
        // JUCE still reports the released button in the modifiers of a mouse-up, so this
        // recognises the end of a right click.
        if (event.mods.isRightButtonDown())
        {
            if (menuEnabled)
                createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition());
        }
        else if (interaction.source == TimeLineInteraction::Source::drag)
        {
            animationContext.forceUpdateOfCachedValue();
            // Applies the gesture once more, this time with snapping; the drag steps leave it off
            // so that the range follows the pointer smoothly.
            animationContext.setValue (applied (animationContext.get(), true), nullptr);
        }
    });

    // Every button's release ends the gesture here, so the next press has to decide its own
    // action.
    interaction.clear();
    // Only a layer that a drag hid comes back; one the user switched off stays off.
    if (std::exchange (inspectionHiddenByGesture, false))
        setInspectionVisible (inspectionWasVisible);
    setDefaultCursor (event);
}

// Example: 0 to 1000 samples shown, u = 0.25, zooming in. v is -200, so the start moves to 50 and
// the end to 850. The sample under the pointer was 250 and still is, as 50 + 0.25 * 800 = 250. In
// a scroll range of 0 to 2000 the result is stored as 0.025 to 0.425.
std::optional<AnimationContextRel> HistoryViewController::zoomedByDoubleClick (const AnimationContextRel& state, float u,
                                                                               int width, bool zoomOut)
{
    const auto shown = TimeLineViewMath::getVisibleRange (state);
    const auto& s = state.scrollRange;
    const auto span = lengthOf (s);

    // The signed change in length: positive widens the range, negative narrows it. u only splits
    // it between the two ends.
    double v = (double) ((float) lengthOf (shown) * doubleClickZoomShare);
    if (! zoomOut)
        v = -v;
    auto start = shown.start.samples - (std::int64_t) ((double) u * v);
    auto end = shown.end.samples + (std::int64_t) ((1.0 - (double) u) * v);
    if (start > end)
        std::swap (start, end);
    const auto length = end - start;

    // With a span of 96000 samples on 800 pixels, a pixel is worth 120 samples and the limit is
    // 2160. Narrowing 3000 to 2400 passes; narrowing 2600 to 2080 is refused.
    const double smallest = juce::jmax (1.0, (double) span / (double) width * minimumPixelsAfterDoubleClick);
    // An empty span fails here too, since the limit is at least one sample, so the divisions below
    // never divide by zero. A width of zero is harmless above because that division is in floating
    // point.
    if (width <= 0 || ! ((double) juce::jmin (length, span) > smallest))
        return std::nullopt;

    auto next = state;
    if (length > span)
        next.relativeRange = { 0.0, 1.0 };
    else
        next.relativeRange = { (double) (start - s.start.samples) / (double) span, (double) (end - s.start.samples) / (double) span };
    return next;
}

void HistoryViewController::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    if (! view->isViewOrLayer (event.eventComponent))
        return;

    Audio::guarded ("history double click", [&]
    {
        interaction.track (event, *view);
        // A refused zoom leaves the stored state alone. Following is not changed in either case.
        if (const auto next = zoomedByDoubleClick (animationContext.get(), interaction.anchor.x, view->getWidth(), event.mods.isCtrlDown()))
            animationContext.setValue (*next, nullptr);
    });
}

void HistoryViewController::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (view == nullptr)
        return;
    Audio::guarded ("history wheel", [&]
    {
        interaction.source = TimeLineInteraction::Source::wheel;
        interaction.track (event, *view);
        interaction.trackWheel (wheel);
        // Any horizontal movement makes it a pan, even when the wheel also moved vertically.
        interaction.action = wheel.deltaX == 0.0f ? TimeLineInteraction::Action::zoom : TimeLineInteraction::Action::pan;

        // An event without movement is the delayed repeat after a notched step; it applies the
        // gesture with snapping.
        const bool noDelta = wheel.deltaX == 0.0f && wheel.deltaY == 0.0f;
        const auto before = animationContext.get();
        const auto next = applied (before, noDelta);

        // A pan that cannot move the range any further leaves following on.
        if (interaction.action == TimeLineInteraction::Action::pan
            && TimeLineViewMath::getVisibleRange (next) != TimeLineViewMath::getVisibleRange (before))
            historyAutoScroll.setValue (false, nullptr);

        // The repeat itself has no delta and so schedules no other; without that test it would go
        // on forever.
        if (! wheel.isSmooth && ! noDelta)
            TimeLineInteraction::repeatWheelWithoutMovement (*this, event); // snaps the span

        animationContext.setValue (next, nullptr);
    });
}
