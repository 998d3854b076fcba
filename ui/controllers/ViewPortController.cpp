/*
 * Turns mouse gestures on the overview and choices in the combo box into new values of the
 * animation context in the settings tree, and mirrors that context back to the overview and the
 * box. A gesture that changes the context rereads it, derives the next state with a pure function
 * or the interaction object, and writes it. That write, like a change of time or range, only
 * raises needsRefresh, which refresh() consumes on a timer tick. The measurement state takes a
 * shorter way: it rebuilds the menu and sets the view's update mode directly. View and combo box
 * can vanish first, so both are held by safe pointers.
 */
#include "ui/controllers/ViewPortController.h"

#include "engine/base/FailureReport.h"
#include "engine/base/TimeLineViewMath.h"
#include "ui/history/TimePositionLayer.h"
#include "ui/history/ViewPortLayer.h"
#include "ui/toolkit/ProductConstants.h"

#include <cmath>
#include <cstdlib>

namespace
{
using Range = Audio::TimeRange;

// Counts samples and can be zero or negative for an empty or reversed range, so callers check it
// before dividing by it.
std::int64_t lengthOf (const Range& r) noexcept { return r.end.samples - r.start.samples; }
bool isValid (const Range& r) noexcept { return r.start.isValid() && r.end.isValid(); }

/** Whether every range of the state has its rates, so gestures can act on it. */
bool hasRates (const AnimationContextRel& state) noexcept
{
    return isValid (state.contentRange) && isValid (state.scrollRange) && isValid (TimeLineViewMath::getVisibleRange (state));
}

// Pads but never cuts: 5 becomes "05" and 100 hours stay "100".
juce::String twoDigits (std::int64_t n) { return juce::String (n).paddedLeft ('0', 2); }
} // namespace

ViewPortController::ViewPortController (LayeredTimeLineView& overview, juce::ValueTree settingsToUse, const Audio::RealtimeParameters& p)
    : view (&overview),
      settings (std::move (settingsToUse)),
      animationContext (settings, UIKeys::animationContext, nullptr),
      historyAutoScroll (settings, UIKeys::historyAutoScroll, nullptr, false),
      showRelativeTime (settings, UIKeys::showRelativeTime, nullptr, false),
      fitViewportSignal (settings, UIKeys::fitViewportSignal, nullptr, false),
      parameters (p),
      refreshTimer ([this] { Audio::guardedOnce ("overview refresh", [this] { refresh(); }); })
{
    refreshTimer.startTimer (refreshPeriodMs);
    // At the engine's block rate (0, the fallback rate, until playback is prepared).
    const auto rate = (unsigned) juce::jmax (0, (int) parameters.blocksPerSecond.value.load());
    // The listeners only raise the flag, so however many changes arrive between two ticks, the
    // overview is updated once.
    timeListener.listenTo (parameters.hostTime, std::function<void()> ([this] { needsRefresh = true; }), true, rate);
    rangeListener.listenTo (parameters.measuredTimeRange, std::function<void()> ([this] { needsRefresh = true; }), true, rate);
    stateListener.listenTo (parameters.measurementState, std::function<void()> ([this] { measurementStateChanged(); }), true, 30);
    propertyListener.listenTo (animationContext, [this] { needsRefresh = true; }, ValueTreePropertyListener::whenChanged);
    // The signal's value is not looked at: a change in either direction asks for a fit.
    propertyListener.listenTo (fitViewportSignal, [this] { fitViewport(); }, ValueTreePropertyListener::whenChanged);
    // With true, events of the nested layers arrive here too, so an event's component need not be
    // the view and positions must be converted before use.
    overview.addMouseListener (this, true);
}

ViewPortController::~ViewPortController()
{
    // Done first, so that a menu action still waiting to run finds a null reference instead of a
    // controller that is being torn down.
    masterReference.clear();
    if (view != nullptr)
        view->removeMouseListener (this);
    refreshTimer.stopTimer();
    comboBox = nullptr;
}

//==============================================================================
std::string ViewPortController::formatDuration (double seconds, DurationFormat format)
{
    using Style = DurationFormat::Style;
    using Fraction = DurationFormat::Fraction;

    const auto frames = std::lround ((seconds - std::floor (seconds)) * (double) format.framesPerSecond);
    const double a = std::abs (seconds);
    // The fields are cut, not rounded, so no carry between them is needed: 3725.5 s gives h = 1, m
    // = 62 % 60 = 2, c = 5 and ms = 500.
    const auto h = (std::int64_t) (a / 3600.0);
    const auto m = (std::int64_t) (a / 60.0) % 60;
    const auto c = (std::int64_t) a % 60;
    const auto ms = (std::int64_t) (a * 1000.0) % 1000;

    juce::String text (seconds < 0.0 ? "-" : "");
    switch (format.style)
    {
        case Style::units:
            // A field is written once it or a larger one is non-zero, so 3600 s reads "1h 0m 0s"
            // and not "1h", while 0 s leaves the text empty.
            if (h != 0)
                text << h << "h ";
            if (h != 0 || m != 0)
                text << m << "m ";
            if (h != 0 || m != 0 || c != 0)
                text << c << "s";
            break;
        case Style::clock:
            text << twoDigits (h) << ":" << twoDigits (m) << ":" << twoDigits (c);
            break;
        case Style::shortClock:
            // Follows the same rule as the units style: 65 s reads "01:05", without an hour field.
            if (h != 0)
                text << twoDigits (h) << ":";
            if (h != 0 || m != 0)
                text << twoDigits (m) << ":";
            if (h != 0 || m != 0 || c != 0)
                text << twoDigits (c);
            break;
    }

    const bool clock = format.style != Style::units;
    // At most one fraction is appended; frames get their turn only when neither milliseconds nor
    // tenths are chosen. In the clock styles tenths are cut, so 550 ms gives "5".
    if (format.fraction == Fraction::milliseconds)
        text << ":" << (clock ? juce::String (ms).paddedLeft ('0', 3) : juce::String (ms) + "ms");
    else if (format.fraction == Fraction::tenths)
        text << ":" << (clock ? juce::String (ms / 100) : juce::String (ms) + "ms");
    else if (format.framesPerSecond > 0.0f)
        text << ":" << juce::String (frames).paddedLeft ('0', 2);

    return text.toStdString();
}

juce::String ViewPortController::spanText (double seconds)
{
    return formatDuration (seconds, {});
}

//==============================================================================
std::optional<AnimationContextRel> ViewPortController::withSpan (const AnimationContextRel& state, double seconds, bool relative)
{
    // Works in samples in three steps: grow or shrink the shown range around its centre, choose
    // the scroll range that has to hold it, then push it inside and express it as fractions of
    // that scroll range.
    if (! hasRates (state))
        return std::nullopt;

    const auto shown = TimeLineViewMath::getVisibleRange (state);
    const auto& content = state.contentRange;
    const double rate = shown.start.sampleRate;
    const auto length = (std::int64_t) (seconds * rate);
    // Half the difference goes to each side; d is negative when the span shrinks. From 100..200 to
    // a length of 50, d is -25 and the range becomes 125..175. When the shown length is odd, the
    // extra sample at the end makes an even requested length come out exact: from 7 to 4, d is -2
    // and 7 - 4 + 1 = 4.
    const auto d = (length - lengthOf (shown)) >> 1;
    const auto odd = lengthOf (shown) & 1;
    auto a = shown.start.samples - d;
    auto b = shown.end.samples + d + odd;
    // A negative length would turn the range round; the code below relies on a <= b.
    if (b < a)
        std::swap (a, b);

    // The frame starts as long as the new span, anchored at the content's end or start, and gives
    // way to the content when that is longer. It is therefore never shorter than the span, which
    // is what lets the shifting below succeed.
    Range frame = relative ? Range { { content.end.samples - (b - a), rate }, content.end }
                           : Range { content.start, { content.start.samples + (b - a), rate } };
    if (lengthOf (frame) < lengthOf (content))
        frame = content;
    const auto frameLength = lengthOf (frame);
    // Content and span are both empty; the fractions below would divide by zero.
    if (frameLength <= 0)
        return std::nullopt;

    // Shifts the range instead of cutting it, so its length survives. With content 0..1000, shown
    // 900..1000 and a length of 300, the centred 800..1100 moves to 700..1000, giving the
    // fractions 0.7 and 1.
    if (b > frame.end.samples)
    {
        a -= b - frame.end.samples;
        b = frame.end.samples;
    }
    double r0 = 0.0;
    // The start is pinned to the frame, where r0 is already 0, and the end moves by the same
    // amount. With content and shown range 0..100 and a length of 300, -100..200 becomes 0..300
    // and fills the frame.
    if (a < frame.start.samples)
        b += frame.start.samples - a;
    else
        r0 = (double) (a - frame.start.samples) / (double) frameLength;

    // Starts from a copy, so fields that are not part of the gesture, such as the current time,
    // carry over.
    auto next = state;
    next.scrollRange = frame;
    next.relativeRange = { r0, (double) (b - frame.start.samples) / (double) frameLength };
    return next;
}

std::optional<AnimationContextRel> ViewPortController::centredOn (const AnimationContextRel& state, float x)
{
    const auto& s = state.scrollRange;
    const auto span = lengthOf (s);
    if (! hasRates (state) || span <= 0)
        return std::nullopt;

    // The range is cut at the scroll range's ends, not shifted as in withSpan. With a scroll range
    // of 0..1000, 200 samples shown and x = 0.05, the centre is 50 and the result 0..150, which
    // gives the fractions 0 and 0.15.
    const auto t = s.start.samples + (std::int64_t) ((float) span * x);
    const auto half = lengthOf (TimeLineViewMath::getVisibleRange (state)) >> 1;
    const auto start = juce::jmax (s.start.samples, t - half);
    const auto end = juce::jmin (t + half, s.end.samples);
    const auto lo = juce::jmin (start, end);
    const auto hi = juce::jmax (start, end);

    auto next = state;
    next.relativeRange = { (double) (lo - s.start.samples) / (double) span, (double) (hi - s.start.samples) / (double) span };
    return next;
}

std::optional<AnimationContextRel> ViewPortController::fitted (const AnimationContextRel& state)
{
    if (! isValid (state.contentRange))
        return std::nullopt;
    auto next = state;
    // A scroll range shorter than the content is kept, so fitting while zoomed in shows that part
    // and not the whole content.
    if (lengthOf (next.scrollRange) > lengthOf (next.contentRange))
        next.scrollRange = next.contentRange;
    next.relativeRange = { 0.0, 1.0 };
    return next;
}

void ViewPortController::write (const std::optional<AnimationContextRel>& state)
{
    // An empty result leaves the tree untouched. No undo manager is passed, so view changes do not
    // enter an undo history.
    if (state.has_value())
        animationContext.setValue (*state, nullptr);
}

void ViewPortController::fitViewport()
{
    animationContext.forceUpdateOfCachedValue();
    write (fitted (animationContext.get()));
}

void ViewPortController::showAll()
{
    // Unlike fitViewport(), this replaces the scroll range even when it is shorter than the
    // content, so everything comes into view.
    animationContext.forceUpdateOfCachedValue();
    auto state = animationContext.get();
    if (! isValid (state.contentRange))
        return;
    state.scrollRange = state.contentRange;
    state.relativeRange = { 0.0, 1.0 };
    animationContext.setValue (state, nullptr);
}

void ViewPortController::showSpan (double seconds)
{
    animationContext.forceUpdateOfCachedValue();
    // Both values are reread so that the span is worked out from the tree's current state and
    // anchored at the right end of the content.
    showRelativeTime.forceUpdateOfCachedValue();
    write (withSpan (animationContext.get(), seconds, showRelativeTime.get()));
}

//==============================================================================
void ViewPortController::setComboBox (juce::ComboBox* box)
{
    // Passing null detaches the old box; refresh() and the menu code then skip it.
    comboBox = box;
    if (box != nullptr)
    {
        box->setEditableText (false);
        updateComboMenuItems();
    }
}

void ViewPortController::updateComboMenuItems()
{
    if (comboBox == nullptr)
        return;

    comboBox->clear (juce::sendNotificationAsync);
    needsRefresh = true; // the cleared box gets its text back on the next tick
    auto* menu = comboBox->getRootMenu();
    // Menu actions run after the menu has closed; the controller may be gone by then.
    juce::WeakReference<ViewPortController> self (this);
    // Ids start at 1 because a combo box uses 0 for no selection.
    int id = 0;
    for (const auto seconds : TimeLineViewMath::standardWindowSpansInSeconds)
    {
        juce::PopupMenu::Item item (spanText (seconds));
        item.itemID = ++id;
        item.action = [self, seconds]
        {
            if (auto* controller = self.get())
                Audio::guarded ("overview span", [&] { controller->showSpan (seconds); });
        };
        menu->addItem (std::move (item));
    }

    juce::PopupMenu::Item full (fullText);
    full.itemID = ++id;
    // Evaluated only when the menu is built, which is why a change of the measurement state has to
    // rebuild it.
    full.isEnabled = parameters.measurementState.value.load() != Audio::RealtimeParameters::measuring;
    full.action = [self]
    {
        if (auto* controller = self.get())
            Audio::guarded ("overview full span", [&] { controller->showAll(); });
    };
    menu->addItem (std::move (full));
}

void ViewPortController::measurementStateChanged()
{
    updateComboMenuItems();
    if (view != nullptr)
        view->setFrequentUpdate (parameters.measurementState.value.load() == Audio::RealtimeParameters::measuring);
}

void ViewPortController::refresh()
{
    // The exchange lowers the flag before anything else. A state without rates is thus not retried
    // on each tick but waits for the next change.
    if (! std::exchange (needsRefresh, false) || view == nullptr)
        return;

    animationContext.forceUpdateOfCachedValue();
    const auto state = animationContext.get();
    const auto& s = state.scrollRange;
    if (! isValid (s))
        return;

    const auto shown = TimeLineViewMath::getVisibleRange (state);
    // The play head takes its time from the state; the host time listener only triggers the
    // refresh.
    if (auto* playHead = view->findLayer (HistoryLayerKeys::playHeadPosition))
        playHead->setValue (TimePositionLayer::ViewableIDs::verticalTimePosition, juce::VariantConverter<Audio::Time>::toVar (state.currentTime));
    if (auto* strip = view->findLayer (HistoryLayerKeys::subRegion))
    {
        strip->setValue (ViewPortLayer::ViewableIDs::subRegionTimeRange, juce::VariantConverter<Range>::toVar (shown));
        strip->setValue (ViewPortLayer::ViewableIDs::minViewportExtendInPixel, minimumStripWidth);
    }
    // The overview spans the whole scroll range, while the strip above marks the part that is
    // shown.
    view->setValue (LayeredTimeLineView::ViewableIDs::timeRange, juce::VariantConverter<Range>::toVar (s));

    if (comboBox != nullptr && shown.end.isValid())
    {
        // The text comes from the range really shown, so it follows gestures as well as menu
        // choices. Writing it only when it differs avoids a change notification on each refresh.
        const auto text = spanText ((double) lengthOf (shown) / shown.end.sampleRate);
        if (text != comboBox->getText())
            comboBox->setText (text, juce::sendNotificationAsync);
    }
}

//==============================================================================
AnimationContextRel ViewPortController::applied (const AnimationContextRel& state, bool invertX, bool snap) const
{
    // The view must exist here; the mouse handlers check that before they call. Pixels are
    // converted at the overview's own scale, scroll range over width, so 48000 samples on 480
    // pixels make 100 samples per pixel.
    TimeLineInteraction::Options options;
    options.samplesPerPixel = TimeLineInteraction::samplesPerPixelOf (lengthOf (state.scrollRange), view->getWidth());
    options.invertX = invertX;
    options.invertY = true;
    options.snap = snap;
    options.anchorAtContentEnd = showRelativeTime.get();
    return interaction.applyTo (state, options);
}

void ViewPortController::mouseMove (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    // Moves with the right button down are left out, in line with mouseDrag(), which ignores such
    // drags.
    if (! event.mods.isRightButtonDown())
        interaction.track (event, *view);
}

void ViewPortController::mouseDown (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    if (view->isViewOrLayer (event.eventComponent))
        interaction.track (event, *view);
}

void ViewPortController::mouseDrag (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    if (event.mods.isRightButtonDown())
        return;

    Audio::guarded ("overview drag", [&]
    {
        interaction.track (event, *view);
        // Until the drag has travelled far enough to be a pan or a zoom, the state stays as it is,
        // and a release still counts as a click.
        if (! interaction.decideDrag (event))
        {
            event.eventComponent->setMouseCursor (juce::MouseCursor::NormalCursor);
            return;
        }

        animationContext.forceUpdateOfCachedValue();
        const auto next = applied (animationContext.get(), false, false);
        const bool pan = interaction.action == TimeLineInteraction::Action::pan;
        // Following is switched off before the new range is written, so whoever reacts to that
        // write already sees it off.
        if (pan)
            historyAutoScroll.setValue (false, nullptr);
        animationContext.setValue (next, nullptr);
        event.eventComponent->setMouseCursor (pan ? Cursors::move : juce::MouseCursor::LeftRightResizeCursor);
    });
}

void ViewPortController::mouseUp (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    Audio::guarded ("overview release", [&]
    {
        animationContext.forceUpdateOfCachedValue();
        if (interaction.source == TimeLineInteraction::Source::drag)
        {
            // A zoom's length lands on the grid; a moved strip stays where the drag left it.
            if (interaction.action == TimeLineInteraction::Action::zoom)
                animationContext.setValue (applied (animationContext.get(), true, true), nullptr);
        }
        else if (! event.mods.isCtrlDown() && view->getWidth() > 0)
        {
            // The event may come from a layer, so its position is first converted to the view's
            // coordinates; the width check above protects the division.
            const float x = event.getEventRelativeTo (view.getComponent()).position.x / (float) view->getWidth();
            write (centredOn (animationContext.get(), x));
        }
    });

    // Ends the gesture for clicks and drags alike, so the next press starts without a leftover
    // action.
    interaction.clear();
    event.eventComponent->setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ViewPortController::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (view == nullptr)
        return;
    Audio::guarded ("overview double click", [&]
    {
        // JUCE delivers a double click after the releases, so without ctrl mouseUp() has already
        // centred the strip; with ctrl it left the strip alone. Alt is tested first and wins when
        // both keys are held.
        if (event.mods.isAltDown())
            historyAutoScroll.setValue (true, nullptr);
        else if (event.mods.isCtrlDown())
            fitViewport();
    });
    interaction.source = TimeLineInteraction::Source::none;
}

void ViewPortController::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (view == nullptr)
        return;
    Audio::guarded ("overview wheel", [&]
    {
        interaction.track (event, *view);
        // An event without movement is the repeat requested below, and it alone is applied with
        // snapping. A stepped wheel therefore moves first and snaps afterwards, while a smooth
        // device never asks for the repeat.
        const bool noDelta = wheel.deltaX == 0.0f && wheel.deltaY == 0.0f;
        animationContext.forceUpdateOfCachedValue();
        const auto before = animationContext.get();
        const auto next = applied (before, false, noDelta);

        // Only a pan that really moves the shown range stops following; turning the wheel against
        // the end of the range leaves it on.
        if (interaction.action == TimeLineInteraction::Action::pan
            && TimeLineViewMath::getVisibleRange (next) != TimeLineViewMath::getVisibleRange (before))
            historyAutoScroll.setValue (false, nullptr);

        if (! wheel.isSmooth && ! noDelta)
            TimeLineInteraction::repeatWheelWithoutMovement (*this, event); // snaps the span

        animationContext.setValue (next, nullptr);
    });
}
