/*
 * Keeps a combo box and the engine's time-line property in step, with the property as the source
 * of truth. A user's pick goes through comboBoxChanged(), which writes the property at once or
 * after a confirmation, and the property's listener then refills the box. A refused pick leaves
 * the property alone and refills the box from it. Refills send no notification, so they do not
 * loop back into comboBoxChanged().
 */
#include "ui/controllers/TimeLineGeneratorController.h"

#include "engine/base/EngineKeys.h"
#include "engine/base/TimeLineKeys.h"
#include "ui/controllers/ControllerHost.h"
#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/OverlayManager.h"

TimeLineGeneratorController::TimeLineGeneratorController (Audio::Engine& engineToUse)
    : engine (engineToUse),
      engineState (engine.getState()),
      timelineGenerationType (engineState, Audio::EngineKeys::timelineGenerationType, nullptr)
{
    propertyListener.listenTo (timelineGenerationType, [this] { updateComboBox(); }, ValueTreePropertyListener::whenChanged);
    if (! engine.isOfflineInstance())
        options.set (Audio::TimeLineKeys::hostTime, "HOST");
    options.set (Audio::TimeLineKeys::systemTime, "SYSTEM");
    options.set (Audio::TimeLineKeys::processedSampleCounter, "ELAPSED");
}

TimeLineGeneratorController::~TimeLineGeneratorController()
{
    // Cleared first, so a dialog button pressed later finds a null reference instead of this
    // object.
    masterReference.clear();
    if (comboBox != nullptr)
        comboBox->removeListener (this);
}

void TimeLineGeneratorController::setComboBox (juce::ComboBox& box)
{
    comboBox = &box;
    box.addListener (this);
    updateComboBox();
}

void TimeLineGeneratorController::updateComboBox()
{
    if (comboBox == nullptr)
        return;
    comboBox->clear (juce::dontSendNotification);
    for (int i = 0; i < options.size(); ++i)
        comboBox->addItem (options.getValueAt (i).toString(), i + 1);
    // CachedValue refreshes from its own tree listener, which may run after the one that led here,
    // so the property is read again.
    timelineGenerationType.forceUpdateOfCachedValue();
    select (timelineGenerationType.get());
}

void TimeLineGeneratorController::select (const juce::Identifier& kind)
{
    // A kind that is not offered gives -1 and so item id 0, JUCE's empty selection. Offline,
    // without "HOST", "ELAPSED" has index 1 and id 2.
    const int index = kind.isValid() ? options.indexOf (kind) : -1;
    comboBox->setSelectedId (index + 1, juce::dontSendNotification);
}

void TimeLineGeneratorController::comboBoxChanged (juce::ComboBox* box)
{
    if (comboBox == nullptr)
        return;
    const int selected = comboBox->getSelectedId();
    if (selected <= 0 || selected > options.size())
        return;

    const auto kind = options.getName (selected - 1);
    timelineGenerationType.forceUpdateOfCachedValue();
    if (kind == timelineGenerationType.get())
        return;

    juce::WeakReference<TimeLineGeneratorController> self (this);
    auto switchTimeLine = [self, kind]
    {
        if (auto* controller = self.get())
            controller->timelineGenerationType = kind;
    };
    // The box already shows the new entry by now, so cancelling has to put the old one back.
    auto takeBack = [self]
    {
        if (auto* controller = self.get())
            controller->updateComboBox();
    };

    if (engine.getRealtimeParameters().measurementState.value.load() == Audio::RealtimeParameters::idle)
    {
        switchTimeLine();
        return;
    }

    // A measurement exists: the switch resets it, so ask first.
    auto* host = ControllerHost::findFor (box);
    const Dialog::Config config { dialogTitle, dialogMessage, { { "OK", switchTimeLine, false }, { "Cancel", takeBack, true } } };
    if (host == nullptr || ! host->getOverlayManager().showDialog (Dialog::createUIDialog (config), true))
        takeBack();
}
