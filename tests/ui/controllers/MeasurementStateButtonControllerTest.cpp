#include "ControllerTestSupport.h"

#include "engine/base/TimeLineKeys.h"
#include "ui/controllers/MeasurementStateButtonController.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using State = Audio::RealtimeParameters::MeasurementState;
using Controller = MeasurementStateButtonController;

namespace
{
struct Buttons
{
    explicit Buttons (TestEditor& editor, const juce::Identifier& timeLine) : state (editor.engine.getState())
    {
        state.setProperty (Audio::EngineKeys::syncToHostMode, true, nullptr);
        state.setProperty (Audio::EngineKeys::timelineGenerationType, timeLine.toString(), nullptr);
        startStop.onClick = [this] { ++clicks; };
        controller = std::make_unique<Controller> (editor);
        controller->setButtons (&startStop, &reset);
        pumpMessages (30);
    }

    const juce::Path& icon() { return dynamic_cast<juce::DrawablePath&> (*startStop.getNormalImage()).getPath(); }
    /** The fill of the image shown for the current toggle state. */
    juce::Colour shownFill() { return dynamic_cast<juce::DrawableShape&> (*startStop.getNormalImage()).getFill().colour; }

    juce::ValueTree state;
    juce::DrawableButton startStop { "StartStop", juce::DrawableButton::ImageFitted };
    juce::DrawableButton reset { "Reset", juce::DrawableButton::ImageFitted };
    int clicks = 0;
    std::unique_ptr<Controller> controller;
};

void publish (TestEditor& editor, State state)
{
    editor.published().measurementState.value.store (state);
    pumpMessages (60); // two polls at 50 Hz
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
    ASSERT_TRUE (pumpUntil ([&] { return buttons.shownFill() == Controller::iconColourOn; }, Controller::blinkPeriodMs + 500));
    ASSERT_TRUE (pumpUntil ([&] { return buttons.shownFill() == Controller::iconColour; }, Controller::blinkPeriodMs + 500));

    publish (editor, State::measuring); // starting again stops it and restores the look
    EXPECT_FALSE (buttons.controller->isBlinking());
    EXPECT_EQ (buttons.shownFill(), Controller::iconColourOn);
    buttons.startStop.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (buttons.shownFill(), Controller::iconColour);

    TestEditor systemClock;
    Buttons steady (systemClock, Audio::TimeLineKeys::systemTime);
    publish (systemClock, State::paused);
    EXPECT_FALSE (steady.controller->isBlinking());
}
