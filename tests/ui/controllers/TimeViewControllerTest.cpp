/*
 * Checks which time the clock shows and how its frame display is chosen. The first test runs the
 * bare calculation on pairs of ranges; the second follows the whole path, from the published host
 * range and the settings through the controller to the values held by the clock.
 */
#include "ControllerTestSupport.h"
#include "HistoryGestureSupport.h"

#include "ui/controllers/TimeViewController.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using State = Audio::RealtimeParameters::MeasurementState;

TEST (TimeViewController, SecondsOfTheHostOrMeasuredRange)
{
    // A default-constructed range has no sample rate, so no seconds can be worked out from it.
    const Audio::TimeRange none;
    struct Case
    {
        const char* name;
        Audio::TimeRange host;
        Audio::TimeRange measured;
        State state;
        bool relative;
        std::optional<double> seconds;
    };
    // A host range with some length gives its end, less its start in relative mode: 2 - 1 = 1. An
    // empty one hands over to the measured end. In the relative case with the host at 5 and the
    // measured end at 1 the distance counts without its sign, |1 - 5| = 4.
    const Case cases[] {
        { "host range, absolute", span (0, 2), none, State::idle, false, 2.0 },
        { "host range, relative", span (1, 2), none, State::idle, true, 1.0 },
        { "empty host range while measuring: the later measured end", span (2, 2), span (0, 3), State::measuring, false, 3.0 },
        { "empty host range, paused: the measured end", span (1, 1), span (0, 1.5), State::paused, false, 1.5 },
        { "measured end before the host start, relative", span (5, 5), span (0, 1), State::paused, true, 4.0 },
        { "neither range has a rate", none, none, State::idle, false, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (TimeViewController::secondsToShow (c.host, c.measured, c.state, c.relative), c.seconds);
    }
}

TEST (TimeViewController, TheClockFollowsTheRangesAndTheFrameRateMenu)
{
    TestEditor editor (true); // offline: the menu offers frame rates
    TimeView clock;
    editor.published().hostTimeRange.value = span (1, 3);
    TimeViewController controller (clock, editor.settings, editor.engine);
    EXPECT_EQ (clock.findColour (TimeView::textColourId), juce::Colours::lightgrey);
    // The end of the host range, 3 s; relative to its start it becomes 3 - 1 = 2 below.
    ASSERT_TRUE (pumpUntil ([&] { return (double) clock.getValue (TimeView::ViewableIDs::timeInSec, 0.0) == 3.0; }));
    editor.settings.setProperty (UIKeys::showRelativeTime, true, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return (double) clock.getValue (TimeView::ViewableIDs::timeInSec, 0.0) == 2.0; }));

    // Ranges without rates leave the last time.
    editor.published().hostTimeRange.value = Audio::TimeRange();
    pumpMessages (100);
    EXPECT_EQ ((double) clock.getValue (TimeView::ViewableIDs::timeInSec, 0.0), 2.0);

    std::vector<juce::String> rates;
    const auto menu = controller.createMenu();
    // The iterator also enters submenus, so "FPS" comes first and the entries below it follow.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        rates.push_back (it.getItem().text);
    EXPECT_EQ (rates, (std::vector<juce::String> { "FPS", "NONE", "23.976", "25", "29.97", "30", "60" }));

    // The item id is the frame rate times 1000, which keeps 29.97 a whole number.
    controller.chooseFrameRate (29970);
    EXPECT_TRUE ((bool) clock.getValue (TimeView::ViewableIDs::showFPS));
    EXPECT_DOUBLE_EQ ((double) clock.getValue (TimeView::ViewableIDs::framesPerSecond), 29.97);
    controller.chooseFrameRate (TimeViewController::noFramesId);
    EXPECT_FALSE ((bool) clock.getValue (TimeView::ViewableIDs::showFPS));
    // A popup menu returns 0 when it is closed without a pick, so this must leave the display as
    // it is.
    controller.chooseFrameRate (0); // dismissed
    EXPECT_FALSE ((bool) clock.getValue (TimeView::ViewableIDs::showFPS));
}
