/*
 * Feeds hand-made mouse and wheel events into a history view's controller and checks which part of
 * the time line is shown afterwards. The controller writes the resulting view port into the UI
 * settings tree, and the tests read it back from there, so the direct effect of a gesture can be
 * checked right after the event. Changes of the settings reach the view and its layers
 * asynchronously, which is why those checks pump messages until the expected value arrives.
 * Snapping after a wheel event also comes later, from a timer. The engine state tree is the second
 * input, through its time line kind.
 */
#include "HistoryGestureSupport.h"

#include "engine/base/EngineKeys.h"
#include "engine/base/TimeLineKeys.h"
#include "support/GuiTestSupport.h"
#include "support/Polls.h"
#include "ui/controllers/HistoryViewController.h"
#include "ui/history/LegendComponent.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Source = TimeLineInteraction::Source;
using Action = TimeLineInteraction::Action;

namespace
{
/** A main history view under its controller, showing 150-300 s of ten minutes (0.25 s a pixel). */
struct MainHistory : HistoryViewFixture
{
    MainHistory()
    {
        // Written before the controller is built, so that it starts from a known view port: 0.25
        // to 0.5 of 600 s is 150 to 300 s.
        settings.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar (initial), nullptr);
        controller = std::make_unique<HistoryViewController> (view, settings, engineState, parameters);
    }

    // The controller goes first, while the view, the trees and the parameters it was built on
    // still exist.
    ~MainHistory() { controller.reset(); }

    AnimationContextRel state() const
    {
        // Reads the view port back from the settings, where the controller puts it, so a gesture
        // that never reaches the settings fails the test.
        return juce::VariantConverter<AnimationContextRel>::fromVar (settings.getProperty (UIKeys::animationContext));
    }

    // A setting that was never written counts as not following.
    bool following() const { return (bool) settings.getProperty (UIKeys::historyAutoScroll, false); }

    /** Press at `from`, drag through each of `path`. */
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> path, juce::Component* on = nullptr)
    {
        // Without an explicit component the events land on the sub-region layer, with positions in
        // that layer's coordinates.
        auto& target = on != nullptr ? *on : layer (HistoryLayerKeys::subRegion);
        controller->mouseDown (mouseEventOn (target, from, from));
        for (const auto& p : path)
            controller->mouseDrag (mouseEventOn (target, p, from));
        // Kept for release(), which needs both the press and the last position. An empty path has
        // no last element to read, so the press position stands in for it.
        last = { from, path.size() > 0 ? *(path.end() - 1) : from };
    }

    void release()
    {
        // Ends the gesture where the last drag() left the pointer, so call drag() first.
        controller->mouseUp (mouseEventOn (layer (HistoryLayerKeys::subRegion), last.second, last.first));
    }

    // Initialised before the constructor's body runs, which already stores it in the settings.
    const AnimationContextRel initial = viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5);
    juce::ValueTree settings { "UI" };
    juce::ValueTree engineState { "Engine" };
    Audio::RealtimeParameters parameters;
    std::unique_ptr<HistoryViewController> controller;
    // The press position first, then the last pointer position.
    std::pair<juce::Point<float>, juce::Point<float>> last;
};
} // namespace

TEST (HistoryViewController, DragsDecideAtSixPixelsByTheirAngle)
{
    struct Case
    {
        const char* name;
        juce::Point<float> to; // from (300, 100)
        Source source;
        Action action;
    };
    // The distance counts along the line, not on one axis: 3 px right and 4 px down are 5 px,
    // still undecided. The last case moves 5 px across and 8.66 px down, which is 10 px at 30
    // degrees from the vertical. At exactly 45 degrees the direction breaks the tie: downwards
    // pans, upwards zooms.
    const Case cases[] {
        { "5 px right decides nothing", { 305, 100 }, Source::none, Action::none },
        { "5 px diagonally decides nothing", { 303, 104 }, Source::none, Action::none },
        { "6 px right pans", { 306, 100 }, Source::drag, Action::pan },
        { "45 degrees downwards pans", { 310, 110 }, Source::drag, Action::pan },
        { "45 degrees upwards zooms", { 310, 90 }, Source::drag, Action::zoom },
        { "30 degrees from the vertical zooms", { 305, 108.66f }, Source::drag, Action::zoom },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh controller for each case, since a decided gesture would otherwise carry over
        // into the next one.
        MainHistory h;
        h.drag ({ 300, 100 }, { c.to });
        EXPECT_EQ (h.controller->getInteraction().source, c.source);
        EXPECT_EQ (h.controller->getInteraction().action, c.action);
        if (c.source == Source::none)
        {
            // Movement below the threshold must not leak into the view port, or a slightly shaky
            // click would shift the view.
            EXPECT_EQ (h.state(), h.initial);
        }
    }
}

TEST (HistoryViewController, APanStopsFollowingAndAZoomSnapsOnRelease)
{
    {
        MainHistory h;
        h.settings.setProperty (UIKeys::historyAutoScroll, true, nullptr);
        // Decided at 306, then 4 px further: the content moves with the pointer (earlier times).
        h.drag ({ 300, 100 }, { { 306, 100 }, { 310, 100 } });
        EXPECT_FALSE (h.following());
        // The pan counts from the press at 300, not from the point of decision at 306, so the
        // first 6 px are not lost: 10 px make 2.5 s, and 150 becomes 147.5.
        EXPECT_EQ (shownRange (h.state()), span (150 - 2.5, 300 - 2.5)); // 10 px of 0.25 s
        h.release();
        EXPECT_EQ (h.controller->getInteraction().source, Source::none);
    }
    {
        MainHistory h;
        h.settings.setProperty (UIKeys::historyAutoScroll, true, nullptr);
        // Upwards lengthens the range around the pointer; following stays on.
        h.drag ({ 150, 100 }, { { 150, 90 }, { 150, 83 } });
        EXPECT_TRUE (h.following());
        const double before = secondsOf (shownRange (h.state()));
        EXPECT_GT (before, 150.0);
        // While the drag lasts the length is free. Being off the grid here shows that the release
        // below has something to snap.
        EXPECT_NE (std::fmod (before, TimeLineViewMath::getGridStepInSeconds (before)), 0.0);
        h.release();
        const double after = secondsOf (shownRange (h.state()));
        // The grid step depends on the length, so it is worked out again from the snapped length
        // instead of being reused from before.
        EXPECT_EQ (std::fmod (after, TimeLineViewMath::getGridStepInSeconds (after)), 0.0) << after;
    }
}

TEST (HistoryViewController, DoubleClickZoomsByAFifthAroundThePointer)
{
    // Shown 150-300 s of 600 s over 600 px: 18 px of the overview's scale are 18 s.
    const auto state = viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5);

    // A fifth of 150 s is 30 s, which leaves 120 s. With the anchor at 0 the whole change happens
    // at the right edge: 300 becomes 270.
    const auto in = HistoryViewController::zoomedByDoubleClick (state, 0.0f, 600, false);
    // Stops the test here, as reading an empty optional below would be undefined behaviour.
    ASSERT_TRUE (in.has_value());
    EXPECT_EQ (shownRange (*in), span (150, 270)); // the left edge stays

    // Zooming out adds the fifth: 180 s around the middle at 225 s, so 90 s to either side.
    const auto out = HistoryViewController::zoomedByDoubleClick (state, 0.5f, 600, true);
    ASSERT_TRUE (out.has_value());
    EXPECT_EQ (shownRange (*out), span (135, 315));

    // 20 s would become 16 s, shorter than 18 px' worth: refused.
    EXPECT_FALSE (HistoryViewController::zoomedByDoubleClick (viewPortOf (span (0, 600), span (0, 600), 0.5, 0.5 + 20.0 / 600), 0.5f, 600, false));
    // A state without a scroll range has nothing to zoom.
    EXPECT_FALSE (HistoryViewController::zoomedByDoubleClick (AnimationContextRel(), 0.5f, 600, false));

    MainHistory h;
    auto& strip = h.layer (HistoryLayerKeys::subRegion);
    // The same zoom through the mouse event: x = 0 gives the anchor 0, and the result has to
    // arrive in the settings.
    h.controller->mouseDoubleClick (mouseEventOn (strip, { 0, 50 }, { 0, 50 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (shownRange (h.state()), span (150, 270));
}

TEST (HistoryViewController, ANotchedWheelZoomsAtOnceAndSnapsLater)
{
    // Both kinds of wheel zoom at once; they differ in whether a snap to the grid follows.
    for (const bool smooth : { false, true })
    {
        SCOPED_TRACE (smooth ? "smooth" : "notched");
        MainHistory h;
        h.settings.setProperty (UIKeys::historyAutoScroll, true, nullptr);
        auto& strip = h.layer (HistoryLayerKeys::subRegion);
        h.controller->mouseWheelMove (mouseEventOn (strip, { 300, 100 }, { 300, 100 }), wheelOf (0.0f, 0.13f, smooth));
        const double zoomed = secondsOf (shownRange (h.state()));
        // A positive vertical delta shortens the range, a negative one lengthens it.
        EXPECT_LT (zoomed, 150.0);
        EXPECT_TRUE (h.following()); // a zoom keeps following

        // The repeat without movement comes after wheelRepeatDelayMs.
        const auto later = [&] { return secondsOf (shownRange (h.state())); };
        // True when the length is a whole multiple of the grid step that belongs to this very
        // length.
        const auto onGrid = [] (double seconds) { return std::fmod (seconds, TimeLineViewMath::getGridStepInSeconds (seconds)) == 0.0; };
        if (smooth)
        {
            // Waiting for twice the repeat delay gives an unwanted snap time to show up; the
            // length has to stay as it was throughout.
            EXPECT_TRUE (pumpWhile ([&] { return later() == zoomed; }, 2 * TimeLineInteraction::wheelRepeatDelayMs)) << later();
        }
        else
        {
            // The immediate zoom has to be off the grid, or the wait below would succeed without
            // any snap.
            EXPECT_FALSE (onGrid (zoomed)) << zoomed;
            EXPECT_TRUE (pumpUntil ([&] { return onGrid (later()); })) << later();
        }
    }

    MainHistory h;
    h.settings.setProperty (UIKeys::historyAutoScroll, true, nullptr);
    // Sent to the view itself instead of a layer, with only a horizontal delta.
    h.controller->mouseWheelMove (mouseEventOn (h.view, { 300, 100 }, { 300, 100 }), wheelOf (0.1f, 0.0f, true));
    EXPECT_FALSE (h.following()); // a horizontal wheel pans
}

TEST (HistoryViewController, AWindowClosedRightAfterAWheelEventIsLeftAlone)
{
    // MainHistory is not used here, because the settings have to outlive the view and the
    // controller to be compared after both are gone.
    ensureJuceStarted();
    juce::ValueTree settings { "UI" };
    juce::ValueTree engineState { "Engine" };
    Audio::RealtimeParameters parameters;
    settings.setProperty (UIKeys::animationContext,
                          juce::VariantConverter<AnimationContextRel>::toVar (viewPortOf (span (0, 600), span (0, 600), 0.25, 0.5)), nullptr);

    for (int i = 0; i < 2; ++i)
    {
        // Once with the controller, once with only the view and its layers gone.
        auto fixture = std::make_unique<HistoryViewFixture>();
        // Built by hand so that each round can choose what is destroyed first.
        auto controller = std::make_unique<HistoryViewController> (fixture->view, settings, engineState, parameters);
        auto& strip = fixture->layer (HistoryLayerKeys::subRegion);
        controller->mouseWheelMove (mouseEventOn (strip, { 300, 100 }, { 300, 100 }), wheelOf (0.0f, 0.13f, false));
        // Due after the repeat the wheel event asked for, which finds nothing to act on.
        bool repeatDue = false;
        // Asked for after the wheel event and with the same delay, so once the flag is set the
        // controller's own repeat has had its turn.
        juce::Timer::callAfterDelay (TimeLineInteraction::wheelRepeatDelayMs, [&repeatDue] { repeatDue = true; });
        drainMessages();
        // Taken after the pending messages are delivered, so that a later difference can only come
        // from the repeat.
        const auto written = settings.getProperty (UIKeys::animationContext);
        if (i == 0)
            controller.reset();
        // In the first round the controller is already gone. In the second it outlives the view,
        // and its repeat comes due without a view to work on.
        fixture.reset();
        ASSERT_TRUE (pumpUntil ([&] { return repeatDue; }));
        EXPECT_EQ (settings.getProperty (UIKeys::animationContext), written);
        // Does nothing in the first round; in the second it ends the controller that outlived its
        // view.
        controller.reset();
    }
}

TEST (HistoryViewController, TheMenuTogglesLegendAndFollowingAndTheFileWindowSwitchesItOff)
{
    MainHistory h;
    auto menu = h.controller->createMenu();
    std::vector<juce::String> texts;
    std::function<void()> followAction;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.push_back (it.getItem().text);
        // Item 2 is the follow entry. Its action is copied out, so it can be called after the
        // iteration.
        if (it.getItem().itemID == 2)
            followAction = it.getItem().action;
    }
    EXPECT_EQ (texts, (std::vector<juce::String> { "Show Legend", "Enable follow cursor" }));
    // Calling an empty std::function would throw, so a missing item ends the test here.
    ASSERT_TRUE (followAction);
    followAction();
    EXPECT_TRUE (h.following());

    h.settings.setProperty (UIKeys::showHistoryLegend, true, nullptr);
    // The texts are chosen when the menu is created, so the changed settings only show in a new
    // menu.
    menu = h.controller->createMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Hide Legend");
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Disable follow cursor");

    // The right button opens the menu asynchronously, unless switched off. The menu is a window
    // at the pointer, over whatever another test shows there.
    ScopedDisplayLock display;
    for (const bool enabled : { true, false })
    {
        h.controller->setMenuEnabled (enabled);
        auto& strip = h.layer (HistoryLayerKeys::subRegion);
        h.controller->mouseUp (mouseEventOn (strip, { 100, 100 }, { 100, 100 }, juce::ModifierKeys::rightButtonModifier));
        // The call returns whether a menu was open, so it both checks for the menu and closes it
        // before the next round.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), enabled);
        // Lets the dismissed menu finish closing before the next right click.
        pumpMessages (50);
    }
}

TEST (HistoryViewController, TheLegendIsShownAsTheSettingSays)
{
    ScopedLatoLookAndFeel lato;
    MainHistory h;
    LegendComponent* legend = nullptr;
    for (auto* child : h.layer (HistoryLayerKeys::inspection).getChildren())
        if (child->getName() == "Legend")
            legend = dynamic_cast<LegendComponent*> (child);
    // Everything below goes through this pointer, so the test cannot go on without the legend.
    ASSERT_NE (legend, nullptr);
    h.view.setVisible (true); // lays out its layers
    h.view.resized();
    legend->setRow ("momentary", "M", " -23.0", "LUFS", juce::Colours::white);
    const juce::Colour legendBackground (0xff1b2028);
    const auto drawnLegend = [&] (const juce::String& name)
    {
        const auto image = renderToPng (h.view, name);
        // Samples a point in the middle of the legend's width, 3 px below its top edge, converted
        // to the view's coordinates because the image shows the whole view. The background colour
        // there means the legend was really painted, not merely flagged visible.
        return coloursClose (pixelAt (image, h.view.getLocalPoint (legend, juce::Point<int> (legend->getWidth() / 2, 3))), legendBackground);
    };

    // Missing at first: hidden, as the menu's "Show Legend" says.
    EXPECT_TRUE (pumpUntil ([&] { return ! legend->isVisible(); }));

    // The menu's item and the command both only flip the setting.
    for (const auto& [shown, name] : { std::pair (true, "shown"), std::pair (false, "hidden"), std::pair (true, "shown-again") })
    {
        h.settings.setProperty (UIKeys::showHistoryLegend, shown, nullptr);
        // The setting is applied by a later message, hence the wait before drawing.
        EXPECT_TRUE (pumpUntil ([&] { return legend->isVisible() == shown; })) << name;
        EXPECT_EQ (drawnLegend (name), shown) << name;
    }
    auto menu = h.controller->createMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Hide Legend");
    // The legend is shown at this point, so flipping the setting hides it.
    it.getItem().action();
    EXPECT_TRUE (pumpUntil ([&] { return ! legend->isVisible(); }));
}

TEST (HistoryViewController, ZoomLimitedToTheContentForTheFileWindow)
{
    // 100 s of content, 90 s shown: zooming out stops at the content's length only when limited.
    for (const bool limited : { false, true })
    {
        SCOPED_TRACE (limited ? "limited" : "free");
        MainHistory h;
        // Replaces the fixture's view port: 0.05 to 0.95 of 100 s is 5 to 95 s.
        h.settings.setProperty (UIKeys::animationContext,
                                juce::VariantConverter<AnimationContextRel>::toVar (viewPortOf (span (0, 100), span (0, 100), 0.05, 0.95)), nullptr);
        h.controller->setZoomLimitedToContent (limited);
        auto& strip = h.layer (HistoryLayerKeys::subRegion);
        // Three zoom-out steps. The free round has to pass 100 s with them, which proves they are
        // enough to reach the limit in the other round.
        for (int i = 0; i < 3; ++i)
            h.controller->mouseWheelMove (mouseEventOn (strip, { 300, 100 }, { 300, 100 }), wheelOf (0.0f, -0.5f, true));
        const double shown = secondsOf (shownRange (h.state()));
        if (limited)
            EXPECT_LE (shown, 100.0);
        else
            EXPECT_GT (shown, 100.0);
    }
}

TEST (HistoryViewController, TheViewAndItsLayersFollowTheState)
{
    MainHistory h;
    h.settings.setProperty (UIKeys::historyAutoScroll, true, nullptr);
    h.settings.setProperty (UIKeys::showRelativeTime, true, nullptr);
    auto& playHead = h.layer (HistoryLayerKeys::playHeadPosition);
    auto& labels = *h.view.findLayer (HistoryLayerKeys::gridTimeLabelsOnly);
    auto& inspection = *h.view.findLayer (HistoryLayerKeys::inspection);

    const auto timeRangeOfView = [&] { return juce::VariantConverter<Audio::TimeRange>::fromVar (h.view.getValue (LayeredTimeLineView::ViewableIDs::timeRange)); };
    ASSERT_TRUE (pumpUntil ([&] { return timeRangeOfView() == span (150, 300); }));
    // The play head stands at the end of the 600 s of content, outside the shown range.
    EXPECT_EQ (juce::VariantConverter<Audio::Time>::fromVar (dynamic_cast<AbstractView&> (playHead).getValue (TimePositionLayer::ViewableIDs::verticalTimePosition)), at (600));
    // Follows from the relative time switched on above.
    EXPECT_TRUE ((bool) labels.getValue (GridLayer::ViewableIDs::invertGridTimeLabels));
    EXPECT_EQ (juce::VariantConverter<Audio::Time>::fromVar (labels.getValue (GridLayer::ViewableIDs::referenceTime)), at (0));
    // Not measuring: no cursor on the inspection time, following or not.
    EXPECT_FALSE ((bool) inspection.getValue (InspectionLayer::ViewableIDs::showCursorOnInspectionTime, true));

    // Only the settings are changed, with no gesture: half to three quarters of 600 s is 300 to
    // 450 s.
    auto moved = h.initial;
    moved.relativeRange = { 0.5, 0.75 };
    h.settings.setProperty (UIKeys::animationContext, juce::VariantConverter<AnimationContextRel>::toVar (moved), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return timeRangeOfView() == span (300, 450); }));
}

TEST (HistoryViewController, TheTimeLineKindSetsRelativeTimeAndFollowing)
{
    struct Case
    {
        juce::Identifier kind;
        bool relative;
        bool following;
    };
    // Relative time starts switched on, so host time is the kind that has to change it, while
    // system time leaves the user's choice alone. Only the sample counter switches following on.
    for (const auto& c : { Case { Audio::TimeLineKeys::processedSampleCounter, true, true }, Case { Audio::TimeLineKeys::hostTime, false, false },
                           Case { Audio::TimeLineKeys::systemTime, true, false } })
    {
        SCOPED_TRACE (c.kind.toString());
        HistoryViewFixture fixture;
        juce::ValueTree settings { "UI" };
        juce::ValueTree engineState { "Engine" };
        Audio::RealtimeParameters parameters;
        settings.setProperty (UIKeys::showRelativeTime, true, nullptr); // the user's choice
        // Set before the controller exists, so the kind is picked up from its initial state and
        // not from a change.
        engineState.setProperty (Audio::EngineKeys::timelineGenerationType, c.kind.toString(), nullptr);
        HistoryViewController controller (fixture.view, settings, engineState, parameters);
        waitForFirstCalls();
        EXPECT_EQ ((bool) settings.getProperty (UIKeys::showRelativeTime), c.relative);
        EXPECT_EQ ((bool) settings.getProperty (UIKeys::historyAutoScroll, false), c.following);
    }
}

TEST (HistoryViewController, ADragHidesTheInspectionLayerOnlyWhileItLasts)
{
    MainHistory h;
    auto& inspection = h.layer (HistoryLayerKeys::inspection);
    ASSERT_TRUE (inspection.isVisible());
    // 20 px to the right is well past the 6 px threshold, so this is a decided drag.
    h.drag ({ 300, 100 }, { { 320, 100 } });
    EXPECT_FALSE (inspection.isVisible());
    h.release();
    EXPECT_TRUE (inspection.isVisible());

    // Switched off by the user: a click does not bring it back.
    h.view.setLayerVisible (HistoryLayerKeys::inspection.toString(), false);
    // A press without movement. The release must restore only what a drag has hidden.
    h.drag ({ 300, 100 }, {});
    h.release();
    EXPECT_FALSE (inspection.isVisible());
}

TEST (TimeLineInteraction, TheAnchorIsAFractionOfTheViewWhereverTheLayerLies)
{
    ensureJuceStarted();
    juce::Component view, layer;
    view.setSize (600, 200);
    view.addAndMakeVisible (layer);
    layer.setBounds (100, 50, 200, 100);

    TimeLineInteraction interaction;
    // The event is at (50, 50) in the layer, which lies at (100, 50) in the view. That makes (150,
    // 100) of 600 by 200, so the anchor is (0.25, 0.5), not the layer's own fraction.
    interaction.track (mouseEventOn (layer, { 50, 50 }, { 50, 50 }), view);
    EXPECT_FLOAT_EQ (interaction.anchor.x, 150.0f / 600.0f);
    EXPECT_FLOAT_EQ (interaction.anchor.y, 100.0f / 200.0f);
}
