/*
 * Writes the description of the IOManager's external layout into a label, once on construction and
 * again on each connection change. The label is held by a SafePointer, so a notification after its
 * deletion does nothing.
 */
#include "panels/AudioBusLabelSyncronizer.h"

#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

AudioBusLabelSyncronizer::AudioBusLabelSyncronizer (Audio::IOManager& manager, juce::Label& l)
    : IOManagerListenerOnMessageThread (manager), label (&l)
{
    connectionChangedOnMessageThread();
}

AudioBusLabelSyncronizer* AudioBusLabelSyncronizer::attachTo (Audio::IOManager& manager, juce::Label& l)
{
    return tulmar::ComponentOwnedObjectDeleteHelper<AudioBusLabelSyncronizer>::attach (
        l, std::make_unique<AudioBusLabelSyncronizer> (manager, l));
}

void AudioBusLabelSyncronizer::connectionChangedOnMessageThread()
{
    if (label != nullptr)
        label->setText (ioManager.getExternalLayout().getDescription(), juce::dontSendNotification);
}
