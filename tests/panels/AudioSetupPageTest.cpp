/*
 * Drives the audio setup page and the synchronisers behind its combo boxes, with PanelTestHost as
 * their surroundings. Changes run both ways: a choice in the interface reaches the IO manager, the
 * engine or the devices, and a change made there shows up in the interface. While the host's state
 * says that there is measured data, routing, layout and sample-rate choices first open a dialog,
 * and take effect only on "OK". The answer may come after the box or strip that asked has gone,
 * and must then change nothing. Some tests build the whole page through AudioPageFixture, others
 * attach a synchroniser to a bare combo box.
 */
#include "panels/AudioBusComboBoxSyncronizer.h"
#include "panels/AudioDevicePropertyComboBoxSyncronizer.h"
#include "panels/BanneretSlider.h"
#include "panels/ChannelStripGroup.h"
#include "panels/MeasurementConfirmation.h"
#include "panels/SetupPanelFactory.h"

#include "FakeAudioDevices.h"
#include "PanelTestHost.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Layout::Section;
using State = Audio::RealtimeParameters::MeasurementState;
using Property = AudioDevicePropertyComboBoxSyncronizer::PropertyType;

namespace
{
// The whole setup panel on a host without a device manager, with shortcuts to the parts of its
// AUDIO page. The lookups search anew on each call, since a change of the channel count replaces
// the strips.
struct AudioPageFixture
{
    AudioPageFixture()
    {
        panel = SetupPanelFactory::create (host);
        // Size and layout give the sections real areas, which the test of the page and strip
        // heights compares.
        panel->setSize (700, 600);
        panel->layoutPages();
    }

    // A path names nested sections, with "*" for a level whose name does not matter. The result is
    // null if no section fits.
    Section* section (const juce::String& path) { return panel->getPageContentRoot().findSectionRecursive (path); }

    ChannelStrip* strip (int channel)
    {
        // Strips are named by their channel index, from 0. A missing strip gives null, as does a
        // section of another type.
        return dynamic_cast<ChannelStrip*> (section ("AUDIO/*/ChannelStripSection/" + juce::String (channel)));
    }

    int numStrips()
    {
        auto* group = section ("AUDIO/*/ChannelStripSection");
        // -1 tells a page without the group from a group without strips.
        return group != nullptr ? group->getChildren().size() : -1;
    }

    /** The control of row `title`'s "Content", at `index`. */
    template <typename ComponentType>
    ComponentType* rowControl (const juce::String& title, int index = 0)
    {
        auto* content = section ("AUDIO/*/" + title + "/Content");
        // Null for a missing row, an index past its controls or a control of another type, so
        // callers check the result before they use it.
        return content != nullptr && index < content->getChildren().size()
                 ? dynamic_cast<ComponentType*> (content->getChildren()[index]->getComponent())
                 : nullptr;
    }

    bool connected (std::uint64_t input, std::uint64_t output)
    {
        // An entry may be present but switched off, so finding the key alone does not mean
        // connected.
        const auto& map = io().getIOMap();
        const auto entry = map.find (Audio::IOManager::makeKey (input, output));
        return entry != map.end() && entry->second;
    }

    void disconnectAll()
    {
        // A copy, because setMapEntry changes the manager's map while this loop runs.
        const auto map = io().getIOMap();
        for (const auto& [key, on] : map)
            if (on)
                io().setMapEntry (key >> 16, key & 0xffff, false, juce::sendNotification);
    }

    Audio::IOManager& io() { return host.getIOManager(); }

    // Declared before the panel so that it is destroyed after it, as the panel was made with this
    // host.
    PanelTestHost host;
    std::unique_ptr<OnePageSectionComponent> panel;
};

void choose (juce::ComboBox& box, int id)
{
    // The synchronous notification runs the box's listeners before this returns, so tests can look
    // at the effect in the next line. Choosing the item that is already selected notifies nobody.
    box.setSelectedId (id, juce::sendNotificationSync);
}

int itemIdOf (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            return box.getItemId (i);
    // JUCE reserves 0 for "nothing selected", so it cannot be the id of an item.
    return 0;
}

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace

TEST (AudioBusComboBoxSyncronizer, AppliesAtOnceOrAfterConfirmationAndFollowsTheConfiguration)
{
    PanelTestHost host;
    juce::ComboBox box;
    // The synchroniser is not deleted here; it goes with the box it is attached to.
    auto* sync = AudioBusComboBoxSyncronizer::attachTo (host, box);
    auto& io = host.getIOManager();
    ASSERT_FALSE (sync->getLayouts().empty());
    EXPECT_EQ (box.getText(), io.getInternalLayout().getDescription());
    EXPECT_EQ (box.getNumItems(), (int) sync->getLayouts().size());

    // Nothing measured: applied at once.
    const int lcr = itemIdOf (box, juce::AudioChannelSet::createLCR().getDescription());
    // The host's state is still the initial one, which asks no question.
    choose (box, lcr);
    EXPECT_EQ (host.dialog(), nullptr);
    EXPECT_EQ (io.getInternalLayout(), juce::AudioChannelSet::createLCR());

    // Measured data: asked first; "Cancel" keeps the layout and shows it again.
    host.state = State::paused;
    const int surround = itemIdOf (box, juce::AudioChannelSet::create5point1().getDescription());
    choose (box, surround);
    ASSERT_NE (host.dialog(), nullptr);
    EXPECT_EQ (host.dialogText(), "Warning: Changing the channel layout will delete all current measurement data.  Do you wish to continue?");
    EXPECT_EQ (io.getInternalLayout(), juce::AudioChannelSet::createLCR()) << "unchanged while the question is open";
    ASSERT_TRUE (host.answerDialog ("Cancel"));
    EXPECT_EQ (io.getInternalLayout(), juce::AudioChannelSet::createLCR());
    // The box had already switched to the new item when the question opened, so "Cancel" has to
    // set it back.
    EXPECT_EQ (box.getSelectedId(), lcr);

    choose (box, surround);
    ASSERT_TRUE (host.answerDialog ("OK"));
    EXPECT_EQ (io.getInternalLayout(), juce::AudioChannelSet::create5point1());
    EXPECT_EQ (box.getSelectedId(), surround);

    // A change made elsewhere is shown.
    io.setLayout (juce::AudioChannelSet::stereo(), juce::sendNotification);
    // Shown without running the message loop, as the change was made on the message thread.
    EXPECT_EQ (box.getText(), juce::AudioChannelSet::stereo().getDescription());
}

TEST (AudioBusComboBoxSyncronizer, AnAnswerAfterTheBoxIsGoneDoesNothing)
{
    PanelTestHost host;
    // On the heap, so that it can be destroyed while its question is still open.
    auto box = std::make_unique<juce::ComboBox>();
    AudioBusComboBoxSyncronizer::attachTo (host, *box);
    host.state = State::measuring;
    choose (*box, itemIdOf (*box, juce::AudioChannelSet::createLCR().getDescription()));
    ASSERT_NE (host.dialog(), nullptr);
    box.reset();
    // Read after the box has gone and before the answer, so a difference could only come from the
    // answer.
    const auto before = host.getIOManager().getInternalLayout();
    ASSERT_TRUE (host.answerDialog ("OK"));
    EXPECT_EQ (host.getIOManager().getInternalLayout(), before);
}

TEST (AudioSetupPage, RoutingStripsShowAndStoreTheSources)
{
    AudioPageFixture f;
    // The two strips and the names "Left" and "Right" expected below depend on this layout.
    ASSERT_EQ (f.io().getInternalLayout(), juce::AudioChannelSet::stereo());
    auto* busLabel = f.rowControl<juce::Label> ("ROUTING", 0);
    ASSERT_NE (busLabel, nullptr);
    EXPECT_EQ (busLabel->getText(), "Stereo");
    EXPECT_NE (f.rowControl<juce::ComboBox> ("ROUTING", 1), nullptr);
    EXPECT_EQ (f.host.getDeviceManager(), nullptr);
    EXPECT_EQ (f.section ("AUDIO/*/DEVICE"), nullptr) << "no device rows without a device manager";

    // Starts from no connections at all, whatever routing a new IO manager has.
    f.disconnectAll();
    ASSERT_EQ (f.numStrips(), 2);
    auto* first = f.strip (0);
    auto* second = f.strip (1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getName(), "0");
    EXPECT_EQ (second->getName(), "1");
    EXPECT_EQ (first->getComboBox().getText(), "No Input");
    EXPECT_EQ (second->getComboBox().getText(), "No Input");
    EXPECT_EQ (itemTexts (first->getComboBox()), (juce::StringArray { "No Input", "Left", "Right" }));

    // A connection made in the IO manager, not in the box, must show in the box.
    f.io().setMapEntry (0, 0, true, juce::sendNotification);
    EXPECT_EQ (first->getComboBox().getText(), "Left");

    // Item 2 (the second host channel) on channel 0: (1 << 16) | 0 connected, the old source not.
    choose (first->getComboBox(), 2);
    EXPECT_TRUE (f.connected (1, 0));
    // A channel has one source when chosen through its strip, so the earlier one must be
    // disconnected as well.
    EXPECT_FALSE (f.connected (0, 0));
    EXPECT_EQ (first->getComboBox().getText(), "Right");

    // "No Input" only disconnects.
    choose (first->getComboBox(), ChannelStrip::noInputId);
    EXPECT_FALSE (f.connected (1, 0));

    // The label edits the channel's label.
    first->getLabel().setText ("Dialogue", juce::sendNotificationSync);
    EXPECT_EQ (f.io().getInternalLabels()[0], "Dialogue");
}

TEST (AudioSetupPage, TheChannelLabelTakesTheKeysAHostPassesOn)
{
    // A host that keeps the keyboard to itself (Ardour's "grab keyboard") takes the window
    // system's focus back as soon as the label's field takes it, and passes the keys on to the
    // window (handleFocusLoss and handleKeyPress: JUCE's answers to both).
    AudioPageFixture f;
    auto* strip = f.strip (0);
    ASSERT_NE (strip, nullptr);
    // Keyboard focus needs a real window with a peer, which the fixture's panel does not have by
    // itself.
    ScopedDesktopWindow onScreen (*f.panel);
    auto& label = strip->getLabel();
    label.showEditor();
    auto* field = label.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    // Asked for again on each turn, because the window system may grant the focus late.
    ASSERT_TRUE (pumpUntil ([&] { field->grabKeyboardFocus(); return field->hasKeyboardFocus (false); }, 30000));

    onScreen.getPeer().handleFocusLoss();
    // Runs what the focus loss has left in the message queue, so that an editor closing with a
    // delay would be closed by the next check.
    ASSERT_TRUE (drainMessages());
    ASSERT_TRUE (label.isBeingEdited()) << "the field stays while the keyboard is with another window";
    typeIntoWindow (onScreen.getPeer(), "Dialogue");
    EXPECT_TRUE (pumpUntil ([&] { return ! label.isBeingEdited(); }));
    EXPECT_EQ (label.getText(), "Dialogue");
    EXPECT_EQ (f.io().getInternalLabels()[0], "Dialogue");
}

TEST (AudioSetupPage, RoutingChangesWithMeasuredDataAreConfirmed)
{
    AudioPageFixture f;
    f.disconnectAll();
    // Input 0 feeds channel 1, so its strip starts at "Left" and a change to item 2 means input 1.
    f.io().setMapEntry (0, 1, true, juce::sendNotification);
    auto* strip = f.strip (1);
    ASSERT_EQ (strip->getComboBox().getText(), "Left");

    // Paused counts as having measured data, just as measuring does.
    f.host.state = State::paused;
    choose (strip->getComboBox(), 2);
    ASSERT_TRUE (f.host.answerDialog ("Cancel"));
    EXPECT_TRUE (f.connected (0, 1));
    EXPECT_FALSE (f.connected (1, 1));
    EXPECT_EQ (strip->getComboBox().getText(), "Left") << "the old source again";

    choose (strip->getComboBox(), 2);
    ASSERT_TRUE (f.host.answerDialog ("OK"));
    EXPECT_TRUE (f.connected (1, 1));

    // The strip goes (the layout changed its channel count) while its question is open.
    choose (strip->getComboBox(), ChannelStrip::noInputId);
    ASSERT_NE (f.host.dialog(), nullptr);
    // Going from 2 to 6 channels replaces the strips, so `strip` must not be used from here on.
    f.io().setLayout (juce::AudioChannelSet::create5point1(), juce::sendNotification);
    ASSERT_EQ (f.numStrips(), 6);
    // Taken after the layout change, which may itself alter the map; only the late answer is under
    // test.
    const auto routing = f.io().getIOMap();
    ASSERT_TRUE (f.host.answerDialog ("OK"));
    EXPECT_EQ (f.io().getIOMap(), routing);
}

TEST (AudioSetupPage, StripsAreMadeAnewOnlyWhenTheChannelCountChanges)
{
    AudioPageFixture f;
    // A SafePointer turns null when its component is deleted, which shows whether the strip was
    // replaced or kept.
    const juce::Component::SafePointer<juce::Component> firstBox (&f.strip (0)->getComboBox());
    const int pageHeight = f.section ("AUDIO")->getArea().getHeight();

    f.io().setLayout (juce::AudioChannelSet::stereo(), juce::sendNotification); // same count
    EXPECT_NE (firstBox.getComponent(), nullptr);

    f.io().setLayout (juce::AudioChannelSet::createLCR(), juce::sendNotification);
    EXPECT_EQ (firstBox.getComponent(), nullptr);
    EXPECT_EQ (f.numStrips(), 3);
    EXPECT_GT (f.section ("AUDIO")->getArea().getHeight(), pageHeight) << "the page grew";
    EXPECT_EQ (f.strip (2)->getArea().getHeight(), getDefaultRowHeight());

    // A change reported from another thread arrives on the message thread.
    std::thread other ([&] { f.io().setLayout (juce::AudioChannelSet::stereo(), juce::sendNotification); });
    // The call has ended here, but components may be changed only on the message thread, so the
    // strips follow once the loop below runs messages.
    other.join();
    EXPECT_TRUE (pumpUntil ([&] { return f.numStrips() == 2; }));
}

TEST (AudioSetupPage, InputGainIsTheEngineSetting)
{
    AudioPageFixture f;
    auto* gain = f.rowControl<tulmar::BanneretSlider> ("Input Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getNumThumbs(), 1);
    EXPECT_EQ (gain->getRangeStart(), -100.0f);
    EXPECT_EQ (gain->getRangeEnd(), 24.0f);

    gain->setThumbValue (0, -6.5f);
    // -6.5 has an exact float value, so nothing is lost on the way from the slider to the state's
    // double.
    EXPECT_DOUBLE_EQ ((double) f.host.engine.getState()[Audio::EngineKeys::audioInputGainInDB], -6.5);
    // The other direction: a change of the property moves the thumb.
    f.host.engine.getState().setProperty (Audio::EngineKeys::audioInputGainInDB, 3.0, nullptr);
    EXPECT_FLOAT_EQ (gain->getThumbValue (0), 3.0f);
}

TEST (AudioDevicePropertyComboBoxSyncronizer, BufferSizeTexts)
{
    // The time is samples / rate * 1000 with one decimal: 512 / 44100 gives 11.61, shown as 11.6,
    // and 64 / 96000 gives 0.67, shown as 0.7, so it is rounded and not cut off.
    const struct { int samples; double rate; const char* text; } cases[] = {
        { 512, 44100.0, "512 samples (11.6ms)" }, { 480, 48000.0, "480 samples (10.0ms)" }, { 64, 96000.0, "64 samples (0.7ms)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AudioDevicePropertyComboBoxSyncronizer::formatBufferSize (c.samples, c.rate), c.text);
}

TEST (AudioDevicePropertyComboBoxSyncronizer, ListsWhatTheDeviceOffersAndAsksWhileMeasuring)
{
    PanelTestHost host;
    juce::AudioDeviceManager devices;
    // Three device types for three cases: "Fake" mixes powers of two with 96 and 480, "Odd" has no
    // power of two, and "Inputs only" has no outputs.
    devices.addAudioDeviceType (std::make_unique<FakeDeviceType> ("Fake", juce::StringArray { "Out A" }, juce::StringArray { "In A", "In B" },
                                                                  juce::Array<double> { 44100.0, 48000.0 },
                                                                  juce::Array<int> { 64, 96, 128, 256, 480, 512 }));
    devices.addAudioDeviceType (std::make_unique<FakeDeviceType> ("Odd", juce::StringArray { "Out O" }, juce::StringArray { "In O" },
                                                                  juce::Array<double> { 48000.0 }, juce::Array<int> { 96, 192 }));
    devices.addAudioDeviceType (std::make_unique<FakeDeviceType> ("Inputs only", juce::StringArray(), juce::StringArray { "In X" },
                                                                  juce::Array<double> { 48000.0 }, juce::Array<int> { 256 }));
    // JUCE reports errors as text here, so an empty string means success.
    ASSERT_TRUE (devices.initialise (2, 2, nullptr, true).isEmpty());
    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = "In A";
    setup.sampleRate = 48000.0;
    // A size the device supports but the box will not list, as it is no power of two.
    setup.bufferSize = 480;
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_EQ (devices.getAudioDeviceSetup().bufferSize, 480);

    juce::ComboBox typeBox, inputBox, rateBox, sizeBox;
    auto* sizes = AudioDevicePropertyComboBoxSyncronizer::attachTo (host, devices, sizeBox, Property::bufferSize);
    AudioDevicePropertyComboBoxSyncronizer::attachTo (host, devices, typeBox, Property::deviceType);
    AudioDevicePropertyComboBoxSyncronizer::attachTo (host, devices, inputBox, Property::inputDevice);
    AudioDevicePropertyComboBoxSyncronizer::attachTo (host, devices, rateBox, Property::sampleRate);

    EXPECT_EQ (itemTexts (typeBox), (juce::StringArray { "Fake", "Odd" })) << "a type without outputs is not offered";
    EXPECT_EQ (typeBox.getText(), "Fake");
    EXPECT_EQ (itemTexts (inputBox), (juce::StringArray { "In A", "In B" }));
    EXPECT_EQ (inputBox.getText(), "In A");
    EXPECT_EQ (itemTexts (rateBox), (juce::StringArray { "44100 Hz", "48000 Hz" }));
    EXPECT_EQ (rateBox.getText(), "48000 Hz");
    EXPECT_EQ (sizes->getItemValues(), (juce::Array<juce::var> { 64, 128, 256, 512 })) << "powers of two only";
    // With 480 not among the items nothing can be selected; the current size appears as the box's
    // placeholder text instead.
    EXPECT_EQ (sizeBox.getSelectedId(), 0);
    EXPECT_EQ (sizeBox.getTextWhenNothingSelected(), "480 samples (10.0ms)");

    // While measuring the sample rate is asked for; "Cancel" shows the current rate again.
    host.state = State::measuring;
    // Item ids count from 1 in list order, so this is 44100 Hz.
    choose (rateBox, 1);
    ASSERT_EQ (host.dialogText(), "Warning: Changing the audio settings will reset the complete measurement.");
    ASSERT_TRUE (host.answerDialog ("Cancel"));
    EXPECT_EQ (devices.getAudioDeviceSetup().sampleRate, 48000.0);
    EXPECT_EQ (rateBox.getText(), "48000 Hz");
    choose (rateBox, 1);
    ASSERT_TRUE (host.answerDialog ("OK"));
    EXPECT_EQ (devices.getAudioDeviceSetup().sampleRate, 44100.0);
    // The device manager announces its changes through the message loop, so the box catches up
    // only when messages run.
    EXPECT_TRUE (pumpUntil ([&] { return rateBox.getText() == "44100 Hz"; }));

    // Another device type at once, even while measuring; every box follows.
    choose (typeBox, 2);
    EXPECT_EQ (host.dialog(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "Odd");
    // The power-of-two filter would leave this list empty, so it is not applied here.
    ASSERT_TRUE (pumpUntil ([&] { return sizes->getItemValues() == juce::Array<juce::var> { 96, 192 }; }))
        << "no power of two: all sizes";
    EXPECT_EQ (itemTexts (inputBox), juce::StringArray { "In O" });
}

TEST (AudioDevicePropertyComboBoxSyncronizer, AnAnswerAfterTheBoxIsGoneDoesNothingAndTheDevicesMayGoFirst)
{
    PanelTestHost host;
    // On the heap, so that the test can destroy it before the synchroniser is gone.
    auto devices = std::make_unique<juce::AudioDeviceManager>();
    devices->addAudioDeviceType (std::make_unique<FakeDeviceType> ("Fake", juce::StringArray { "Out A" }, juce::StringArray { "In A" },
                                                                   juce::Array<double> { 44100.0, 48000.0 }, juce::Array<int> { 512 }));
    ASSERT_TRUE (devices->initialise (2, 2, nullptr, true).isEmpty());
    const double before = devices->getAudioDeviceSetup().sampleRate;

    auto rateBox = std::make_unique<juce::ComboBox>();
    AudioDevicePropertyComboBoxSyncronizer::attachTo (host, *devices, *rateBox, Property::sampleRate);
    host.state = State::measuring;
    // Picks the rate that is not current, whichever the device opened with: the ids are 1 for
    // 44100 and 2 for 48000. Choosing the current one would open no dialog.
    choose (*rateBox, before == 44100.0 ? 2 : 1);
    ASSERT_NE (host.dialog(), nullptr);

    // The box goes; its synchroniser is deleted on a later turn, after the device manager.
    rateBox.reset();
    ASSERT_TRUE (host.answerDialog ("OK"));
    EXPECT_EQ (devices->getAudioDeviceSetup().sampleRate, before);
    // The deferred deletion runs in the pumping below, when the device manager no longer exists,
    // so the synchroniser must not reach for it while being destroyed.
    devices.reset();
    pumpMessages (50);
}

TEST (AudioDevicePropertyComboBoxSyncronizer, ASetupWithoutInputsGetsTheDefaultDevicesOnceWhileItStaysWithout)
{
    const auto inputsOf = [] (juce::AudioDeviceManager& devices) { return devices.getAudioDeviceSetup().inputChannels.countNumberOfSetBits(); };

    // A device opened without its inputs (it would meter silence): the default devices with all
    // their inputs instead; inputs switched off again later fall back once more.
    {
        PanelTestHost host;
        juce::AudioDeviceManager devices;
        // The raw pointer is kept to read the count of opens. The device manager owns the object
        // from the next line on, so the pointer is good as long as `devices` lives.
        auto* type = new FakeDeviceType ("Fake", juce::StringArray { "Out A" }, juce::StringArray { "In A", "In B" },
                                         juce::Array<double> { 48000.0 }, juce::Array<int> { 256 });
        devices.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type));
        // No inputs and two outputs asked for: this is the first open, and it yields a setup
        // without inputs.
        ASSERT_TRUE (devices.initialise (0, 2, nullptr, true).isEmpty());
        ASSERT_EQ (inputsOf (devices), 0);
        // With a device manager set, the panel gets its device rows, and their synchronisers do
        // the fall-back.
        host.deviceManager = &devices;

        const auto panel = SetupPanelFactory::create (host);
        EXPECT_EQ (inputsOf (devices), 2);
        EXPECT_EQ (devices.getAudioDeviceSetup().inputDeviceName, "In A");
        EXPECT_TRUE (pumpUntil ([&] { return type->opens >= 2; }));
        // Leaves time for an unwanted third open to happen before the exact count is checked.
        pumpMessages (100);
        EXPECT_EQ (type->opens, 2) << "opened once more, by the fall-back";

        auto setup = devices.getAudioDeviceSetup();
        setup.inputChannels.clear();
        // Without this the device manager would choose the default inputs by itself, and the empty
        // set would not last.
        setup.useDefaultInputChannels = false;
        ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
        ASSERT_EQ (inputsOf (devices), 0);
        // The setup had inputs in between, so the fall-back is allowed again. It is set off by the
        // manager's change message, hence the pumping.
        EXPECT_TRUE (pumpUntil ([&] { return inputsOf (devices) == 2; }));
    }

    // A default device without inputs is opened once, not on every refill nor on every rebuild.
    {
        PanelTestHost host;
        juce::AudioDeviceManager devices;
        auto* type = new FakeDeviceType ("Deaf", juce::StringArray { "Out D" }, juce::StringArray { "In D" },
                                         juce::Array<double> { 48000.0 }, juce::Array<int> { 256 });
        // The type still lists a device "In D", but that device opens without input channels, so
        // the fall-back cannot bring any.
        type->inputChannelNames.clear();
        devices.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type));
        ASSERT_TRUE (devices.initialise (2, 2, nullptr, true).isEmpty());
        ASSERT_EQ (type->opens, 1);
        host.deviceManager = &devices;

        const auto panel = SetupPanelFactory::create (host);
        pumpMessages (100);
        // One open from initialise and one from the single attempt to fall back. That attempt
        // causes a change message of its own, which must not start another.
        EXPECT_EQ (type->opens, 2);
        // Builds the page's content anew with new synchronisers, so the attempt has to be
        // remembered somewhere that outlives them.
        SetupPanelFactory::createContent (*panel, host);
        pumpMessages (100);
        EXPECT_EQ (type->opens, 2);
        EXPECT_EQ (inputsOf (devices), 0);
    }
}
