// The time-line choice: at once without measured data, after a warning with them.

#include "ControllerTestSupport.h"

#include "engine/base/TimeLineKeys.h"
#include "ui/controllers/TimeLineGeneratorController.h"
#include "ui/toolkit/InternalDialog.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using State = Audio::RealtimeParameters::MeasurementState;

namespace
{
// Searches depth first and returns the first match in child order, or null. A child is tested
// before its own descendants, so of two nested matches the outer one is found.
template <typename Child>
Child* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Child*> (child))
            return found;
        if (auto* found = findChild<Child> (*child))
            return found;
    }
    return nullptr;
}
} // namespace

TEST (TimeLineGeneratorController, ChoosingATimeLineAsksFirstWhenItResetsAMeasurement)
{
    TestEditor editor;
    // A ValueTree handle shares the engine's data, so the reads below see what the controller has
    // written.
    auto state = editor.engine.getState();
    state.setProperty (Audio::EngineKeys::timelineGenerationType, Audio::TimeLineKeys::hostTime.toString(), nullptr);
    juce::ComboBox box;
    editor.addAndMakeVisible (box);
    TimeLineGeneratorController controller (editor.engine);
    controller.setComboBox (box);
    ASSERT_EQ (box.getNumItems(), 3);
    // Joined into one string, the texts check wording and order together: ids 1, 2 and 3 are HOST,
    // SYSTEM and ELAPSED.
    EXPECT_EQ (box.getItemText (0) + box.getItemText (1) + box.getItemText (2), "HOSTSYSTEMELAPSED");
    EXPECT_EQ (box.getSelectedId(), 1);

    // Nothing measured: at once.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (state.getProperty (Audio::EngineKeys::timelineGenerationType).toString(), "systemTime");

    // A measurement exists: a warning first; "Cancel" keeps the time line and the selection.
    editor.published().measurementState.value.store (State::paused);
    box.setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (editor.overlays.getNumLiveOverlays(), 1);
    auto* dialog = findChild<Dialog::InternalDialog> (editor);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getButton (0)->getButtonText() + dialog->getButton (1)->getButtonText(), "OKCancel");
    // Button 1 is "Cancel". Calling its handler directly needs no mouse, and the box must go back
    // from 3 to 2.
    dialog->getButton (1)->onClick();
    EXPECT_EQ (state.getProperty (Audio::EngineKeys::timelineGenerationType).toString(), "systemTime");
    EXPECT_EQ (box.getSelectedId(), 2);

    // A change made elsewhere reselects.
    state.setProperty (Audio::EngineKeys::timelineGenerationType, Audio::TimeLineKeys::processedSampleCounter.toString(), nullptr);
    // Unlike the user's choice, a change in the state reaches the box through the message loop.
    EXPECT_TRUE (pumpUntil ([&] { return box.getSelectedId() == 3; }));

    // The dropped-file measurement offers no host time; a host time selects nothing there.
    TestEditor offline (true);
    offline.engine.getState().setProperty (Audio::EngineKeys::timelineGenerationType, Audio::TimeLineKeys::hostTime.toString(), nullptr);
    juce::ComboBox fileBox;
    TimeLineGeneratorController fileController (offline.engine);
    fileController.setComboBox (fileBox);
    EXPECT_EQ (fileBox.getNumItems(), 2);
    EXPECT_EQ (fileBox.getItemText (0), "SYSTEM");
    // A ComboBox reports 0 when no item is selected.
    EXPECT_EQ (fileBox.getSelectedId(), 0);
}
