/*
 * Fills a combo box with the choices for one audio device property and applies the one the user
 * picks. refill() runs on construction, on each change message from the device manager and after a
 * declined confirmation; it stores the value behind each item in itemValues, at the item's index.
 * comboBoxChanged() looks the choice up there, puts it into a copy of the current setup and
 * applies that after confirmation. Items and itemValues must therefore keep the same order.
 */
#include "panels/AudioDevicePropertyComboBoxSyncronizer.h"

#include "panels/MeasurementConfirmation.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

AudioDevicePropertyComboBoxSyncronizer::AudioDevicePropertyComboBoxSyncronizer (PanelHost& h, juce::AudioDeviceManager& manager,
                                                                                juce::ComboBox& box, PropertyType t)
    : host (h), deviceManager (&manager), comboBox (&box), type (t)
{
    box.addListener (this);
    manager.addChangeListener (this);
    refill();
}

AudioDevicePropertyComboBoxSyncronizer::~AudioDevicePropertyComboBoxSyncronizer()
{
    detach();
}

// Can run twice: once from the Detacher and again from the destructor. The first run clears both
// pointers, so the second finds nothing to unregister.
void AudioDevicePropertyComboBoxSyncronizer::detach()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);
    deviceManager = nullptr;
    if (auto* box = dynamic_cast<juce::ComboBox*> (comboBox.get()))
        box->removeListener (this);
    comboBox = nullptr;
}

AudioDevicePropertyComboBoxSyncronizer* AudioDevicePropertyComboBoxSyncronizer::attachTo (PanelHost& host,
                                                                                          juce::AudioDeviceManager& manager,
                                                                                          juce::ComboBox& box, PropertyType t)
{
    using Helper = tulmar::ComponentOwnedObjectDeleteHelper<AudioDevicePropertyComboBoxSyncronizer>;
    // Lets the helper cut the object's ties to the device manager and the box before it deletes
    // the object.
    struct Detacher : Helper::Listener
    {
        void aboutToDeleteObject (juce::Component&, AudioDevicePropertyComboBoxSyncronizer* object) override
        {
            if (object != nullptr)
                object->detach();
        }
    };
    return Helper::attach (box, std::make_unique<AudioDevicePropertyComboBoxSyncronizer> (host, manager, box, t), true,
                           std::make_unique<Detacher>());
}

juce::String AudioDevicePropertyComboBoxSyncronizer::formatBufferSize (int samples, double sampleRate)
{
    // 512 samples at 48000 Hz give "512 samples (10.7ms)". A rate of 0 or less gives 0 ms instead
    // of a division by zero.
    const double ms = sampleRate > 0.0 ? (double) samples / sampleRate * 1000.0 : 0.0;
    return juce::String (samples) + " samples (" + juce::String (ms, 1) + "ms)";
}

void AudioDevicePropertyComboBoxSyncronizer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != nullptr && source == deviceManager)
        refill();
}

void AudioDevicePropertyComboBoxSyncronizer::refill()
{
    auto* box = dynamic_cast<juce::ComboBox*> (comboBox.get());
    if (box == nullptr || deviceManager == nullptr)
        return;

    const auto setup = host.getDefaultInputFallback().readSetup (*deviceManager);
    auto& types = deviceManager->getAvailableDeviceTypes();
    juce::AudioIODeviceType* currentType = nullptr;
    for (auto* t : types)
        if (t->getTypeName() == deviceManager->getCurrentAudioDeviceType())
            currentType = t;
    // A current type name that matches no entry falls back to the first type.
    if (currentType == nullptr && ! types.isEmpty())
        currentType = types.getFirst();
    auto* device = deviceManager->getCurrentAudioDevice();

    // Device types can be listed without an open device; the other properties dereference device
    // or currentType below. Returning before itemValues is cleared leaves the old items and their
    // values matched.
    if (type != PropertyType::deviceType && (device == nullptr || currentType == nullptr))
        return;

    itemValues.clear();
    juce::StringArray texts;
    int selected = -1;
    // Appends to both lists so that their indices agree. If several entries match the current
    // setting, the first one stays selected.
    const auto add = [&] (const juce::String& text, const juce::var& value, bool isCurrent) {
        if (isCurrent && selected < 0)
            selected = texts.size();
        texts.add (text);
        itemValues.add (value);
    };

    switch (type)
    {
        case PropertyType::deviceType:
            for (auto* t : types)
            {
                // JUCE requires a scan before a type is asked for its device names.
                t->scanForDevices();
                if (! t->getDeviceNames (false).isEmpty())
                    add (t->getTypeName(), t->getTypeName(), currentType != nullptr && t->getTypeName() == currentType->getTypeName());
            }
            break;

        case PropertyType::inputDevice:
            for (const auto& name : currentType->getDeviceNames (true))
                add (name, name, name == setup.inputDeviceName);
            break;

        case PropertyType::sampleRate:
            for (auto rate : device->getAvailableSampleRates())
                add (juce::String (rate, 0) + " Hz", rate, rate == setup.sampleRate);
            break;

        case PropertyType::bufferSize:
        {
            // Only powers of two are offered if the device has some: 64, 96, 128 becomes 64, 128,
            // while 441, 480 is kept whole. The check for size > 0 is needed because isPowerOfTwo
            // accepts 0.
            auto sizes = device->getAvailableBufferSizes();
            juce::Array<int> powersOfTwo;
            for (auto size : sizes)
                if (juce::isPowerOfTwo (size) && size > 0)
                    powersOfTwo.add (size);
            for (auto size : powersOfTwo.isEmpty() ? sizes : powersOfTwo)
                add (formatBufferSize (size, setup.sampleRate), size, size == setup.bufferSize);

            // A size in use that is not listed, such as 480 beside 64 and 128, cannot be selected.
            // The box then shows it as its text for no selection, "480 samples (10.0ms)" at 48000
            // Hz.
            const auto current = formatBufferSize (setup.bufferSize, setup.sampleRate);
            if (selected < 0 && box->getTextWhenNothingSelected() != current)
                box->setTextWhenNothingSelected (current);
            break;
        }
    }

    // Refilling must not notify, or it would arrive in comboBoxChanged() as if the user had chosen
    // something.
    box->clear (juce::dontSendNotification);
    for (int i = 0; i < texts.size(); ++i)
        box->addItem (texts[i], i + 1);
    // With no match, selected is -1 and the id becomes 0, which JUCE takes as no selection.
    box->setSelectedId (selected + 1, juce::dontSendNotification);
}

void AudioDevicePropertyComboBoxSyncronizer::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr || deviceManager == nullptr)
        return;
    // Starts from the current setup so that changing one property leaves the others as they are.
    auto setup = deviceManager->getAudioDeviceSetup();
    const int index = box->getSelectedItemIndex();
    const auto value = index >= 0 && index < itemValues.size() ? itemValues[index] : juce::var();

    switch (type)
    {
        case PropertyType::deviceType:
            // The setup structure has no field for the device type, so it is switched by its own
            // call and returns before the confirmation below.
            deviceManager->setCurrentAudioDeviceType (value.toString(), true);
            return;
        case PropertyType::inputDevice: setup.inputDeviceName = value.toString(); break;
        case PropertyType::sampleRate: setup.sampleRate = (double) value; break;
        case PropertyType::bufferSize: setup.bufferSize = (int) value; break;
    }

    // The answer may come after this object is deleted, so the callbacks hold a weak reference and
    // their own copy of the setup.
    const juce::WeakReference<AudioDevicePropertyComboBoxSyncronizer> self (this);
    MeasurementConfirmation::confirmIfMeasured (
        host, MeasurementConfirmation::audioSettingsMessage,
        [self, setup] {
            // Nothing when the box, and with it the device manager's page, has gone meanwhile.
            if (self != nullptr && self->deviceManager != nullptr)
                self->deviceManager->setAudioDeviceSetup (setup, true);
        },
        [self] {
            // The box still shows the declined choice; refilling selects the setting in use again.
            if (self != nullptr)
                self->refill();
        });
}
