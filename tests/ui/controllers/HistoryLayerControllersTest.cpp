/*
 * Tests three controllers that change how history views look or update: highlighting a layer by
 * hovering its button, the frequent-update mode while measuring, and the colour of the integrated
 * loudness line. The first is driven by direct calls to its mouse handlers and answers on return.
 * The other two watch published values, so the tests write a value and pump messages until the
 * effect shows. Much of the checking concerns lifetime: views and layers are deleted while a
 * controller still knows them, and the line's controller must end with its layer, at once or on a
 * later message turn.
 */
#include "ControllerTestSupport.h"
#include "HistoryGestureSupport.h"

#include "ui/controllers/HistoryViewLayerVisibilityController.h"
#include "ui/controllers/IntegratedLoudnessLayerColorController.h"
#include "ui/controllers/LayeredTimeLineViewFrequentUpdateController.h"
#include "ui/history/TimeInvariantValueLayer.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Highlight = LayeredTimeLineView::LayerBaseView::HighlightState;

TEST (HistoryViewLayerVisibilityController, HoveringTheButtonOfAShownLayerHighlightsIt)
{
    HistoryViewFixture fixture;
    const auto stateOf = [&] (const juce::Identifier& id) { return fixture.layer (id).getHighlightState(); };
    juce::ToggleButton playHeadButton, gridButton, secondPlayHeadButton;
    // Declared after the view and the buttons, so it is destroyed while they still exist.
    HistoryViewLayerVisibilityController visibility;
    visibility.setView (&fixture.view);
    visibility.addButton (playHeadButton, HistoryLayerKeys::playHeadPosition.toString());
    visibility.addButton (gridButton, HistoryLayerKeys::gridHidingTimeLabels.toString());
    visibility.addButton (secondPlayHeadButton, HistoryLayerKeys::playHeadPosition.toString());

    auto hover = [&] (juce::Component& button, bool enter)
    {
        // The button is the event's component, and that alone tells the controller which layer is
        // meant: the position is the same for each button.
        const auto event = mouseEventOn (button, { 1, 1 }, { 1, 1 }, {});
        enter ? visibility.mouseEnter (event) : visibility.mouseExit (event);
    };

    // Set without a notification and with no messages pumped, so the hover has to find the new
    // state by itself.
    playHeadButton.setToggleState (true, juce::dontSendNotification);
    hover (playHeadButton, true);
    EXPECT_EQ (stateOf (HistoryLayerKeys::playHeadPosition), Highlight::highlighted);
    EXPECT_EQ (stateOf (HistoryLayerKeys::gridHidingTimeLabels), Highlight::dimmed);
    hover (playHeadButton, false);
    EXPECT_EQ (stateOf (HistoryLayerKeys::gridHidingTimeLabels), Highlight::normal);

    // A switched-off layer highlights nothing; a second button of one layer is not in the map.
    hover (gridButton, true);
    EXPECT_EQ (stateOf (HistoryLayerKeys::gridHidingTimeLabels), Highlight::normal);
    // Switched on first, so that being off can't be the reason why nothing is highlighted.
    secondPlayHeadButton.setToggleState (true, juce::dontSendNotification);
    hover (secondPlayHeadButton, true);
    EXPECT_EQ (stateOf (HistoryLayerKeys::playHeadPosition), Highlight::normal);

    // Cleared: the buttons are forgotten.
    visibility.clear();
    // This button is still on and did highlight its layer earlier, so only `clear` can account for
    // the normal state.
    hover (playHeadButton, true);
    EXPECT_EQ (stateOf (HistoryLayerKeys::playHeadPosition), Highlight::normal);
}

TEST (LayeredTimeLineViewFrequentUpdateController, ViewsUpdateFrequentlyWhileMeasuring)
{
    ensureJuceStarted();
    Audio::RealtimeParameters parameters;
    // Held by pointer so that it can be deleted while the controller still lists its view.
    auto main = std::make_unique<HistoryViewFixture>();
    HistoryViewFixture overview;
    LayeredTimeLineViewFrequentUpdateController frequent (parameters.measurementState);
    frequent.addView (main->view);
    // Adding the same view again must do no harm, neither now nor once the view is deleted.
    frequent.addView (main->view);
    frequent.addView (overview.view);

    parameters.measurementState.value = Audio::RealtimeParameters::measuring;
    ASSERT_TRUE (pumpUntil ([&] { return main->view.isFrequentUpdate() && overview.view.isFrequentUpdate(); }));
    EXPECT_TRUE (frequent.isFlushing());

    main.reset(); // a deleted view is skipped
    // Gives the controller time to run with the deleted view still on its list, before the change
    // to paused makes it go through the views again.
    pumpMessages (100);
    parameters.measurementState.value = Audio::RealtimeParameters::paused;
    ASSERT_TRUE (pumpUntil ([&] { return ! overview.view.isFrequentUpdate(); }));
    EXPECT_FALSE (frequent.isFlushing());
}

TEST (IntegratedLoudnessLayerColorController, TheLineTakesTheColourOfItsLoudnessRange)
{
    TestEditor editor;
    auto view = std::make_unique<LayeredTimeLineView>();
    view->addLayer (std::make_unique<TimeInvariantValueLayer> (HistoryLayerKeys::integrated));
    auto& line = *view->findLayer (HistoryLayerKeys::integrated);
    // A weak reference lets the test see the deletion without owning the controller. The last
    // argument decides when that happens: with false the controller is gone as soon as its layer
    // is, with true it is deleted on a later message turn.
    juce::WeakReference<ComponentViewControllerBase> controller (
        IntegratedLoudnessLayerColorController::attachTo (line, editor.settings, editor.published(), false));
    // Reads through `line`, which belongs to `view`, so it must not be called after
    // `view.reset()`.
    const auto lineColour = [&] { return line.findColour (TimeInvariantValueLayer::lineColourId); };

    struct Case
    {
        float loudness;
        juce::Colour colour;
    };
    // A limit belongs to the range above it: -23.0 is red, -23.1 still yellow. Values outside the
    // scale of -70 .. -13 take the colour at the nearer end, so -5 is red and -71 green.
    for (const auto& c : { Case { -23.0f, juce::Colours::red }, Case { -23.1f, juce::Colours::yellow }, Case { -13.0f, juce::Colours::red },
                           Case { -5.0f, juce::Colours::red }, Case { -71.0f, juce::Colours::green } })
    {
        editor.published().integrated.value = c.loudness;
        EXPECT_TRUE (pumpUntil ([&] { return lineColour() == c.colour; })) << c.loudness;
    }

    // Another description recolours at once, without a new value.
    auto bluer = exampleLoudnessColours();
    // The first colour is the one to change because the last loudness, -71, lies in its range; a
    // change to another colour would not show.
    bluer.colours.front() = juce::Colours::blue;
    editor.settings.setProperty (UIKeys::barMeterLoudnessColorDescription, juce::VariantConverter<ColoredScaleDescription>::toVar (bluer), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return lineColour() == juce::Colours::blue; }));

    // The controller goes with its layer; nothing polls for it afterwards.
    view.reset();
    EXPECT_EQ (controller.get(), nullptr);
    editor.published().integrated.value = -30.0f;
    // Leaves time for a leftover poll to run, which would now reach a deleted layer.
    pumpMessages (100);
}

TEST (IntegratedLoudnessLayerColorController, OneDeletedLaterStopsWithItsLayer)
{
    // A host may delete the editor and the processor at once: a controller still waiting for its
    // deletion must not read the published values that went with the processor.
    auto editor = std::make_unique<TestEditor>();
    auto view = std::make_unique<LayeredTimeLineView>();
    view->addLayer (std::make_unique<TimeInvariantValueLayer> (HistoryLayerKeys::integrated));
    juce::WeakReference<ComponentViewControllerBase> controller (
        IntegratedLoudnessLayerColorController::attachTo (*view->findLayer (HistoryLayerKeys::integrated), editor->settings,
                                                          editor->published(), true));
    pumpMessages (20);
    // A recolouring is on its way when the line goes.
    editor->settings.setProperty (UIKeys::barMeterLoudnessColorDescription, {}, nullptr);
    // No messages may be pumped from the property change above until the editor is gone. Otherwise
    // the pending recolouring and deletion would be done early, and the case under test would not
    // arise.
    view.reset();
    EXPECT_NE (controller.get(), nullptr) << "deleted on a later turn";
    // The processor is a member of the editor, so the published values go here while the
    // controller is still alive. The pumping that follows then runs what was queued, and the
    // controller has to get through it without them.
    editor.reset();
    EXPECT_TRUE (pumpUntil ([&] { return controller.get() == nullptr; }));
}
