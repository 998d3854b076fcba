/*
 * Drives the IOManager of a bare JUCE processor through changes of host layout, internal layout,
 * routing and labels, and checks what it reports afterwards. Each test builds a RecordingProcessor
 * with the same layout on its input and output bus, hands it to a manager and usually calls
 * updateFromProcessor() first, since that call takes the bus layout over. Effects are seen from
 * two sides: the strings logged by the processor show the release and prepare calls, and a
 * CountingListener shows the notifications. Routing maps are compared whole, disabled entries
 * included.
 */
#include "engine/interface/IOManager.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{

using Audio::IOManager;
using CS = juce::AudioChannelSet;

/** A processor that accepts any layout and records the manager's re-preparations. */
class RecordingProcessor : public juce::AudioProcessor
{
public:
    explicit RecordingProcessor (const CS& layout)
        : juce::AudioProcessor (BusesProperties().withInput ("Main", layout, true).withOutput ("Main", layout, true))
    {
    }

    const juce::String getName() const override { return "test"; }
    // The tests compare this text exactly: 48000.0 Hz and 512 samples must give "prepare 48000
    // 512".
    void prepareToPlay (double sampleRate, int blockSize) override { calls.add ("prepare " + juce::String (sampleRate) + " " + juce::String (blockSize)); }
    void releaseResources() override { calls.add ("release"); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    // Accepting everything lets the tests put mono, stereo or 5.1 on the buses without the
    // processor itself turning a layout down.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::StringArray calls;
};

// Counts callbacks, so a test can tell a notification sent at once from one that arrives only
// after the message queue is drained.
struct CountingListener : IOManager::Listener
{
    void connectionChanged() override { ++count; }
    int count = 0;
};

// Builds an expected routing map. A key packs two channel indices, one in the bits from 16 up and
// one in the low 16, so channel 1 to channel 1 is 1 << 16 | 1 = 65537; the bool says whether that
// route is on.
IOManager::IOMap diagonal (std::initializer_list<std::pair<std::uint64_t, bool>> entries)
{
    return IOManager::IOMap (entries.begin(), entries.end());
}

class IOManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_F (IOManagerTest, StereoHostBusGivesStereoBothWaysWithDiagonalRouting)
{
    RecordingProcessor processor (CS::stereo());
    IOManager manager (processor);
    CountingListener listener;
    manager.addListener (&listener);
    // Adding the same listener again must have no effect: the single update below has to raise the
    // count to 1, not 2.
    manager.addListener (&listener);

    manager.updateFromProcessor();
    EXPECT_EQ (manager.getExternalLayout(), CS::stereo());
    EXPECT_EQ (manager.getInternalLayout(), CS::stereo());
    EXPECT_EQ (manager.getExternalLabels(), juce::StringArray ("Left", "Right"));
    EXPECT_EQ (manager.getInternalLabels(), juce::StringArray ("L", "R"));
    EXPECT_EQ (manager.getIOMap(), diagonal ({ { 0, true }, { 65537, true } }));
    EXPECT_EQ (listener.count, 1) << "one notification, the listener registered once";
    EXPECT_TRUE (processor.calls.isEmpty()) << "an unprepared processor is not re-prepared";
    // The listener is declared after the manager and so destroyed before it; removing it keeps the
    // manager from holding a dangling pointer.
    manager.removeListener (&listener);
}

TEST_F (IOManagerTest, MonoHostBusFallsBackToTheSmallestSupportedLayout)
{
    RecordingProcessor processor (CS::mono());
    IOManager manager (processor);
    manager.updateFromProcessor();
    EXPECT_EQ (manager.getInternalLayout(), CS::stereo());
    // The route of channel 1 is present but off, because a mono bus has no second channel to feed
    // it.
    EXPECT_EQ (manager.getIOMap(), diagonal ({ { 0, true }, { 65537, false } }));
    EXPECT_EQ (manager.getInputFor (0), 0);
    // -1 means that no input is routed to this channel.
    EXPECT_EQ (manager.getInputFor (1), -1);
}

TEST_F (IOManagerTest, SurroundHostBusOverStereoInternalRoutesTheFirstTwo)
{
    RecordingProcessor processor (CS::create5point1());
    IOManager manager (processor);
    manager.setLayout (CS::stereo(), juce::dontSendNotification);
    manager.updateFromProcessor();
    // Set again after the update, so that the map below is checked against a stereo internal
    // layout whichever one the update chose.
    manager.setLayout (CS::stereo(), juce::dontSendNotification);

    // One entry for each of the six host channels, on only for the first two: channel 2, with key
    // 2 << 16 | 2 = 131074, is listed as off.
    IOManager::IOMap expected;
    for (std::uint64_t i = 0; i < 6; ++i)
        expected[i << 16 | i] = i < 2;
    EXPECT_EQ (manager.getIOMap(), expected);
}

TEST_F (IOManagerTest, PreparedProcessorIsReleasedAndPreparedAroundEveryChange)
{
    RecordingProcessor processor (CS::stereo());
    // Stores the rate and block size without calling prepareToPlay(), so the log is still empty
    // when the manager first updates.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    IOManager manager (processor);
    manager.updateFromProcessor();
    EXPECT_EQ (processor.calls, juce::StringArray ("release", "prepare 48000 512"));

    CountingListener listener;
    manager.addListener (&listener);
    processor.calls.clear();
    // Output 0 is now fed by input 0 and input 1 at once, which is the conflict that getInputFor()
    // has to settle below.
    manager.setMapEntry (1, 0, true, juce::dontSendNotification);
    EXPECT_EQ (processor.calls, juce::StringArray ("release", "prepare 48000 512"));
    EXPECT_EQ (listener.count, 1) << "setMapEntry notifies at once even without notification";
    EXPECT_EQ (manager.getInputFor (0), 0) << "the lower input wins";
    // With the route from input 0 switched off, input 1 is the one left for output 0. The count
    // may rise only once the messages are drained.
    manager.setMapEntry (0, 0, false, juce::sendNotificationAsync);
    EXPECT_EQ (listener.count, 1);
    orvala::test::drainMessages();
    EXPECT_EQ (listener.count, 2);
    EXPECT_EQ (manager.getInputFor (0), 1);

    // Unlike setMapEntry(), setLayout() respects dontSendNotification, so the count stays at 2.
    manager.setLayout (CS::create5point1(), juce::dontSendNotification);
    EXPECT_EQ (listener.count, 2);
    manager.removeListener (&listener);
}

TEST_F (IOManagerTest, ChannelLabelsNotifyOnlyWhenTheyChange)
{
    RecordingProcessor processor (CS::stereo());
    IOManager manager (processor);
    manager.updateFromProcessor();
    CountingListener listener;
    manager.addListener (&listener);

    // Channel 0 already carries "L" after the update, so nothing changes and nobody is told.
    manager.setChannelLabel (0, "L");
    EXPECT_EQ (listener.count, 0);
    // An index beyond the end appends: with two labels present, "Extra" lands at index 2, not 5.
    manager.setChannelLabel (5, "Extra");
    EXPECT_EQ (manager.getInternalLabels(), juce::StringArray ("L", "R", "Extra"));
    manager.setChannelLabel (-1, "x");
    EXPECT_EQ (manager.getInternalLabels().size(), 3);
    EXPECT_EQ (listener.count, 2);
    manager.removeListener (&listener);
}

TEST_F (IOManagerTest, SaveAndRestoreRoundTripAndDamagedTreesAreHarmless)
{
    RecordingProcessor processor (CS::create5point1());
    IOManager manager (processor);
    manager.updateFromProcessor();
    // A label that differs from the default, so the comparison after restoring shows that labels
    // come from the tree.
    manager.setChannelLabel (1, "Right side");
    juce::ValueTree tree ("IO");
    EXPECT_EQ (manager.save (tree), 0);

    // A stereo bus instead of 5.1: the restored layouts can match the first manager's only if they
    // were read from the tree.
    RecordingProcessor other (CS::stereo());
    IOManager restored (other);
    EXPECT_EQ (restored.restore (tree, juce::dontSendNotification), 0);
    EXPECT_EQ (restored.getExternalLayout(), manager.getExternalLayout());
    EXPECT_EQ (restored.getInternalLayout(), manager.getInternalLayout());
    EXPECT_EQ (restored.getInternalLabels(), manager.getInternalLabels());
    EXPECT_EQ (restored.getExternalLabels(), manager.getExternalLabels());
    EXPECT_EQ (restored.getIOMap(), manager.getIOMap());

    juce::ValueTree damaged ("IO");
    // Only 1 and 2, JUCE's numbers for left and right, are usable speakers here; the negative and
    // the huge value must be dropped, which leaves stereo.
    damaged.setProperty ("Int_Layout", juce::Array<juce::var> { -3, 1, 2, 2147483647 }, nullptr);
    // The list alternates key and flag. The last key, 65537, has no flag and is expected back as a
    // route that is off.
    damaged.setProperty ("IOMap", juce::Array<juce::var> { 0, true, 65537 }, nullptr);
    damaged.setProperty ("Ext_Layout", "not an array", nullptr);
    EXPECT_EQ (restored.restore (damaged, juce::dontSendNotification), 0);
    EXPECT_EQ (restored.getInternalLayout(), CS::stereo());
    // A property that is no array gives an empty external layout rather than keeping the one
    // restored before.
    EXPECT_EQ (restored.getExternalLayout().size(), 0);
    EXPECT_EQ (restored.getIOMap(), diagonal ({ { 0, true }, { 65537, false } }));
}

TEST_F (IOManagerTest, SupportedLayoutsAreFilteredUniqueAndEndWithTheHeightLayouts)
{
    const auto layouts = IOManager::getSupportedLayouts();
    // Stops the test here on a short list, since size() - 2 below is unsigned and would wrap
    // around.
    ASSERT_GE (layouts.size(), 3u);
    EXPECT_EQ (layouts[layouts.size() - 2], CS::create7point0point2());
    EXPECT_EQ (layouts.back(), CS::create7point1point2());
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        const auto& set = layouts[i];
        EXPECT_FALSE (set.isDiscreteLayout());
        // JUCE returns -1 as the order of a layout that is not ambisonic.
        EXPECT_LT (set.getAmbisonicOrder(), 0);
        // Mono being among the excluded layouts is why a mono host bus ends up with a stereo
        // internal layout in the test above.
        for (const auto& excluded : { CS::mono(), CS::quadraphonic(), CS::pentagonal(), CS::hexagonal(), CS::octagonal(),
                                      CS::create7point0SDDS(), CS::create7point1SDDS() })
            EXPECT_NE (set, excluded) << set.getDescription();
        for (size_t j = i + 1; j < layouts.size(); ++j)
            EXPECT_NE (set, layouts[j]) << "duplicate " << set.getDescription();
    }
    // Guards against filtering too much: the common layouts must still be offered.
    EXPECT_NE (std::find (layouts.begin(), layouts.end(), CS::stereo()), layouts.end());
    EXPECT_NE (std::find (layouts.begin(), layouts.end(), CS::create5point1()), layouts.end());
}

} // namespace
