/*
 * Checks how the start/stop button's icon, toggle state and colours follow the measurement state
 * that the engine publishes. A test stores a state in the published parameters and waits for the
 * controller's poll to pick it up; the button is then inspected directly or drawn into an image.
 * The time line kind in the engine's state tree selects the icon and decides whether a pause
 * blinks. Blinking swaps the colours of icon and background, so the tests wait for a particular
 * phase before they look.
 */
#include "ControllerTestSupport.h"

#include "engine/base/TimeLineKeys.h"
#include "editor/styles/PluginLookAndFeel.h"
#include "support/Polls.h"
#include "ui/controllers/MeasurementStateButtonController.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvala::test;
using State = Audio::RealtimeParameters::MeasurementState;
using Controller = MeasurementStateButtonController;

namespace
{
/** The rate at which the controller polls the measurement state. */
constexpr unsigned pollRateHz = 50;

// Start/stop and reset buttons under a controller for the given editor. The editor has to outlive
// this object.
struct Buttons
{
    // A ValueTree is a handle to shared data, so setting properties on this copy changes the
    // engine's own state.
    explicit Buttons (TestEditor& editor, const juce::Identifier& timeLine) : state (editor.engine.getState())
    {
        state.setProperty (Audio::EngineKeys::syncToHostMode, true, nullptr);
        state.setProperty (Audio::EngineKeys::timelineGenerationType, timeLine.toString(), nullptr);
        // Counts clicks, so that a toggle change which also triggers the button is noticed.
        startStop.onClick = [this] { ++clicks; };
        controller = std::make_unique<Controller> (editor);
        controller->setButtons (&startStop, &reset);
        waitForPolls (pollRateHz); // the first calls of its listeners
    }

    // The button returns the image for its current toggle state. The path belongs to that image,
    // so use the reference before the images are set again.
    const juce::Path& icon() { return dynamic_cast<juce::DrawablePath&> (*startStop.getNormalImage()).getPath(); }
    /** The fill of the image shown for the current toggle state. */
    juce::Colour shownFill() { return dynamic_cast<juce::DrawableShape&> (*startStop.getNormalImage()).getFill().colour; }
    /** The background drawn behind it. */
    juce::Colour shownBackground()
    {
        // The button has one background colour for each toggle state, so the right one has to be
        // picked before comparing.
        return startStop.findColour (startStop.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    }

    juce::ValueTree state;
    juce::DrawableButton startStop { "StartStop", juce::DrawableButton::ImageOnButtonBackground }; // as in the editor
    juce::DrawableButton reset { "Reset", juce::DrawableButton::ImageFitted };
    int clicks = 0;
    // Declared last and so destroyed first, while the buttons it was given still exist.
    std::unique_ptr<Controller> controller;
};

// Publishes a state as the engine would and returns once the controller has had time to poll it. A
// failed wait is recorded as a failure but only leaves this function; the calling test goes on.
void publish (TestEditor& editor, State state)
{
    editor.published().measurementState.value.store (state);
    ASSERT_TRUE (waitForPolls (pollRateHz));
}
} // namespace

TEST (MeasurementStateButtonController, TheIconAndToggleFollowTheMeasurementWithoutAClick)
{
    TestEditor editor;
    Buttons buttons (editor, Audio::TimeLineKeys::hostTime);
    EXPECT_TRUE (buttons.icon() == Controller::createIcon (false, false));
    EXPECT_EQ (buttons.shownFill(), Controller::iconColour);

    publish (editor, State::measuring);
    EXPECT_TRUE (buttons.startStop.getToggleState());
    EXPECT_TRUE (buttons.icon() == Controller::createIcon (true, false));
    publish (editor, State::idle);
    EXPECT_FALSE (buttons.startStop.getToggleState());
    EXPECT_EQ (buttons.clicks, 0); // a click would toggle the measurement once more

    // A second editor on the system clock: while measuring, its icon differs from the one on the
    // host clock and fills the whole 20 by 20 area.
    TestEditor systemClock;
    Buttons square (systemClock, Audio::TimeLineKeys::systemTime);
    publish (systemClock, State::measuring);
    EXPECT_TRUE (square.icon() == Controller::createIcon (true, true));
    EXPECT_EQ (Controller::createIcon (true, true).getBounds(), juce::Rectangle<float> (0, 0, 20, 20));
}

TEST (MeasurementStateButtonController, APausedMeasurementBlinksOnTheHostClockOnly)
{
    TestEditor editor;
    Buttons buttons (editor, Audio::TimeLineKeys::hostTime);
    publish (editor, State::paused);
    EXPECT_TRUE (buttons.controller->isBlinking());
    EXPECT_EQ (buttons.shownFill(), Controller::iconColour);
    // Seeing the swapped colour and then the normal one again proves a full blink, not a single
    // change.
    ASSERT_TRUE (pumpUntil ([&] { return buttons.shownFill() == Controller::iconColourOn; }));
    ASSERT_TRUE (pumpUntil ([&] { return buttons.shownFill() == Controller::iconColour; }));

    publish (editor, State::measuring); // starting again stops it and restores the look
    EXPECT_FALSE (buttons.controller->isBlinking());
    // Measuring switches the toggle on, so the image for the on state is shown, in its own colour.
    EXPECT_EQ (buttons.shownFill(), Controller::iconColourOn);
    // Shows the other image without a click, to check that the blinking left neither of the two in
    // swapped colours.
    buttons.startStop.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (buttons.shownFill(), Controller::iconColour);

    TestEditor systemClock;
    Buttons steady (systemClock, Audio::TimeLineKeys::systemTime);
    publish (systemClock, State::paused);
    EXPECT_FALSE (steady.controller->isBlinking());
}

TEST (MeasurementStateButtonController, AStartInTheSwappedPhaseKeepsTheIconVisible)
{
    TestEditor editor;
    Buttons buttons (editor, Audio::TimeLineKeys::hostTime);
    buttons.state.setProperty (Audio::EngineKeys::syncToHostMode, false, nullptr);
    // Drawn as in the editor: the icon's fills are the opposite backgrounds.
    PluginLookAndFeel lookAndFeel;
    auto& button = buttons.startStop;
    button.setLookAndFeel (&lookAndFeel);
    // The off background has the colour of the on icon and the reverse. If only one of the two
    // were swapped, the icon would vanish into its background.
    button.setColour (juce::TextButton::buttonColourId, Controller::iconColourOn);
    button.setColour (juce::TextButton::buttonOnColourId, Controller::iconColour);
    button.setSize (48, 24);

    /** The middle of the left bar (or of the triangle's left part) and a corner inside the frame. */
    const auto drawn = [&] (const juce::String& name)
    {
        const auto icon = button.getImageBounds();
        const auto side = std::min (icon.getWidth(), icon.getHeight());
        // The icon is drawn in a square, so the shorter side gives its size. With a side of 20 px
        // the point lies 6 px left of the centre, 4 px in from the icon's left edge.
        const juce::Point<float> bar { icon.getCentreX() - side * 0.3f, icon.getCentreY() };
        constexpr float scale = 4.0f; // big enough to look at
        // The image is four times the button's size, so points are scaled before reading: the
        // corner (2, 2) is read at (8, 8).
        const auto image = renderToPng (button, name, scale);
        return std::pair (pixelAt (image, (bar * scale).toInt()), pixelAt (image, juce::Point<int> (2, 2) * (int) scale));
    };

    publish (editor, State::paused);
    // Waits for the swapped phase, as the start has to fall into it.
    ASSERT_TRUE (pumpUntil ([&] { return buttons.shownFill() == Controller::iconColourOn; }));
    EXPECT_EQ (buttons.shownBackground(), Controller::iconColour); // the swapped phase

    // Start pressed now: the command flips "shouldMeasure", which stops the blinking where it is,
    // then the engine measures.
    buttons.state.setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return ! buttons.controller->isBlinking(); }));
    publish (editor, State::measuring);
    EXPECT_TRUE (buttons.icon() == Controller::createIcon (true, false));
    const auto [bar, background] = drawn ("measuring");
    // The blinking stopped in the swapped phase, so the colours are the reverse of the usual on
    // state: the bar has iconColour and the background iconColourOn.
    EXPECT_TRUE (coloursClose (bar, Controller::iconColour)) << bar.toDisplayString (true);
    EXPECT_TRUE (coloursClose (background, Controller::iconColourOn)) << background.toDisplayString (true);

    // A later pause blinks with the icon visible in both phases.
    publish (editor, State::paused);
    // Starts with the swapped phase and then waits for the normal one, so both are drawn.
    for (const auto fill : { Controller::iconColourOn, Controller::iconColour })
    {
        ASSERT_TRUE (pumpUntil ([&] { return buttons.shownFill() == fill; }));
        const auto [icon, behind] = drawn (fill == Controller::iconColour ? "paused-normal" : "paused-swapped");
        EXPECT_TRUE (coloursClose (icon, fill)) << icon.toDisplayString (true);
        EXPECT_FALSE (coloursClose (behind, icon, 40)) << behind.toDisplayString (true);
    }
    // The look-and-feel is declared after the buttons and destroyed before them, so the button has
    // to let go of it first.
    button.setLookAndFeel (nullptr);
}
