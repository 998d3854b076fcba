/*
 * Drives ViewPortController through mouse events, a combo box and the properties of a settings
 * tree, and checks the viewport state it writes back. That state lives in the animationContext
 * property: a test stores one, lets the controller act and reads it again with state(). Results of
 * direct calls such as mouseUp are checked at once, while reactions to changed properties or
 * parameters are awaited by pumping messages. Some tests call withSpan, centredOn and
 * formatDuration, which need no controller. The fixture's overview has 600 px for 600 s, so one
 * pixel of a click or drag is one second.
 */
#include "HistoryGestureSupport.h"

#include "ui/controllers/ViewPortController.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Format = ViewPortController::DurationFormat;
using Style = Format::Style;
using Fraction = Format::Fraction;

namespace
{
/** The overview (600 px) under its controller, over ten minutes showing 150-300 s. */
struct Overview : HistoryViewFixture
{
    // The starting viewport is stored before the controller is built, so the controller finds a
    // filled state. The body runs after the members below are initialised, so settings and
    // parameters are ready to be handed over.
    Overview()
    {
        settings.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar (initial), nullptr);
        controller = std::make_unique<ViewPortController> (view, settings, parameters);
    }

    // The controller was given the base class's view and the two members above it, so it goes
    // first, while these still exist.
    ~Overview() { controller.reset(); }

    // Decodes the property anew on each call, so a test sees what the settings hold now.
    AnimationContextRel state() const
    {
        return juce::VariantConverter<AnimationContextRel>::fromVar (settings.getProperty (UIKeys::animationContext));
    }

    // An unset property counts as not following.
    bool following() const { return (bool) settings.getProperty (UIKeys::historyAutoScroll, false); }

    // p is the current position and down is where the button was pressed; the difference between
    // the two makes a drag.
    juce::MouseEvent on (juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                         int clicks = 1)
    {
        return mouseEventOn (layer (HistoryLayerKeys::subRegion), p, down, mods, clicks);
    }

    // The strip's edges are fractions of the overview: 0.25 x 600 = 150 s and 0.5 x 600 = 300 s.
    const AnimationContextRel initial = viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5);
    juce::ValueTree settings { "UI" };
    Audio::RealtimeParameters parameters;
    std::unique_ptr<ViewPortController> controller;
};

// Keeps the menu's order, so one comparison covers texts, enabled flags and sequence.
std::vector<std::pair<juce::String, bool>> itemsOf (juce::ComboBox& box)
{
    std::vector<std::pair<juce::String, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        items.emplace_back (it.getItem().text, it.getItem().isEnabled);
    return items;
}
} // namespace

TEST (ViewPortController, DurationTexts)
{
    struct Case
    {
        double seconds;
        Format format;
        const char* text;
    };
    // The first case splits 3725.5 s into 1 h, 2 min and 5.5 s, with the sign in front of the
    // whole text. In the third, 25 counts per second turn the remaining 0.5 s into 12.5, shown as
    // 13. Unit texts start at the largest unit that is not zero and keep the zeros below it, so 60
    // s reads 1m 0s, while 0 s gives an empty text. Clock hours run past 24: 90000 s is 25 h.
    const Case cases[] {
        { -(3600 + 125.5), { Style::clock, Fraction::tenths, -1.0f }, "-01:02:05:5" },
        { 0.0, { Style::units, Fraction::none, -1.0f }, "" },
        { 2.5, { Style::shortClock, Fraction::none, 25.0f }, "02:13" },
        { 3725.25, { Style::clock, Fraction::milliseconds, -1.0f }, "01:02:05:250" },
        { 65.0, { Style::units, Fraction::milliseconds, -1.0f }, "1m 5s:0ms" },
        { 30.0, {}, "30s" },
        { 60.0, {}, "1m 0s" },
        { 3600.0, {}, "1h 0m 0s" },
        { 90000.0, { Style::clock, Fraction::none, -1.0f }, "25:00:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ViewPortController::formatDuration (c.seconds, c.format), c.text) << c.seconds;
}

TEST (ViewPortController, TheComboBoxOffersThePresetsAndFullExceptWhileMeasuring)
{
    Overview o;
    // Declared after o, so the box is destroyed before the controller.
    juce::ComboBox box;
    o.controller->setComboBox (&box);
    const std::vector<std::pair<juce::String, bool>> idle {
        { "1s", true }, { "5s", true }, { "10s", true }, { "20s", true }, { "30s", true }, { "1m 0s", true }, { "5m 0s", true }, { "1h 0m 0s", true }, { "Full", true }
    };
    EXPECT_EQ (itemsOf (box), idle);

    // "Full" is the last item, so back() is the one to watch. The view's flag is checked without a
    // further wait, so it has to switch no later than the item does.
    o.parameters.measurementState.value = Audio::RealtimeParameters::measuring;
    ASSERT_TRUE (pumpUntil ([&] { return ! itemsOf (box).back().second; }));
    EXPECT_TRUE (o.view.isFrequentUpdate());
    o.parameters.measurementState.value = Audio::RealtimeParameters::paused;
    ASSERT_TRUE (pumpUntil ([&] { return itemsOf (box).back().second; }));
    EXPECT_FALSE (o.view.isFrequentUpdate());

    // The box shows the length of the main view's range.
    EXPECT_TRUE (pumpUntil ([&] { return box.getText() == "2m 30s"; }));
    // 0.5 to 0.55 of 600 s is 300 s to 330 s, so the text has to become 30 s without anyone
    // touching the box.
    o.settings.setProperty (UIKeys::animationContext,
                            juce::VariantConverter<AnimationContextRel>::toVar (viewPortOf (span (0, 600), span (0, 600), 0.5, 0.55)), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return box.getText() == "30s"; }));

    // A deleted box is skipped.
    o.controller->setComboBox (nullptr);
}

TEST (ViewPortController, PresetSpansAndFull)
{
    // Ten minutes of content: the overview stays on it, 30 s centred on the old centre (225 s).
    auto next = ViewPortController::withSpan (viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5), 30.0, false);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->scrollRange, span (0, 600));
    EXPECT_EQ (shownRange (*next), span (210, 240));

    // Ten seconds of content: the overview becomes 30 s long, from the start or to the end.
    const auto shortContent = viewPortOf (span (100, 110), span (100, 110), 0.0, 1.0);
    // The flag decides which end of the content stays fixed. With false the start stays and the
    // end moves to 100 + 30 = 130 s; with true the end stays and the start moves to 110 - 30 = 80
    // s. The strip then fills the whole overview.
    next = ViewPortController::withSpan (shortContent, 30.0, false);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->scrollRange, span (100, 130));
    EXPECT_EQ (shownRange (*next), span (100, 130));
    next = ViewPortController::withSpan (shortContent, 30.0, true);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->scrollRange, span (80, 110));
    EXPECT_EQ (shownRange (*next), span (80, 110));

    // Nothing measured: nothing to show.
    EXPECT_FALSE (ViewPortController::withSpan (AnimationContextRel(), 30.0, false).has_value());

    Overview o;
    juce::ComboBox box;
    o.controller->setComboBox (&box);
    // Calls the item's action directly, so no popup has to open. The new state is expected as soon
    // as the action returns.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().text == "Full")
            it.getItem().action();
    EXPECT_EQ (shownRange (o.state()), span (0, 600));
}

TEST (ViewPortController, ClicksCentreAndDoubleClicksFitOrFollow)
{
    {
        // At the far left: starts at the overview's start, about half as long.
        const auto next = ViewPortController::centredOn (viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5), 0.0f);
        // A strip of 150 s centred on 0 s would run from -75 s to 75 s. The part before the
        // overview is cut off rather than pushed back in, which leaves 75 s.
        ASSERT_TRUE (next.has_value());
        EXPECT_EQ (shownRange (*next), span (0, 75));
    }

    Overview o;
    o.controller->mouseDown (o.on ({ 300, 20 }, { 300, 20 }, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    o.controller->mouseUp (o.on ({ 300, 20 }, { 300, 20 }, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (o.state(), o.initial); // ctrl-click: nothing

    // x 300 stands for 300 s and the strip keeps its 150 s: 300 - 75 = 225 and 300 + 75 = 375.
    o.controller->mouseDown (o.on ({ 300, 20 }, { 300, 20 }));
    o.controller->mouseUp (o.on ({ 300, 20 }, { 300, 20 }));
    EXPECT_EQ (shownRange (o.state()), span (225, 375));

    // The modifier picks the action of a double-click: alt turns following on, ctrl shows the
    // whole overview.
    o.controller->mouseDoubleClick (o.on ({ 300, 20 }, { 300, 20 }, juce::ModifierKeys::altModifier, 2));
    EXPECT_TRUE (o.following());
    o.controller->mouseDoubleClick (o.on ({ 300, 20 }, { 300, 20 }, juce::ModifierKeys::ctrlModifier, 2));
    EXPECT_EQ (shownRange (o.state()), span (0, 600));
}

TEST (ViewPortController, TheFitSignalFitsWhicheverWayItToggles)
{
    Overview o;
    // A ValueTree reports a property only when its value changes, so the signal works by toggling.
    // Unset to true and true to false are both changes.
    for (const bool value : { true, false })
    {
        // Puts the strip back to 150-300 s, or the second round would pass on the result of the
        // first.
        o.settings.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar (o.initial), nullptr);
        o.settings.setProperty (UIKeys::fitViewportSignal, value, nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return shownRange (o.state()) == span (0, 600); })) << value;
    }
}

TEST (ViewPortController, DragsMoveOrResizeTheStrip)
{
    {
        // Under 6 px nothing; at 6 px a pan that turns following off even at the overview's end.
        Overview o;
        // The strip covers 450-600 s and cannot go further right, so its range stays the same
        // although the pan has begun.
        o.settings.setProperty (UIKeys::animationContext,
                                juce::VariantConverter<AnimationContextRel>::toVar (viewPortOf (span (0, 600), span (0, 600), 0.75, 1.0)), nullptr);
        o.settings.setProperty (UIKeys::historyAutoScroll, true, nullptr);
        o.controller->mouseDown (o.on ({ 500, 20 }, { 500, 20 }));
        o.controller->mouseDrag (o.on ({ 505, 20 }, { 500, 20 }));
        EXPECT_EQ (o.controller->getInteraction().source, TimeLineInteraction::Source::none);
        EXPECT_TRUE (o.following());
        o.controller->mouseDrag (o.on ({ 506, 20 }, { 500, 20 }));
        EXPECT_EQ (o.controller->getInteraction().action, TimeLineInteraction::Action::pan);
        EXPECT_FALSE (o.following());
        EXPECT_EQ (shownRange (o.state()), span (450, 600));
    }
    {
        // The strip follows a pan to the right and stays there on release.
        Overview o;
        o.controller->mouseDown (o.on ({ 300, 20 }, { 300, 20 }));
        o.controller->mouseDrag (o.on ({ 310, 20 }, { 300, 20 }));
        // The whole way from the press counts, including the first pixels under the threshold: 20
        // px move 150-300 s to 170-320 s.
        o.controller->mouseDrag (o.on ({ 320, 20 }, { 300, 20 }));
        EXPECT_EQ (shownRange (o.state()), span (170, 320));
        // The release of a drag must not act as a click, which would centre the strip on 320 s and
        // show 245-395 s.
        o.controller->mouseUp (o.on ({ 320, 20 }, { 300, 20 }));
        EXPECT_EQ (shownRange (o.state()), span (170, 320));
    }
    {
        // A zoom lands on whole grid steps on release.
        Overview o;
        // x stays at 300 and y moves down by 20 px, so this is a vertical drag, which shortens the
        // strip.
        o.controller->mouseDown (o.on ({ 300, 10 }, { 300, 10 }));
        o.controller->mouseDrag (o.on ({ 300, 17 }, { 300, 10 }));
        o.controller->mouseDrag (o.on ({ 300, 30 }, { 300, 10 }));
        o.controller->mouseUp (o.on ({ 300, 30 }, { 300, 10 }));
        // The test does not fix the final length. The grid step is worked out from that same
        // length, and the remainder has to be exactly zero.
        const double length = secondsOf (shownRange (o.state()));
        EXPECT_LT (length, 150.0);
        EXPECT_EQ (std::fmod (length, TimeLineViewMath::getGridStepInSeconds (length)), 0.0) << length;
    }
}

TEST (ViewPortController, TheOverviewFollowsTheStateButNotAnEmptyOne)
{
    // Set up by hand because Overview stores a filled state before its controller exists. The
    // controller is declared last and so is destroyed before the objects it was given.
    HistoryViewFixture fixture;
    juce::ValueTree settings { "UI" };
    Audio::RealtimeParameters parameters;
    ViewPortController controller (fixture.view, settings, parameters);
    settings.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar (AnimationContextRel()), nullptr);
    // There is no condition to wait for when nothing should happen, so messages run for a fixed
    // time before the check.
    pumpMessages (150);
    EXPECT_FALSE (fixture.view.hasValue (LayeredTimeLineView::ViewableIDs::timeRange));

    settings.setProperty (UIKeys::animationContext,
                          juce::VariantConverter<AnimationContextRel>::toVar (viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5)), nullptr);
    auto& strip = fixture.layer (HistoryLayerKeys::subRegion);
    ASSERT_TRUE (pumpUntil ([&] { return strip.hasValue (ViewPortLayer::ViewableIDs::subRegionTimeRange); }));
    EXPECT_EQ (juce::VariantConverter<Audio::TimeRange>::fromVar (strip.getValue (ViewPortLayer::ViewableIDs::subRegionTimeRange)), span (150, 300));
    EXPECT_EQ ((int) strip.getValue (ViewPortLayer::ViewableIDs::minViewportExtendInPixel), 18);
    EXPECT_EQ (juce::VariantConverter<Audio::TimeRange>::fromVar (fixture.view.getValue (LayeredTimeLineView::ViewableIDs::timeRange)), span (0, 600));
    // The play head goes to the overview's end at 600 s, not to the strip's end at 300 s.
    EXPECT_EQ (juce::VariantConverter<Audio::Time>::fromVar (
                   fixture.layer (HistoryLayerKeys::playHeadPosition).getValue (TimePositionLayer::ViewableIDs::verticalTimePosition)),
               at (600));
}
