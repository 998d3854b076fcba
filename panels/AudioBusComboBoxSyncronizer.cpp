/*
 * Translates between positions in a layout list and combo box items, in both directions. A
 * configuration change refills the box from the IOManager without notifying; a user's choice goes
 * through a confirmation that either sets the layout or refills the box. The list and the items
 * must be rebuilt together, since a selected id is used as an index into the list.
 */
#include "panels/AudioBusComboBoxSyncronizer.h"

#include "panels/MeasurementConfirmation.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

AudioBusComboBoxSyncronizer::AudioBusComboBoxSyncronizer (PanelHost& h, juce::WeakReference<juce::Component> box)
    : IOManagerListenerOnMessageThread (h.getIOManager()), host (h), comboBox (std::move (box))
{
    if (auto* b = getComboBox())
        b->addListener (this);
    rebuildItems();
}

AudioBusComboBoxSyncronizer::~AudioBusComboBoxSyncronizer()
{
    if (auto* b = getComboBox())
        b->removeListener (this);
}

AudioBusComboBoxSyncronizer* AudioBusComboBoxSyncronizer::attachTo (PanelHost& host, juce::ComboBox& box)
{
    return tulmar::ComponentOwnedObjectDeleteHelper<AudioBusComboBoxSyncronizer>::attach (
        box, std::make_unique<AudioBusComboBoxSyncronizer> (host, &box));
}

juce::ComboBox* AudioBusComboBoxSyncronizer::getComboBox() const
{
    return dynamic_cast<juce::ComboBox*> (comboBox.get());
}

void AudioBusComboBoxSyncronizer::rebuildItems()
{
    // Cleared before the box is looked up, so that no old layouts remain when the box has gone.
    layouts.clear();
    auto* box = getComboBox();
    if (box == nullptr)
        return;

    box->clear (juce::dontSendNotification);
    layouts = Audio::IOManager::getSupportedLayouts();
    const auto& current = ioManager.getInternalLayout();
    // Ids start at 1 because JUCE reserves 0 for "nothing selected". If the current layout is not
    // in the list, the box stays without a selection.
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        box->addItem (layouts[i].getDescription(), (int) i + 1);
        if (layouts[i] == current)
            box->setSelectedId ((int) i + 1, juce::dontSendNotification);
    }
}

void AudioBusComboBoxSyncronizer::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;
    const int id = box->getSelectedId();
    if (id < 1 || id > (int) layouts.size())
        return;

    // Copied, because a configuration change can rebuild the list while the question is still
    // open.
    const auto chosen = layouts[(size_t) id - 1];
    const juce::WeakReference<AudioBusComboBoxSyncronizer> self (this);
    MeasurementConfirmation::confirmIfMeasured (
        host, MeasurementConfirmation::layoutMessage,
        [self, chosen] {
            if (self != nullptr)
                self->ioManager.setLayout (chosen, juce::sendNotification);
        },
        [self] {
            // The box already shows the rejected choice, so it is refilled to select the layout
            // still in force.
            if (self != nullptr)
                self->rebuildItems();
        });
}
