// The editor's start/stop button keeps its icon visible against its background: in both blink
// phases of a paused measurement, with the mouse over it or not, and after a press that stops the
// blinking where it was (lock to host off, the host's transport stopped: nothing is measured, so
// the measurement stays paused).

#include "EditorFixture.h"

#include "engine/base/EngineKeys.h"
#include "support/GuiTestSupport.h"
#include "ui/controllers/MeasurementStateButtonController.h"

namespace
{
using namespace orvala::test;
using Controller = MeasurementStateButtonController;
using State = Audio::RealtimeParameters::MeasurementState;

struct StartStopIcon : EditorFixture
{
    juce::DrawableButton& button()
    {
        auto* found = find<juce::DrawableButton> (*editor, "MeasurementActivity");
        EXPECT_NE (found, nullptr);
        return *found;
    }

    /** The fill of the image the button shows now. */
    juce::Colour shownFill()
    {
        auto* shape = dynamic_cast<juce::DrawableShape*> (button().getCurrentImage());
        return shape != nullptr ? shape->getFill().colour : juce::Colour();
    }

    /** Whether the icon (the left part of the triangle or the left bar) stands out from the
        background inside the button's frame, as drawn now. */
    bool iconVisible (const juce::String& name)
    {
        auto& b = button();
        const auto icon = b.getImageBounds();
        const auto side = std::min (icon.getWidth(), icon.getHeight());
        const juce::Point<float> part { icon.getCentreX() - side * 0.3f, icon.getCentreY() };
        constexpr float scale = 4.0f; // big enough to look at
        const auto image = renderToPng (b, name, scale);
        const auto drawnIcon = pixelAt (image, (part * scale).toInt());
        const auto background = pixelAt (image, juce::Point<int> (3, 3) * (int) scale);
        return ! coloursClose (drawnIcon, background, 60);
    }
};

TEST_F (StartStopIcon, StaysVisibleInEveryBlinkPhaseAndAfterAPressThatStopsTheBlinking)
{
    engineTree().setProperty (Audio::EngineKeys::syncToHostMode, false, nullptr);
    open();
    published().hostIsPlaying.value.store (false);
    published().measurementState.value.store (State::paused);
    auto& b = button();
    ASSERT_TRUE (pumpUntil ([&] { return editor->getMeasurementStateButtonController().isBlinking(); }));

    // The mouse rests on the button while it blinks into the swapped phase and back.
    b.setState (juce::Button::buttonOver);
    for (const auto fill : { Controller::iconColourOn, Controller::iconColour, Controller::iconColourOn })
    {
        ASSERT_TRUE (pumpUntil ([&] { return shownFill() == fill; }, 10 * Controller::blinkPeriodMs));
        for (const auto mouse : { juce::Button::buttonOver, juce::Button::buttonNormal })
        {
            b.setState (mouse);
            const auto name = juce::String ("blinking ") + (fill == Controller::iconColour ? "normal" : "swapped") + (mouse == juce::Button::buttonOver ? " over" : "");
            EXPECT_TRUE (iconVisible (name)) << name;
        }
        b.setState (juce::Button::buttonOver);
    }

    // Start pressed in the swapped phase: the blinking stops there, nothing is measured; then
    // pressed again. Each time with the mouse still over the button, then gone.
    for (const bool armed : { true, false })
    {
        b.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return b.getToggleState() == armed; })) << armed;
        EXPECT_FALSE (editor->getMeasurementStateButtonController().isBlinking());
        for (const auto mouse : { juce::Button::buttonOver, juce::Button::buttonNormal })
        {
            b.setState (mouse);
            const auto name = juce::String (armed ? "armed" : "stopped") + (mouse == juce::Button::buttonOver ? " over" : "");
            EXPECT_TRUE (iconVisible (name)) << name;
        }
        b.setState (juce::Button::buttonOver);
    }
}
} // namespace
