/*
 * Draws the start/stop icon for the measurement state and makes the button blink while a
 * measurement is paused on a time line other than the system clock. State and host-playing changes
 * both lead to stateChanged, which first calls updateIcon and then starts or ends the blinking.
 * Each timer tick exchanges the on and off fills of the images and the two background colours, so
 * two ticks bring back the first look. The flag backgroundsSwapped records the phase, and
 * updateIcon relies on it to return to the normal look before drawing. The looks saved when
 * blinking starts are put back when stateChanged ends it.
 */
#include "ui/controllers/MeasurementStateButtonController.h"

#include "engine/base/EngineKeys.h"
#include "engine/base/TimeLineKeys.h"

#include <utility>

namespace
{
const juce::String startStopName { "StartStop" };
const juce::String resetName { "Reset" };

// Gives null when the button has no current image or the image is not a shape, so callers test the
// result. Which image is current depends on the toggle state and the mouse.
juce::DrawableShape* currentShapeOf (juce::DrawableButton& button)
{
    return dynamic_cast<juce::DrawableShape*> (button.getCurrentImage());
}

/** Runs `f` with the button's toggle state set to `on` (without a click), then puts it back. */
template <typename Function>
void withToggleState (juce::DrawableButton& button, bool on, Function&& f)
{
    // The current image follows the toggle state, so switching it for a moment is the way to reach
    // the image of the other state. Without a notification no click handler takes this for a user
    // action.
    const bool was = button.getToggleState();
    button.setToggleState (on, juce::dontSendNotification);
    f();
    button.setToggleState (was, juce::dontSendNotification);
}
} // namespace

MeasurementStateButtonController::MeasurementStateButtonController (ControllerHost& host)
    : measurementState (host.getEngine().getRealtimeParameters().measurementState),
      hostPlaying (host.getEngine().getRealtimeParameters().hostIsPlaying),
      engineState (host.getEngine().getState()),
      timeLineType (engineState, Audio::EngineKeys::timelineGenerationType, nullptr),
      syncToHost (engineState, Audio::EngineKeys::syncToHostMode, nullptr),
      shouldMeasure (engineState, Audio::EngineKeys::shouldMeasure, nullptr),
      blinkTimer ([this] { blink(); })
{
    // The first callbacks come at once, before setButtons was called; updateIcon then finds no
    // button and draws nothing.
    stateListener.listenTo (measurementState, std::function<void()> ([this] { stateChanged(); }), true, 50);
    // The playing flag serves only as a trigger, as stateChanged does not read its value.
    playingListener.listenTo (hostPlaying, std::function<void()> ([this] { stateChanged(); }), true, 50);
    propertyListener.listenTo (syncToHost, [this] { stopBlinkingWhenUnsynchronised(); }, ValueTreePropertyListener::whenChanged);
    propertyListener.listenTo (shouldMeasure, [this] { stopBlinkingWhenUnsynchronised(); }, ValueTreePropertyListener::whenChanged);
}

MeasurementStateButtonController::~MeasurementStateButtonController()
{
    blinkTimer.stopTimer();
}

void MeasurementStateButtonController::setButtons (juce::Button* startStop, juce::Component* reset)
{
    startStopButton = startStop;
    resetButton = reset;
    updateIcon();
}

juce::Path MeasurementStateButtonController::createIcon (bool measuring, bool systemClock)
{
    juce::Path icon;
    if (measuring && systemClock)
    {
        icon.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    }
    else if (measuring)
    {
        icon.addRectangle (0.0f, 0.0f, 8.0f, 20.0f);
        icon.addRectangle (12.0f, 0.0f, 8.0f, 20.0f);
    }
    else
    {
        icon.addTriangle (0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 10.0f);
    }
    return icon;
}

void MeasurementStateButtonController::updateIcon()
{
    // The icon comes back in its normal fills, so the backgrounds go back to theirs first: left
    // in the blink's swapped phase, each fill would equal the background it is drawn on.
    unswapBackgrounds();

    auto* button = dynamic_cast<juce::DrawableButton*> (startStopButton.get());
    if (button == nullptr)
        return;

    // Paused counts as not measuring here, so the blinking button shows the triangle.
    const bool measuring = measurementState.value.load() == Audio::RealtimeParameters::measuring;
    // Both cached values are re-read from the tree, so the icon does not depend on whether they
    // have already heard of a change.
    timeLineType.forceUpdateOfCachedValue();
    syncToHost.forceUpdateOfCachedValue();

    // Set without a click message: a click would toggle the measurement once more.
    if (syncToHost.get())
        button->setToggleState (measuring, juce::dontSendNotification);

    setIconImages (*button, createIcon (measuring, timeLineType.get() == Audio::TimeLineKeys::systemTime), iconColour, iconColourOn);
}

void MeasurementStateButtonController::setIconImages (juce::DrawableButton& button, const juce::Path& icon, const juce::FillType& off,
                                                      const juce::FillType& on)
{
    auto image = [&icon] (const juce::FillType& fill)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath (icon);
        drawable->setFill (fill);
        return drawable;
    };
    // The button copies the drawables it is given, so these may be destroyed when the method
    // returns, and one image can serve the normal, over and down states.
    const auto offImage = image (off), offDisabled = image (off.colour.darker (0.8f));
    const auto onImage = image (on), onDisabled = image (on.colour.darker (0.8f));
    button.setImages (offImage.get(), offImage.get(), offImage.get(), offDisabled.get(), onImage.get(), onImage.get(), onImage.get(),
                      onDisabled.get());
}

void MeasurementStateButtonController::stateChanged()
{
    // Must run before saveLook below: it draws the icon in its normal fills and undoes swapped
    // backgrounds, so the saved look is not one from the middle of a blink. With a start/stop
    // button present it also refreshes timeLineType for the test that follows.
    updateIcon();

    if (measurementState.value.load() == Audio::RealtimeParameters::paused
        && timeLineType.get() != Audio::TimeLineKeys::systemTime)
    {
        // A further callback during the same pause must neither save the look again nor restart
        // the period.
        if (! blinkTimer.isTimerRunning())
        {
            saveLook (startStopButton.get(), startStopName);
            saveLook (resetButton.get(), resetName);
            // Kept apart from startStopButton, so that after a later setButtons call the
            // backgrounds are still put back on the button that was swapped.
            blinkingButton = startStopButton.get();
            blinkTimer.startTimer (blinkPeriodMs);
        }
        return;
    }

    if (blinkTimer.isTimerRunning())
    {
        blinkTimer.stopTimer();
        restoreLook (startStopButton.get(), startStopName);
        restoreLook (resetButton.get(), resetName);
        // Cleared only now, because unswapBackgrounds, called through updateIcon above, needs it
        // to find the button.
        blinkingButton = nullptr;
    }
}

// Runs on a change of either property but decides by syncToHost alone. It stops only the timer;
// backgrounds left swapped are put back by the next updateIcon.
void MeasurementStateButtonController::stopBlinkingWhenUnsynchronised()
{
    syncToHost.forceUpdateOfCachedValue();
    if (blinkTimer.isTimerRunning() && ! syncToHost.get())
        blinkTimer.stopTimer();
}

void MeasurementStateButtonController::blink()
{
    auto* button = dynamic_cast<juce::DrawableButton*> (blinkingButton.get());
    if (button == nullptr)
        return;

    // Both fills are read before any image is replaced, since setIconImages overwrites the images
    // they come from. A state without a shape image leaves its fill at the default.
    juce::FillType offFill, onFill;
    withToggleState (*button, false, [&] { if (auto* s = currentShapeOf (*button)) offFill = s->getFill(); });
    withToggleState (*button, true, [&] { if (auto* s = currentShapeOf (*button)) onFill = s->getFill(); });

    // Every image takes the other fill, not only the one shown now: which one that is depends on
    // the mouse, and an image left unswapped would be drawn in its own background's colour.
    if (auto* shown = dynamic_cast<juce::DrawablePath*> (button->getCurrentImage()))
        setIconImages (*button, shown->getPath(), onFill, offFill);

    // Backgrounds change in the same tick as the fills, so the icon keeps its contrast: the off
    // state now shows the on fill on the on background.
    swapBackgrounds (*button);
    backgroundsSwapped = ! backgroundsSwapped;
}

// Applying this twice restores the start, which lets unswapBackgrounds use the same method. The
// first colour is held in a local because the first setColour overwrites it.
void MeasurementStateButtonController::swapBackgrounds (juce::DrawableButton& button)
{
    const auto background = button.findColour (juce::TextButton::buttonColourId);
    button.setColour (juce::TextButton::buttonColourId, button.findColour (juce::TextButton::buttonOnColourId));
    button.setColour (juce::TextButton::buttonOnColourId, background);
}

void MeasurementStateButtonController::unswapBackgrounds()
{
    // The flag is cleared even when the button has since been deleted, so the next call does not
    // swap a button that is already in its normal phase.
    if (! std::exchange (backgroundsSwapped, false))
        return;
    if (auto* button = dynamic_cast<juce::DrawableButton*> (blinkingButton.get()))
        swapBackgrounds (*button);
}

// Stores four entries under the name plus a suffix, such as "StartStop_foreground" and
// "StartStop_backgroundOn", so both buttons can share one map. Background colours are kept as
// solid fills, which is why restoreLook reads their colour member.
void MeasurementStateButtonController::saveLook (juce::Component* component, const juce::String& name)
{
    auto* button = dynamic_cast<juce::DrawableButton*> (component);
    if (button == nullptr)
        return;
    withToggleState (*button, false, [&] { if (auto* s = currentShapeOf (*button)) savedFills[name + "_foreground"] = s->getFill(); });
    withToggleState (*button, true, [&] { if (auto* s = currentShapeOf (*button)) savedFills[name + "_foregroundOn"] = s->getFill(); });
    savedFills[name + "_background"] = button->findColour (juce::TextButton::buttonColourId);
    savedFills[name + "_backgroundOn"] = button->findColour (juce::TextButton::buttonOnColourId);
}

void MeasurementStateButtonController::restoreLook (juce::Component* component, const juce::String& name)
{
    auto* button = dynamic_cast<juce::DrawableButton*> (component);
    if (button == nullptr)
        return;

    // Only what was saved: a button set after the blinking began keeps its own look.
    auto saved = [this, &name] (const char* suffix) -> const juce::FillType*
    {
        const auto found = savedFills.find (name + suffix);
        return found != savedFills.end() ? &found->second : nullptr;
    };
    // The fill goes into the image that is current under the given toggle state; a missing entry
    // leaves that image alone.
    auto restoreImage = [&] (bool on, const char* suffix)
    {
        if (const auto* fill = saved (suffix))
            withToggleState (*button, on, [&] { if (auto* s = currentShapeOf (*button)) s->setFill (*fill); });
    };
    restoreImage (false, "_foreground");
    restoreImage (true, "_foregroundOn");
    if (const auto* fill = saved ("_background"))
        button->setColour (juce::TextButton::buttonColourId, fill->colour);
    if (const auto* fill = saved ("_backgroundOn"))
        button->setColour (juce::TextButton::buttonOnColourId, fill->colour);
}
