// The processor and its engine state: settings, accepted layouts, preparation, the per-block step,
// engine resets, layout changes and the 24-hour limit.

#include "engine/units/ContiniousAudioSampleCacheRestorable.h"
#include "support/AllocationCounter.h"
#include "support/EngineProbe.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

namespace
{

using Audio::PluginProcessor;

using Audio::RealtimeParameters;
using CS = juce::AudioChannelSet;
using orvala::test::drainMessages;
using orvala::test::pumpMessages;
using orvala::test::pumpUntil;
using orvala::test::TestPlayHead;

/** A processor prepared like a host does, fed from the test's thread. */
class Engine
{
public:
    // The play head is set before anything is prepared, so the first block already finds a
    // transport. `setHostLayout` checks with an ASSERT, which ends that function alone: a refused
    // layout is reported as a failure while the constructor goes on.
    explicit Engine (bool offline = false, CS layout = CS::stereo()) : processor (offline)
    {
        processor.setPlayHead (&playHead);
        if (layout != CS::stereo())
            setHostLayout (layout);
    }

    ~Engine() { processor.releaseResources(); }

    PluginProcessor::Impl::TestProbe& impl() { return probe; }
    RealtimeParameters& parameters() { return probe.realtimeParameters; }

    // The rate and block size are stored first, since `feedSine` reads the rate back from the
    // processor. With `nonRealtime` results can be read as soon as `processBlock` returns; without
    // it a worker thread measures, and a test has to wait for its block counts.
    void prepare (double sampleRate = 48000.0, int blockSize = 512, bool nonRealtime = true)
    {
        processor.setNonRealtime (nonRealtime);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        this->blockSize = blockSize;
    }

    void setHostLayout (const CS& layout)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (processor.setBusesLayout (buses)) << layout.getDescription();
    }

    /** Feeds `seconds` of a sine at `dbfs` on every channel, advancing the transport. */
    void feedSine (double seconds, double dbfs = -23.0, int onlyChannel = -1)
    {
        // A JUCE processor's rate is 0 until it is set, so before `prepare` this feeds no sample
        // at all.
        const double rate = processor.getSampleRate();
        const auto total = (int) std::llround (seconds * rate);
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        const double gain = orvala::test::dbToGain (dbfs);
        for (int done = 0; done < total; done += blockSize)
        {
            // The last block is cut short: 0.1 s at 48000 is 4800 samples, which are nine blocks
            // of 512 and one of 192.
            const int n = std::min (blockSize, total - done);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();
            for (int ch = 0; ch < channels; ++ch)
                if (onlyChannel < 0 || ch == onlyChannel)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, (float) (gain * std::sin (2.0 * orvala::test::pi * 1000.0 * (double) (sinePhase + i) / rate)));
            // The phase runs on across calls, also while the transport stands, so a sine fed in
            // several calls has no step at the seams unless its level changes.
            sinePhase += n;
            processor.processBlock (buffer, midi);
            // Moved after the block, so the processor sees the time of the block's first sample. A
            // stopped transport stays in place while the audio goes on.
            if (playHead.playing)
                playHead.timeInSamples += n;
        }
    }

    /** Feeds `audio` in blocks of the prepared size, advancing the transport. */
    void feed (const juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        for (int done = 0; done < audio.getNumSamples(); done += blockSize)
        {
            const int n = std::min (blockSize, audio.getNumSamples() - done);
            juce::AudioBuffer<float> block (audio.getNumChannels(), n);
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, audio, ch, done, n);
            processor.processBlock (block, midi);
            if (playHead.playing)
                playHead.timeInSamples += n;
        }
    }

    /** For tests of a day's jump, which are not about the log: once the log has written a row,
        such a jump has it look through the whole empty day row by row (minutes under TSan on a
        loaded machine). */
    void withoutLog() { impl().constantLogger.setLoggingEnabled (false); }

    void setProperty (const juce::Identifier& key, const juce::var& value)
    {
        // Written straight to the tree, with no undo manager. Listeners may act only when messages
        // are delivered, so a test that needs the effect drains the messages first.
        impl().engineState.setProperty (key, value, nullptr);
    }

    // Declared before the processor, which holds a pointer to it, so that it is destroyed later.
    // The probe refers to the processor and, declared after it, goes first.
    TestPlayHead playHead;
    PluginProcessor processor;
    PluginProcessor::Impl::TestProbe probe { processor };
    // The size of the blocks that are fed. `prepare` sets it to the prepared size; a test may
    // change it afterwards to play a host whose blocks are longer or shorter than it announced.
    int blockSize = 512;
    juce::int64 sinePhase = 0;
};

class PluginProcessorTest : public ::testing::Test
{
protected:
    // JUCE has to be up before the first processor is made. The tests of the threaded suite have
    // no fixture and make the same call themselves.
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_F (PluginProcessorTest, FreshEngineTreeHoldsTheDefaultSettings)
{
    for (bool offline : { false, true })
    {
        Engine engine (offline);
        const auto& tree = engine.impl().engineState;
        EXPECT_EQ (tree.getType().toString(), "Engine");
        EXPECT_FALSE ((bool) tree["shouldMeasure"]);
        EXPECT_TRUE ((bool) tree["syncToHostMode"]);
        EXPECT_EQ ((float) tree["audioInputGainInDB"], 0.0f);
        // The one default here that depends on the kind of instance: a real-time one follows the
        // host's time, an offline one counts the samples it has processed.
        EXPECT_EQ (tree["timelineGenerationType"].toString(), offline ? "processedSampleCounter" : "hostTime");
        // Absent at first, so setting it to a number later counts as a change.
        EXPECT_FALSE (tree.hasProperty ("resetAllSignal"));
        EXPECT_EQ (engine.processor.getName(), "ORVALA");
        EXPECT_EQ (engine.parameters().errorId.value.load(), 0);
    }
}

TEST_F (PluginProcessorTest, HostStateCarriesNothing)
{
    Engine engine;
    juce::MemoryBlock state;
    engine.processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
    const char garbage[] = "not a state";
    // The text and its closing zero make 12 bytes. The engine gives the host an empty state and
    // ignores what it is handed, so the measure switch stays at its default.
    engine.processor.setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_FALSE ((bool) engine.impl().engineState["shouldMeasure"]);
}

TEST_F (PluginProcessorTest, InputGainFollowsItsSettingLater)
{
    Engine engine;
    // -6 dB is 10^(-6 / 20) = 0.5011872. The entry at -100 dB pins the floor: the plain formula
    // would give 0.00001 there, ten times the tolerance, so an exact 0 shows that the setting is
    // cut off to silence.
    const std::pair<float, float> cases[] = { { -6.0f, 0.5011872f }, { 0.0f, 1.0f }, { -100.0f, 0.0f }, { -140.0f, 0.0f } };
    for (auto [db, gain] : cases)
    {
        engine.setProperty ("audioInputGainInDB", db);
        drainMessages();
        EXPECT_NEAR (engine.impl().inputGain.load(), gain, 1e-6f) << db;
    }
}

struct LayoutCase
{
    const char* name;
    CS in;
    CS out;
    juce::PluginHostType::HostType host;
    juce::AudioProcessor::WrapperType wrapper;
    bool supported;
};

TEST_F (PluginProcessorTest, AcceptedLayoutsDependOnTheHost)
{
    using H = juce::PluginHostType;
    using W = juce::AudioProcessor;
    // In and out must be equal: 7.0.2 to 7.1.2 is refused though each is accepted with itself. Ten
    // channels pass and twelve do not. The host narrows this further: Premiere takes the two
    // height layouts but not 5.1, and Live is refused 5.1 under VST while it gets it under VST3.
    const LayoutCase cases[] = {
        { "stereo", CS::stereo(), CS::stereo(), H::UnknownHost, W::wrapperType_VST3, true },
        { "stereo to mono", CS::stereo(), CS::mono(), H::UnknownHost, W::wrapperType_VST3, false },
        { "mono", CS::mono(), CS::mono(), H::UnknownHost, W::wrapperType_VST3, true },
        { "5.1", CS::create5point1(), CS::create5point1(), H::UnknownHost, W::wrapperType_VST3, true },
        { "5.1 in Premiere", CS::create5point1(), CS::create5point1(), H::AdobePremierePro, W::wrapperType_VST3, false },
        { "7.0.2 in Premiere", CS::create7point0point2(), CS::create7point0point2(), H::AdobePremierePro, W::wrapperType_VST3, true },
        { "7.1.2 in Premiere", CS::create7point1point2(), CS::create7point1point2(), H::AdobePremierePro, W::wrapperType_VST3, true },
        { "stereo in Premiere", CS::stereo(), CS::stereo(), H::AdobePremierePro, W::wrapperType_VST3, true },
        { "5.1 in Live under VST", CS::create5point1(), CS::create5point1(), H::AbletonLive11, W::wrapperType_VST, false },
        { "5.1 in Live under VST3", CS::create5point1(), CS::create5point1(), H::AbletonLive11, W::wrapperType_VST3, true },
        { "7.1.4 (12 channels)", CS::create7point1point4(), CS::create7point1point4(), H::UnknownHost, W::wrapperType_VST3, false },
        { "7.0.2 to 7.1.2", CS::create7point0point2(), CS::create7point1point2(), H::UnknownHost, W::wrapperType_VST3, false },
        { "disabled", CS::disabled(), CS::disabled(), H::UnknownHost, W::wrapperType_VST3, false },
    };
    Engine engine;
    for (const auto& c : cases)
    {
        // Replacing this function plays another host without running in one. It keeps a reference
        // to the case, which is valid for as long as the engine exists, because `cases` is
        // declared before it.
        engine.processor.hostIdentity = [&c] { return PluginProcessor::HostIdentity { c.host, c.wrapper }; };
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (engine.processor.checkBusesLayoutSupported (layout), c.supported) << c.name;
    }
}

TEST_F (PluginProcessorTest, AProcessorNobodyWatchesFromTheStartPollsNoProfilesAndRelaxesItsWorker)
{
    for (const bool watched : { true, false })
    {
        Audio::PluginProcessor processor (false, watched);
        Audio::PluginProcessor::Impl::TestProbe probe (processor);
        EXPECT_EQ (probe.profileManager.getPollIntervalMs() > 0, watched);
        EXPECT_EQ (probe.worker.isRelaxed(), ! watched);
        // Either way the active profile is reported once: the log names it.
        EXPECT_TRUE (orvala::test::pumpUntil ([&] { return probe.constantLogger.getNote().startsWith ("profile: "); }));

        // A switch reaches the engine's own subscribers without polls too: the log's profile
        // line, the report's checker and the units' gates.
        const auto* checker = probe.reportGenerator.getChecker();
        probe.profileManager.activeProfileId = "AGCOM 219/09/CSP";
        EXPECT_TRUE (orvala::test::pumpUntil ([&] { return probe.constantLogger.getNote() == "profile: AGCOM 219/09/CSP"; }));
        // Read without a wait of its own: by the time the note has changed, the report must have
        // its new checker too.
        EXPECT_NE (probe.reportGenerator.getChecker(), checker);
    }
}

TEST_F (PluginProcessorTest, PreparationSizesRingValuesAndReportsPerChannelNames)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    auto& impl = engine.impl();
    EXPECT_EQ (impl.worker.getSampleCapacity(), 96000 + 512) << "two seconds of samples and a block";
    EXPECT_EQ (impl.worker.getWaitIntervalMs(), Audio::ThreadedAudioProcessing<juce::AudioPlayHead::PositionInfo>::minimumWakeIntervalMs);
    // 48000 / 512 = 93.75, rounded up to a whole number of blocks.
    EXPECT_EQ (engine.parameters().blocksPerSecond.value.load(), 94);
    ASSERT_EQ (engine.parameters().truePeaks.size(), 2);
    EXPECT_EQ (engine.parameters().truePeaks[0].identifier.getLongName(), "True Peak [0]");
    EXPECT_EQ (engine.parameters().truePeaksPPM[1].identifier.getShortName(), "TP ppm [1]");
    EXPECT_TRUE (impl.prepared.load());
    EXPECT_EQ (impl.measurementBuffer.getNumChannels(), 2);
    EXPECT_EQ (impl.measurementBuffer.getNumSamples(), 512);
    EXPECT_EQ (impl.correlationLeftChannel, 0);
    EXPECT_EQ (impl.correlationRightChannel, 1);
    // The meters exist after preparation alone, before a block has arrived.
    EXPECT_NE (impl.integratedMomentaryUnit.getInstance(), nullptr);
    EXPECT_NE (impl.dialogUnit.getInstance(), nullptr);
    EXPECT_NE (impl.truePeakUnit.getInstance(), nullptr);
}

TEST_F (PluginProcessorTest, InterfaceReportsPreparationMarksAndTheMeasuredRange)
{
    for (bool offline : { false, true })
    {
        Engine engine (offline);
        auto& face = engine.processor.getEngine();
        EXPECT_EQ (face.isOfflineInstance(), offline);
        EXPECT_EQ (&face.getRealtimeParameters(), &engine.parameters());
        EXPECT_EQ (face.getState(), engine.impl().engineState);
        EXPECT_EQ (face.getBlockRate(), 0u) << "before the first preparation";
        EXPECT_FALSE (face.isPrepared());
        EXPECT_FALSE (face.getMeasuredRange().has_value());
        EXPECT_FALSE (face.getRealtimeParameters().isRestoringState.value.load());

        engine.prepare (44100.0, 1000);
        EXPECT_EQ (face.getBlockRate(), 45u) << "ceil (44100 / 1000)";
        EXPECT_TRUE (face.isPrepared());
        EXPECT_FALSE (face.isReinitialisationPending());

        engine.setProperty ("shouldMeasure", true);
        engine.playHead.playing = true;
        engine.feedSine (1.0);
        const auto measured = face.getMeasuredRange();
        ASSERT_TRUE (measured.has_value());
        EXPECT_GT (measured->end.samples, measured->start.samples);

        // The real clock runs in this test. A block lasts 1000 / 44100 s, about 23 ms, so there
        // are some 45 ms, two block durations, in which the request still counts as made amid
        // flowing blocks.
        engine.impl().connectionChanged();
        EXPECT_TRUE (face.isReinitialisationPending()) << "blocks are flowing: the worker resets before its next one";
        // 0.05 s are 2205 samples, so three blocks. The first takes the reset, and together they
        // are shorter than a loudness block of 0.4 s, so the measured range is still empty
        // afterwards.
        engine.feedSine (0.05);
        EXPECT_FALSE (face.isReinitialisationPending());
        EXPECT_FALSE (face.getMeasuredRange().has_value()) << "the reset forgot what was measured";
    }
}

TEST_F (PluginProcessorTest, RepeatedPreparationKeepsTheMeasurement)
{
    Engine engine;
    engine.prepare();
    engine.playHead.playing = true;
    engine.feedSine (3.0);
    const float integrated = engine.parameters().integrated.value;
    ASSERT_GT (integrated, -30.0f);
    const auto range = engine.parameters().hostTimeRange.value.load();
    auto* meter = engine.impl().integratedMomentaryUnit.getInstance();

    // Prepared once more with the figures it already has. The values are compared exactly and the
    // meter by its address, so a meter that was rebuilt and happened to read alike would be
    // noticed.
    engine.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (engine.parameters().integrated.value.load(), integrated);
    EXPECT_EQ (engine.parameters().hostTimeRange.value.load(), range);
    EXPECT_EQ (engine.impl().integratedMomentaryUnit.getInstance(), meter);
}

TEST_F (PluginProcessorTest, TransportDrivesTheMeasurementState)
{
    Engine engine;
    engine.prepare();
    auto& rp = engine.parameters();

    // The transport stands while audio comes in. Lock to host is on by default, so no measurement
    // starts, but the true peak is read all the same.
    engine.feedSine (0.1);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::idle) << "nothing measured yet";
    EXPECT_GT (rp.overallMaxTruePeak.value.load(), -100.5f) << "the plain true-peak unit runs while idle";

    engine.playHead.playing = true;
    // 960 samples, two blocks. The state changes in the block itself, whereas the switch in the
    // settings tree follows through a message and has to be waited for.
    engine.feedSine (0.02);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring) << "measuring in the starting block";
    EXPECT_TRUE (pumpUntil ([&] { return (bool) engine.impl().engineState["shouldMeasure"]; }))
        << "the worker's decision reaches the settings tree on the message thread";
    engine.feedSine (1.0);

    engine.playHead.playing = false;
    engine.feedSine (0.02);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::paused);
    EXPECT_TRUE (pumpUntil ([&] { return ! (bool) engine.impl().engineState["shouldMeasure"]; }));
    EXPECT_GT (rp.totalAggregatedTimeInSeconds.value.load(), 1.0);
}

TEST_F (PluginProcessorTest, SystemTimeLineStartingWhilePausedClearsTheSwitch)
{
    Engine engine;
    // Set and delivered before preparation. On the host's time line a second start goes on
    // measuring; on the system's time line it does not, so the state is still paused at the end.
    engine.setProperty ("timelineGenerationType", "systemTime");
    drainMessages();
    engine.prepare();
    engine.playHead.playing = true;
    engine.feedSine (0.5);
    engine.playHead.playing = false;
    engine.feedSine (0.05);
    ASSERT_EQ (engine.parameters().measurementState.value.load(), RealtimeParameters::paused);

    engine.playHead.playing = true;
    engine.feedSine (0.05);
    EXPECT_EQ (engine.parameters().measurementState.value.load(), RealtimeParameters::paused);
}

TEST_F (PluginProcessorTest, OfflineInstanceCountsAsAlwaysPlaying)
{
    Engine engine (true);
    // The host gives no position at all. An offline instance needs none to count as playing, so
    // the measurement runs once the switch is set.
    engine.playHead.hasPosition = false;
    engine.prepare();
    engine.setProperty ("shouldMeasure", true);
    // 48000 samples are 93 blocks of 512 and one of 384. The published time is the start of that
    // last block, 93 * 512 = 47616.
    engine.feedSine (1.0);
    EXPECT_EQ (engine.parameters().measurementState.value.load(), RealtimeParameters::measuring);
    EXPECT_EQ (engine.parameters().hostTime.value.load().samples, 93 * 512)
        << "the processed-sample time line counts the measured samples before the last block";
}

TEST_F (PluginProcessorTest, RoutingUsesTheLowestEnabledInputAndSilencesMissingOnes)
{
    Engine engine;
    engine.prepare();
    auto& io = engine.impl().ioManager;
    // The arguments are the input, the output and whether they are joined. After the three calls
    // output 0 has inputs 0 and 1, of which the lower counts, and output 1 has input 5 alone,
    // which gives silence.
    io.setMapEntry (1, 0, true, juce::dontSendNotification); // input 1 also feeds output 0
    io.setMapEntry (1, 1, false, juce::dontSendNotification);
    io.setMapEntry (5, 1, true, juce::dontSendNotification); // no such input in a stereo block

    engine.feedSine (0.3, -6.0, 1); // signal on input 1 only
    auto& rp = engine.parameters();
    EXPECT_LT (rp.maxTruePeaks[0].value.load(), -99.0f) << "output 0 takes input 0, which is silent";
    EXPECT_LT (rp.maxTruePeaks[1].value.load(), -99.0f) << "output 1's input is not in the block";

    // With input 0 taken off, input 1 is the lowest one left for output 0. The maximum there was
    // silence so far, so the new reading can only come from this second feed.
    io.setMapEntry (0, 0, false, juce::dontSendNotification);
    engine.feedSine (0.3, -6.0, 1);
    EXPECT_NEAR (rp.maxTruePeaks[0].value.load(), -6.0f, 0.5f) << "now input 1 feeds output 0";
}

TEST_F (PluginProcessorTest, EngineResetReturnsValuesToTheirDefaultsAndFlipsTheSignal)
{
    Engine engine;
    engine.prepare();
    engine.playHead.playing = true;
    engine.feedSine (2.0);
    auto& rp = engine.parameters();
    ASSERT_GT (rp.momentaryMax.value.load(), -30.0f);
    const bool signal = rp.hasBeenResetSignal.value;
    const double measured = rp.totalAggregatedTimeInSeconds.value;

    std::ostringstream captured;
    // The reset writes its steps to the error stream, and their order is checked. The stream's own
    // buffer is put back straight afterwards, because `captured` ends with the test.
    auto* old = std::cerr.rdbuf (captured.rdbuf());
    {
        // A reset changes what the worker works on, so its lock is held during the call. The inner
        // block lets go of it before the values are read.
        const juce::ScopedLock sl (engine.impl().worker.getLock());
        engine.impl().updateFromProfileAndLayout (true);
    }
    std::cerr.rdbuf (old);

    EXPECT_EQ (captured.str(), "resetAll\n/w units\n");
    EXPECT_NE (rp.hasBeenResetSignal.value.load(), signal);
    EXPECT_EQ (rp.momentaryMax.value.load(), -120.0f);
    EXPECT_EQ (rp.shortTermMax.value.load(), -120.0f);
    EXPECT_EQ (rp.integrated.value.load(), -120.0f);
    // A loudness range is a width and cannot be negative, so -1 can stand for no measurement where
    // the levels use -120.
    EXPECT_EQ (rp.lra.value.load(), -1.0f);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::idle);
    EXPECT_EQ (rp.hostTime.value.load(), (Audio::Time { 0, 48000.0 }));
    EXPECT_EQ (rp.totalAggregatedTimeInSeconds.value.load(), measured) << "no reset clears the aggregated time";

    const juce::ScopedLock sl (engine.impl().worker.getLock());
    // The signal has flipped once by now. Another flip would bring it back to its first value, so
    // that it still differs shows that this reset left it alone.
    engine.impl().updateFromProfileAndLayout (false);
    EXPECT_NE (rp.hasBeenResetSignal.value.load(), signal) << "a reset without the signal leaves it";
}

TEST_F (PluginProcessorTest, ResetRequestIsDeferredWhileBlocksFlowAndImmediateOtherwise)
{
    Engine engine;
    std::atomic<std::int64_t> now { 1000000 };
    // A clock that stands still makes the outcome certain: however long the test takes, the last
    // block came 0 ms ago until `now` is moved on. It is set before preparation, so that no block
    // is timed by the real clock.
    engine.impl().clockInMs = [&] { return now.load(); };
    engine.prepare();
    engine.setProperty ("shouldMeasure", true);
    drainMessages();
    engine.feedSine (0.05);

    auto& rp = engine.parameters();
    const bool signal = rp.hasBeenResetSignal.value;
    engine.impl().connectionChanged();
    EXPECT_EQ (engine.impl().pendingReset.load(), 2) << "a block came less than two block durations ago";
    // The switch goes off with the request itself, without waiting for the worker to take the
    // reset.
    EXPECT_FALSE ((bool) engine.impl().engineState["shouldMeasure"]);
    // 0.011 s are 528 samples, a block of 512 and one of 16, and the waiting reset is taken with
    // them.
    engine.feedSine (0.011);
    EXPECT_EQ (engine.impl().pendingReset.load(), 0);
    EXPECT_NE (rp.hasBeenResetSignal.value.load(), signal) << "the worker flips the signal once for the deferred reset";

    // Two blocks of 512 last 21.3 ms, so a second without one is far beyond the limit and the
    // reset runs inside the call.
    now += 1000;
    const bool before = rp.hasBeenResetSignal.value;
    engine.impl().connectionChanged();
    EXPECT_EQ (engine.impl().pendingReset.load(), 0);
    EXPECT_NE (rp.hasBeenResetSignal.value.load(), before) << "no blocks for long: reset at once";
}

TEST_F (PluginProcessorTest, ResetWhileTheTransportRollsStartsAfreshOnlyWithLockToHost)
{
    struct ResetCase
    {
        const char* name;
        bool offline;
        bool lockToHost;
        bool measuresAgain;
    };
    const ResetCase cases[] = {
        { "lock to host", false, true, true },
        { "lock to host off", false, false, false },
        { "file meter", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Engine engine (c.offline);
        std::atomic<std::int64_t> now { 1000000 };
        engine.impl().clockInMs = [&] { return now.load(); }; // blocks always just came: resets are deferred
        engine.prepare();
        engine.setProperty ("syncToHostMode", c.lockToHost);
        // With lock to host off the transport starts nothing, so the switch is set by hand. The
        // reset clears it, and as nothing sets it again the meter stays idle in that case.
        if (! c.lockToHost)
            engine.setProperty ("shouldMeasure", true); // the user starts it
        drainMessages();
        engine.playHead.playing = true;
        // The old material is 10 dB quieter than what follows the reset, so any of it still
        // counted would pull the integrated loudness down.
        engine.feedSine (2.0, -30.0);
        auto& rp = engine.parameters();
        ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);

        // The request takes effect when the change is delivered, so the messages are drained
        // before the pending mark is read.
        engine.setProperty ("resetAllSignal", 1); // the Reset command
        drainMessages();
        ASSERT_EQ (engine.impl().pendingReset.load(), 2);
        // Exactly one block, so the state read next is that of the very block in which the reset
        // ran.
        engine.feedSine (512.0 / 48000.0, -20.0); // the block that takes the reset
        const auto expected = c.measuresAgain ? RealtimeParameters::measuring : RealtimeParameters::idle;
        EXPECT_EQ (rp.measurementState.value.load(), expected) << "in the reset block";

        engine.feedSine (1.0, -20.0);
        drainMessages();
        // After the drain a little more is fed, so that a late change of the switch by message
        // would show in the state too.
        engine.feedSine (0.1, -20.0);
        EXPECT_EQ (rp.measurementState.value.load(), expected) << "a second later";
        EXPECT_EQ ((bool) engine.impl().engineState["shouldMeasure"], c.measuresAgain);
        if (c.measuresAgain)
        {
            // A 1 kHz sine at -20 dBFS on two channels reads about -20 LUFS: its mean square is 3
            // dB lower, and the second channel adds 3 dB. With the two seconds at -30 still
            // counted the result would be near -23.8.
            EXPECT_NEAR (rp.integrated.value.load(), -20.0f, 0.2f) << "the new second alone";
            EXPECT_NEAR (rp.momentary.value.load(), -20.0f, 0.2f);
        }
        else
        {
            EXPECT_EQ (rp.integrated.value.load(), -120.0f);
        }
    }
}

TEST (PluginProcessorThreaded, AResetWithBlocksQueuedCountsNoneOfThemAfterItAndTheLogGoesOn)
{
    // A worker that nobody watches takes its blocks a second at a time; a watched one a few at a
    // time. Either way blocks from before a reset may still be queued when it is asked for: at
    // once (no block measured for a while) or deferred (blocks just came).
    struct Case
    {
        const char* name;
        bool watched;
        bool blocksJustCame;
    };
    const Case cases[] = {
        { "relaxed, at once", false, false },
        { "relaxed, deferred", false, true },
        { "watched, at once", true, false },
        { "watched, deferred", true, true },
    };

    orvala::test::ensureJuceStarted();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        orvala::test::ScratchFolder folder;
        Engine engine;
        std::atomic<std::int64_t> now { 1000000 };
        engine.impl().clockInMs = [&] { return now.load(); };
        // Prepared for real time, so the blocks go through the ring to the worker thread, and the
        // test waits for them before it reads results.
        engine.prepare (48000.0, 512, false);
        engine.processor.getEngine().setWatched (c.watched);
        auto& worker = engine.impl().worker;
        auto& logger = engine.impl().constantLogger;
        logger.setFile (folder.get().getChildFile ("ConstLog.log"));
        ASSERT_TRUE (pumpUntil ([&] { return logger.getNote().startsWith ("profile: "); })); // its own segment otherwise
        // The two counts meet when the ring is empty. This thread is the one that feeds, so the
        // number handed over stands still during the wait.
        const auto drained = [&] { return pumpUntil ([&] { return worker.getNumProcessedBlocks() == worker.getNumHandedOverBlocks(); }); };
        // Has the log look for due rows now and waits up to 5 s for the file, so the rows do not
        // depend on when the log would look by itself.
        const auto logNow = [&] {
            logger.checkDue();
            ASSERT_TRUE (logger.waitUntilWritten (5000));
        };

        engine.playHead.playing = true;
        engine.feedSine (2.0, -30.0);
        ASSERT_TRUE (drained());
        logNow();

        // The first feed ended at sample 96000 and half a second is queued below, so this is
        // 120000.
        const auto resetAt = engine.playHead.timeInSamples + 24000; // after the blocks queued below
        {
            // Holding the worker's lock keeps the next blocks queued while the reset is asked for.
            const juce::ScopedLock sl (worker.getLock());
            // Louder than everything else in this test: one of these blocks counted after the
            // reset would lift the maxima to about -10.
            engine.feedSine (0.5, -10.0);
            // Ten seconds on, no block counts as recent and the reset runs inside
            // `connectionChanged`. With the clock left alone it waits for the worker, which the
            // held lock keeps from taking it yet.
            if (! c.blocksJustCame)
                now += 10000;
            engine.impl().connectionChanged();
            EXPECT_EQ (engine.impl().pendingReset.load() != 0, c.blocksJustCame);
            logNow(); // at once, the reset's position 0 is published now
        }
        engine.feedSine (1.5, -20.0);
        ASSERT_TRUE (drained());
        logNow();

        auto& rp = engine.parameters();
        EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);
        const auto measured = engine.processor.getEngine().getMeasuredRange();
        ASSERT_TRUE (measured.has_value());
        EXPECT_GE (measured->start.samples, resetAt) << "the new measurement begins after the reset";
        EXPECT_NEAR (rp.momentaryMax.value.load(), -20.0f, 0.3f) << "nothing louder from before the reset";
        EXPECT_NEAR (rp.overallMaxTruePeak.value.load(), -20.0f, 0.3f);

        const auto log = logger.getFile().loadFileAsString();
        // 96000 samples are 2 s. This row belongs to the second in which the reset fell and has to
        // be in the file although the reset publishes position 0.
        EXPECT_TRUE (log.contains ("\r\n00:00:02:000;96000;")) << "the row of the reset's second:\n" << log;
        EXPECT_EQ (log.indexOf ("date: "), log.lastIndexOf ("date: ")) << "one segment goes on across the reset:\n" << log;
        engine.processor.releaseResources();
    }
}

TEST (PluginProcessorThreaded, PreparationAtAnotherRateMeasuresTheQueuedBlocksFirst)
{
    // A host that prepares again without releasing first: the blocks queued at the old rate are
    // measured at it before the ring is rebuilt.
    orvala::test::ensureJuceStarted();
    Engine engine;
    engine.prepare (48000.0, 512, false);
    engine.processor.getEngine().setWatched (false);
    engine.playHead.playing = true;
    auto& worker = engine.impl().worker;
    auto& rp = engine.parameters();
    engine.feedSine (0.5);
    ASSERT_TRUE (pumpUntil ([&] { return worker.getNumProcessedBlocks() == worker.getNumHandedOverBlocks(); }));
    // The second fed next has 48000 samples, which count as 48000 / 44100 = 1.088 s at the new
    // rate. That is why the difference is compared with 1.0 at a tolerance of 0.1.
    const double before = rp.totalAggregatedTimeInSeconds.value.load();

    {
        // The lock keeps the worker off, so the second fed here is still queued when the host
        // prepares again. JUCE's critical sections can be entered again by the thread that holds
        // them, so preparation may take the same lock and empty the queue on this thread.
        const juce::ScopedLock sl (worker.getLock());
        engine.feedSine (1.0);
        const auto queued = worker.getNumHandedOverBlocks();
        ASSERT_LT (worker.getNumProcessedBlocks(), queued);
        engine.processor.setRateAndBufferSizeDetails (44100.0, 512);
        engine.processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (worker.getNumProcessedBlocks(), queued) << "every queued block was taken";
    }
    EXPECT_EQ (worker.getNumDroppedBlocks(), 0u);
    // (Counted in seconds of the processor's rate, which the host has set to the new one.)
    EXPECT_NEAR (rp.totalAggregatedTimeInSeconds.value.load() - before, 1.0, 0.1) << "and measured";
    EXPECT_EQ (worker.getSampleRate(), 44100.0);
}

TEST_F (PluginProcessorTest, LV2HostTellingItsPositionOnceKeepsMeasuringAndTheTimeMoving)
{
    // JUCE's processor takes its wrapper type from this setting while it is constructed. The
    // setting is put back at once, so that processors made later are not taken for LV2 ones.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    Engine engine;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (engine.processor.wrapperType, juce::AudioProcessor::wrapperType_LV2);
    engine.prepare();
    engine.playHead.playing = true;
    engine.playHead.timeInSamples = 48000;
    auto& rp = engine.parameters();

    for (int block = 0; block < 100; ++block)
    {
        engine.feedSine (512.0 / 48000.0);
        engine.playHead.hasPosition = false; // told on the first block only
        ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring) << block;
        // Block 0 carries the told 48000, and block 99 must stand at 48000 + 99 * 512 = 98688,
        // worked out from the block lengths alone.
        ASSERT_EQ (rp.hostTime.value.load().samples, 48000 + block * 512) << block;
    }
    EXPECT_NEAR (rp.momentary.value.load(), -23.0f, 0.2f);
}

TEST_F (PluginProcessorTest, LV2StopToldBySpeedAloneStopsTheMeasurementWhereTheTransportStands)
{
    // JUCE's LV2 client reads a time:Position holding only a speed of 0 as a position with
    // nothing set but "not playing".
    class SpeedOnlyStop : public juce::AudioPlayHead
    {
    public:
        // Hands out a position once and then nothing, like a host that speaks only when its
        // transport changes.
        juce::Optional<PositionInfo> getPosition() const override { return std::exchange (next, {}); }
        mutable juce::Optional<PositionInfo> next;
    } host;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    Engine engine;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Takes the place of the helper's own play head, whose time `feedSine` may still move without
    // effect. `host` is declared before the engine and so outlives it.
    engine.processor.setPlayHead (&host);
    engine.prepare();
    juce::AudioPlayHead::PositionInfo rolling;
    rolling.setIsPlaying (true);
    rolling.setTimeInSamples (48000);
    host.next = rolling;
    engine.feedSine (1.0);
    auto& rp = engine.parameters();
    ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);
    const juce::int64 stoppedAt = 48000 + 48000; // told at 1 s, a second later

    host.next = juce::AudioPlayHead::PositionInfo {};
    // Half a second of audio after the stop must not move the time: it stays at 48000 + 48000 =
    // 96000.
    engine.feedSine (0.5);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::paused) << "lock to host stops the measurement";
    EXPECT_TRUE (pumpUntil ([&] { return ! (bool) engine.impl().engineState["shouldMeasure"]; }));
    EXPECT_EQ (rp.hostTime.value.load().samples, stoppedAt) << "the time stands where the transport stopped";
}

TEST_F (PluginProcessorTest, LV2TransportIsForgottenAtTheHostsPreparationButNotAtTheEnginesOwn)
{
    for (const bool byHost : { true, false })
    {
        SCOPED_TRACE (byHost ? "the host releases and prepares" : "a routing change re-prepares");
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        Engine engine;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        engine.prepare();
        engine.playHead.playing = true;
        engine.feedSine (512.0 / 48000.0);
        engine.playHead.hasPosition = false; // told once
        engine.feedSine (0.5);
        auto& rp = engine.parameters();
        ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);

        // Both branches lead to another preparation with the same figures. What differs is who
        // asks for it: a host tells its transport again afterwards, so the old one is dropped, but
        // it does not know of the engine's own preparation, so there the carried state has to live
        // on.
        if (byHost)
        {
            engine.processor.releaseResources();
            engine.processor.prepareToPlay (48000.0, 512);
        }
        else
        {
            engine.impl().ioManager.setMapEntry (1, 0, true, juce::dontSendNotification);
        }
        engine.feedSine (0.1);
        EXPECT_EQ (rp.hostIsPlaying.value.load(), ! byHost) << "a host tells its transport afresh after preparing";
    }
}

TEST_F (PluginProcessorTest, RealTimeBlocksShorterThanPreparedAreAllMeasured)
{
    // LV2 hosts prepare for their longest block and deliver their period: Ardour prepares 8192
    // samples and runs 1024. The ring must still hold a second of them.
    Engine engine;
    engine.prepare (48000.0, 8192, false);
    engine.blockSize = 1024;
    engine.playHead.playing = true;
    engine.feedSine (1024 / 48000.0); // the first block's reset may take its time
    ASSERT_TRUE (pumpUntil ([&] { return engine.impl().worker.getNumProcessedBlocks() == 1; }));
    for (int round = 0; round < 30; ++round) // 3 s, at about the pace of the audio
    {
        // 4800 samples a round, four blocks of 1024 and one of 704. The sleep that follows is as
        // long as they are, so the worker is not flooded, and a dropped block would mean that the
        // ring is too small for such blocks.
        engine.feedSine (0.1);
        juce::Thread::sleep (100);
    }
    EXPECT_TRUE (pumpUntil ([&] { return engine.impl().worker.getNumProcessedBlocks() * 1024 >= 3 * 48000; }));
    EXPECT_EQ (engine.impl().worker.getNumDroppedBlocks(), 0u);
    EXPECT_NEAR (engine.parameters().integrated.value.load(), -23.0f, 0.1f);
    EXPECT_NEAR (engine.parameters().momentary.value.load(), -23.0f, 0.1f);
}

TEST_F (PluginProcessorTest, ResetAllSignalChangesGiveOneResetPerDelivery)
{
    Engine engine;
    std::atomic<std::int64_t> now { 1000000 };
    engine.impl().clockInMs = [&] { return now.load(); };
    engine.prepare();
    now += 10000;
    auto& rp = engine.parameters();
    const bool signal = rp.hasBeenResetSignal.value;
    // The three changes are made before messages run, so they arrive in one delivery.
    engine.setProperty ("resetAllSignal", 1);
    engine.setProperty ("resetAllSignal", 2);
    engine.setProperty ("resetAllSignal", 3);
    drainMessages();
    EXPECT_NE (rp.hasBeenResetSignal.value.load(), signal) << "exactly one reset, so the signal flipped once";
}

TEST_F (PluginProcessorTest, ProfileSwitchResetsOnlyWhenTheUnitsPropertiesDiffer)
{
    Engine engine;
    std::atomic<std::int64_t> now { 1000000 };
    engine.impl().clockInMs = [&] { return now.load(); };
    engine.prepare();
    auto& impl = engine.impl();
    // The first profile's own arrival has to be over before the signal is noted, or its effects
    // could be mistaken for those of a switch.
    ASSERT_TRUE (pumpUntil ([&] { return impl.constantLogger.getNote() == "profile: ITU-R BS.1770-4"; }));
    EXPECT_NE (impl.reportGenerator.getChecker(), nullptr);

    now += 10000; // no blocks for long: a reset would run at once
    auto& rp = engine.parameters();
    const bool signal = rp.hasBeenResetSignal.value;
    const auto* checker = impl.reportGenerator.getChecker();
    impl.profileManager.activeProfileId = "EBU R128 ('11)"; // the same gates as the first profile
    ASSERT_TRUE (pumpUntil ([&] { return impl.constantLogger.getNote() == "profile: EBU R128 ('11)"; }));
    // The note has changed by now, so the switch was delivered, and the unchanged signal is not
    // merely read too early.
    EXPECT_EQ (rp.hasBeenResetSignal.value.load(), signal) << "equal algorithm properties: no reset";
    EXPECT_NE (impl.reportGenerator.getChecker(), checker) << "the report judges against the new profile";

    impl.profileManager.activeProfileId = "AGCOM 219/09/CSP"; // another relative gate
    ASSERT_TRUE (pumpUntil ([&] { return impl.constantLogger.getNote() == "profile: AGCOM 219/09/CSP"; }));
    EXPECT_NE (rp.hasBeenResetSignal.value.load(), signal);
    // The new relative gate of -8 LU, against the -10 LU of BS.1770-4, makes the units' properties
    // differ and so causes the reset.
    EXPECT_EQ ((int) impl.integratedMomentaryUnit.getProperties()["relativeGatingThresholdInLU"], -8);
}

TEST_F (PluginProcessorTest, HostLayoutChangesRebuildTheMeasurement)
{
    for (const auto& layout : { CS::mono(), CS::stereo(), CS::create5point1() })
    {
        Engine engine;
        engine.prepare();
        // Asked for after a first preparation in stereo, so the second one has to rebuild the
        // buffers and values for the new number of channels. The stereo case changes nothing and
        // serves as a control.
        engine.setHostLayout (layout);
        engine.processor.prepareToPlay (48000.0, 512);
        auto& impl = engine.impl();
        EXPECT_EQ (impl.ioManager.getExternalLayout(), layout) << layout.getDescription();
        EXPECT_EQ (impl.ioManager.getInternalLayout(), layout) << layout.getDescription();
        EXPECT_EQ (impl.measurementBuffer.getNumChannels(), layout.size());
        EXPECT_EQ (engine.parameters().maxTruePeaks.size(), layout.size());
        EXPECT_EQ (impl.truePeakWithHistoryUnit.getNumChannels(), layout.size());

        // The editor sees the same through the engine's interface.
        const auto& face = engine.processor.getEngine();
        // As many bits as channels, with the highest at the last channel, means a set without
        // gaps: six channels give bits 0 to 5.
        EXPECT_EQ (face.getActiveChannels().countNumberOfSetBits(), layout.size());
        EXPECT_EQ (face.getActiveChannels().getHighestBit(), layout.size() - 1);
        EXPECT_EQ (face.getChannelNames().size(), layout.size());
        EXPECT_EQ (face.getChannelNames()[0], CS::getAbbreviatedChannelTypeName (layout.getTypeOfChannel (0)));

        engine.playHead.playing = true;
        engine.feedSine (1.0, -20.0);
        EXPECT_NEAR (engine.parameters().overallMaxTruePeak.value.load(), -20.0f, 0.3f) << layout.getDescription();
    }
}

TEST_F (PluginProcessorTest, TwentyFourHourLimitSuspendsTheMeasurement)
{
    Engine engine;
    engine.withoutLog();
    engine.prepare();
    engine.playHead.playing = true;
    engine.feedSine (1.0);
    EXPECT_EQ (engine.parameters().errorId.value.load(), 0);

    // The host clock jumps a day ahead: the measured span now exceeds 24 hours.
    engine.playHead.timeInSamples += (juce::int64) 48000 * 86400;
    engine.feedSine (1.0);
    engine.feedSine (0.02);
    EXPECT_EQ (engine.parameters().errorId.value.load(), 1);
    EXPECT_EQ (engine.parameters().measurementState.value.load(), RealtimeParameters::paused);

    const juce::ScopedLock sl (engine.impl().worker.getLock());
    // A reset lifts the suspension but keeps the error code, so the code alone does not tell
    // whether measuring is suspended now.
    engine.impl().updateFromProfileAndLayout (true);
    EXPECT_FALSE (engine.impl().measuringSuspended.load());
    EXPECT_EQ (engine.parameters().errorId.value.load(), 1) << "a reset leaves the error code";
}

TEST_F (PluginProcessorTest, TwentyFourHourLimitCountsWhatWasMeasuredNotWhatTheHostRolled)
{
    // Lock to host off and the measure switch off: the host rolls for almost a day unmeasured.
    Engine engine;
    engine.withoutLog();
    engine.prepare();
    engine.setProperty ("syncToHostMode", false);
    ASSERT_TRUE (drainMessages());
    engine.playHead.playing = true;
    engine.feedSine (0.5);
    // The cast comes first so that the product is made in 64 bits: 48000 * 86399 is 4147152000,
    // more than a 32-bit int holds.
    engine.playHead.timeInSamples = (juce::int64) 48000 * 86399;
    engine.feedSine (0.5);
    auto& rp = engine.parameters();
    ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::idle);

    engine.setProperty ("shouldMeasure", true);
    ASSERT_TRUE (drainMessages());
    // The host's clock runs from 86399.5 s to 86401.5 s here, past a whole day, while the
    // measurement itself begins at the first of these. A limit taken from the host's time since
    // its start would be hit.
    engine.feedSine (2.0);
    EXPECT_EQ (rp.errorId.value.load(), 0) << "two seconds were measured";
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);
}

TEST_F (PluginProcessorTest, AStopBeforeTheFirstLoudnessBlockKeepsTheTruePeakMaxima)
{
    Engine engine;
    engine.prepare();
    engine.playHead.playing = true;
    // 0.3 s hold three true-peak blocks of 0.1 s but are shorter than the first loudness block of
    // 0.4 s, so there is a maximum and no measured range yet.
    engine.feedSine (0.3);
    auto& rp = engine.parameters();
    const float maximum = rp.overallMaxTruePeak.value.load();
    ASSERT_NEAR (maximum, -23.0f, 0.3f);
    ASSERT_FALSE (engine.processor.getEngine().getMeasuredRange().has_value()) << "no loudness block yet";

    engine.playHead.playing = false;
    engine.feedSine (0.1);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::paused) << "true peak was measured";
    EXPECT_EQ (rp.overallMaxTruePeak.value.load(), maximum);
    EXPECT_EQ (rp.maxTruePeaks[0].value.load(), maximum);

    {
        const juce::ScopedLock sl (engine.impl().worker.getLock());
        engine.impl().updateFromProfileAndLayout (true);
    }
    engine.feedSine (0.1);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::idle) << "nothing measured since the reset";
}

TEST_F (PluginProcessorTest, HostJumpMovesTheNextValidResultTime)
{
    Engine engine;
    engine.prepare();
    engine.playHead.playing = true;
    engine.feedSine (1.0);
    // The transport stands at 48000, so the jump lands on 528000, which is 48000 * 11. The bound
    // below leaves two blocks of 512 as tolerance.
    engine.playHead.timeInSamples += 48000 * 10;
    engine.feedSine (0.02);
    auto& rp = engine.parameters();
    const auto jump = rp.hostTimeAfterJump.value.load();
    EXPECT_GE (jump.samples, 48000 * 11 - 1024);
    // For a while after a jump the loudness windows hold audio from both sides of it, so the next
    // valid result has to lie later than the jump itself.
    EXPECT_GT (rp.nextValidResultTime.value.load().samples, jump.samples);
}

TEST_F (PluginProcessorTest, NoAllocationOnTheAudioThreadAfterPreparation)
{
    // Without the build option nothing is counted, and a result of 0 would prove nothing.
    if (! orvala::test::allocationCountingEnabled())
        GTEST_SKIP() << "configure with -DORVALA_COUNT_ALLOCATIONS=ON to count allocations";

    Engine engine;
    engine.prepare (48000.0, 64, false);
    engine.playHead.playing = true;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    engine.processor.processBlock (buffer, midi); // the first block of the stream

    std::uint64_t allocations = 0;
    // The count is kept per thread. A thread that does little more than call `processBlock`
    // therefore shows the audio side alone, with the worker's allocations left out.
    std::thread audio ([&] {
        const auto probe = orvala::test::allocationsOnThisThread();
        ::operator delete (::operator new (16)); // an explicit call, never elided
        EXPECT_GT (orvala::test::allocationsOnThisThread(), probe) << "the counter sees this thread's allocations";

        const auto before = orvala::test::allocationsOnThisThread();
        // 2000 blocks of 64 samples are 2.7 s of audio, handed over without a pause and so faster
        // than they would be played.
        for (int i = 0; i < 2000; ++i)
        {
            buffer.setSample (0, 0, (float) i * 1e-4f);
            engine.processor.processBlock (buffer, midi);
            engine.playHead.timeInSamples += 64;
        }
        allocations = orvala::test::allocationsOnThisThread() - before;
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);
}

TEST_F (PluginProcessorTest, StandaloneReportsALiveInputAsPlaying)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    Engine engine;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (engine.processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    engine.processor.setPlayHead (nullptr);
    engine.prepare();
    engine.feedSine (1.0);
    EXPECT_EQ (engine.parameters().measurementState.value.load(), RealtimeParameters::measuring);
    EXPECT_GT (engine.parameters().momentary.value.load(), -30.0f);
}

TEST_F (PluginProcessorTest, HostBlocksLongerThanPreparedAreMeasuredWhole)
{
    Engine engine (true);
    engine.prepare (48000.0, 512);
    engine.setProperty ("shouldMeasure", true);
    // 2148 samples a block, over four times what was prepared. The 3 s are 67 such blocks and a
    // rest of 84 samples.
    engine.blockSize = 2048 + 100; // the host breaks its promise
    engine.feedSine (3.0);
    // One sample lasts about 0.00002 s, so this tolerance leaves no room for a single lost one.
    EXPECT_NEAR (engine.parameters().totalAggregatedTimeInSeconds.value.load(), 3.0, 1e-9);
    EXPECT_NEAR (engine.parameters().momentary.value.load(), -23.0f, 0.2f);
}

TEST_F (PluginProcessorTest, MissingLoudnessRangeEndsArePublishedAsNoMeasurement)
{
    Engine engine (true);
    engine.prepare();
    engine.setProperty ("shouldMeasure", true);
    engine.feedSine (4.0, -200.0); // silence: no block passes the gates
    auto& rp = engine.parameters();
    ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);
    // An end that was not found could come out as infinity or as a huge number. The bound lets the
    // values through that stand for no measurement and fails for those, and for NaN.
    for (auto* value : { &rp.lra, &rp.lraUpper, &rp.lraLower, &rp.dialogLra, &rp.dialogLraUpper, &rp.dialogLraLower })
        EXPECT_LT (std::abs (value->value.load()), 1000.0f) << value->identifier.toString().toString();
}

TEST_F (PluginProcessorTest, ReleaseRightAfterTheLastOfflineBlockLosesNothing)
{
    Engine engine (true);
    engine.prepare();
    engine.setProperty ("shouldMeasure", true);
    engine.feedSine (2.0);
    engine.processor.releaseResources();
    EXPECT_NEAR (engine.parameters().totalAggregatedTimeInSeconds.value.load(), 2.0, 512.0 / 48000.0);
}

/** The left/right correlation over the newest `window` pairs, summed newest first. */
float directCorrelation (const std::deque<std::pair<float, float>>& pairs, std::size_t window)
{
    // The reference is summed anew from the pairs at each call and in double precision, so it
    // carries no rounding error over from louder samples that have left the window.
    double lr = 0.0, ll = 0.0, rr = 0.0;
    const auto count = std::min (window, pairs.size());
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto [l, r] = pairs[pairs.size() - 1 - k];
        lr += (double) l * r;
        ll += (double) l * l;
        rr += (double) r * r;
    }
    // With one side silent the quotient is undefined, and 0 is given instead. The clamp takes off
    // what rounding may add beyond 1. For the pairs (0.5, 0.5) and (1, 1) all three sums are 1.25,
    // so the result is 1.
    return ll > 0.0 && rr > 0.0 ? (float) std::clamp (lr / std::sqrt (ll * rr), -1.0, 1.0) : 0.0f;
}

TEST_F (PluginProcessorTest, CorrelationFollowsTheDirectSumOverItsWindow)
{
    // Random segments: mixes of a shared and an independent noise at levels from silence to full
    // scale (fades to silence are where running sums lose their precision), one channel silent
    // now and then; random host block sizes (some longer than prepared) and engine resets.
    Engine engine (true);
    engine.prepare (48000.0, 512);
    engine.setProperty ("shouldMeasure", true);
    const auto window = (std::size_t) engine.impl().correlation.getWindowLength();
    ASSERT_EQ (window, 24000u);

    // The seed is fixed, so a run repeats the same draws and a failing block number can be found
    // again.
    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const float levels[] = { 0.0f, 1.0e-7f, 1.0e-4f, 0.01f, 0.3f, 1.0f };
    // The first four segments are set, not drawn: full scale, silence, full scale, almost silence.
    // At 50000 samples they are over twice the window of 24000, so the loud samples leave it
    // entirely while quiet ones remain, which is where leftovers in a running sum would show.
    const std::pair<float, int> opening[] = { { 1.0f, 50000 }, { 0.0f, 50000 }, { 1.0f, 50000 }, { 1.0e-7f, 50000 } };
    std::size_t scripted = 0;
    std::deque<std::pair<float, float>> pairs;
    juce::AudioBuffer<float> buffer (2, 1600);
    std::vector<std::pair<float, float>> block (1600);
    juce::MidiBuffer midi;
    int segmentLeft = 0, blocks = 0, resets = 0;
    float level = 0.0f, shared = 0.0f, leftGain = 1.0f, rightGain = 1.0f;
    double worst = 0.0;

    for (int done = 0; done < 30 * 48000;)
    {
        // About one block in sixteen is longer than the prepared 512, with 513 to 1512 samples;
        // the others have 1 to 512. Both fit the 1600 that the buffers are made for.
        const int n = random() % 16 == 0 ? 513 + (int) (random() % 1000) : 1 + (int) (random() % 512);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            if (segmentLeft-- <= 0)
            {
                segmentLeft = 2400 + (int) (random() % 72000);
                level = levels[random() % std::size (levels)];
                if (scripted < std::size (opening))
                    std::tie (level, segmentLeft) = opening[scripted++];
                shared = unit (random);
                leftGain = random() % 8 == 0 ? 0.0f : 1.0f;
                rightGain = random() % 8 == 0 ? 0.0f : 1.0f;
            }
            const float common = unit (random);
            // `shared` sets how the left channel relates to the common noise: at 1 it is that
            // noise alone, at -1 its inverse, and at 0 noise of its own. So the correlation takes
            // both signs.
            const float l = leftGain * level * (shared * common + (1.0f - std::abs (shared)) * unit (random));
            const float r = rightGain * level * (common + 0.5f * unit (random));
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, r);
            block[(std::size_t) i] = { l, r };
        }
        engine.processor.processBlock (buffer, midi);
        done += n;
        ++blocks;

        // The reference takes a block in unless the meter is paused. Idle blocks count as well,
        // because the correlation also runs while nothing is being measured.
        if (engine.parameters().measurementState.value.load() != RealtimeParameters::paused)
        {
            pairs.insert (pairs.end(), block.begin(), block.begin() + n);
            while (pairs.size() > window)
                pairs.pop_front();
        }
        const float published = engine.parameters().lrCorrelation.value.load();
        const float expected = directCorrelation (pairs, window);
        worst = std::max (worst, (double) std::abs (published - expected));
        // Compared after each block, not just at the end, because an error in running sums can
        // show for a while and be gone once its samples have left the window.
        ASSERT_NEAR (published, expected, 1.0e-6) << "block " << blocks << " of " << n << " samples";

        // About one block in sixty is followed by a reset. The engine's sums and the reference
        // both start empty then, and 0 has to be published at once. What the reset writes to the
        // error stream is swallowed meanwhile.
        if (random() % 60 == 0)
        {
            std::ostringstream quiet;
            auto* old = std::cerr.rdbuf (quiet.rdbuf());
            {
                const juce::ScopedLock sl (engine.impl().worker.getLock());
                engine.impl().updateFromProfileAndLayout (false);
            }
            std::cerr.rdbuf (old);
            pairs.clear();
            ++resets;
            ASSERT_EQ (engine.parameters().lrCorrelation.value.load(), 0.0f);
        }
    }
    EXPECT_GT (resets, 3);
    std::cout << "largest difference from the direct sum: " << worst << " over " << blocks << " blocks\n";
}

TEST (PluginProcessorThreaded, OfflinePipelineGivesWhatTheWorkerAloneGives)
{
    // The same programme measured offline with the dialogue and the true-peak unit on the
    // pipeline and with the worker alone, handed over block by block and in runs of several
    // blocks: every published value is the same to the bit as soon as `processBlock` returns. A
    // few samples that must be made measurable send their blocks through a copy; the others go to
    // the pipeline as they lie. The units' saved sample caches are the same too, read after the
    // hand-over's buffer was overwritten (they copied what they keep before the hand-over returned).
    // Under TSan this also shows that the stages share nothing with the loudness units but the block.
    orvala::test::ensureJuceStarted();
    constexpr double rate = 48000.0;
    constexpr int block = 2048;
    const auto length = (std::size_t) (12 * rate);
    auto left = orvala::test::pinkNoise (length, -20.0, 3), right = orvala::test::pinkNoise (length, -24.0, 4);
    for (std::size_t i = 0; i < length; ++i)
    {
        // The third of every three stretches of 2 s is 18 dB lower, which is seconds 4 to 6 and 10
        // to 12, so the gates and loudness ranges have levels to tell apart.
        const float level = (float) orvala::test::dbToGain ((i / 96000) % 3 == 2 ? -18.0 : 0.0);
        left[i] *= level;
        right[i] = level * (0.5f * right[i] + 0.5f * left[i]);
    }
    // Counted from 0, this sample lies in block 48 (100000 / 2048) and the huge one in block 146
    // (300001 / 2048), so both ways of passing a block on occur in one run.
    left[100000] = std::numeric_limits<float>::quiet_NaN();
    right[300001] = 1.0e20f;

    const auto measure = [&] (bool pipelined, int blocksPerHandOver, bool& pipelineRan, juce::String& caches) {
        Engine engine (true);
        // Preparation decides whether the pipeline starts, so this is set before it.
        engine.impl().measureUnitsInParallel = pipelined;
        engine.impl().constantLogger.setLoggingEnabled (false);
        engine.prepare (rate, block);
        engine.setProperty ("shouldMeasure", true);
        pipelineRan = engine.impl().offlinePipeline.isRunning();

        const std::size_t handOver = (std::size_t) (block * blocksPerHandOver);
        juce::AudioBuffer<float> buffer (2, (int) handOver);
        juce::MidiBuffer midi;
        // 576000 samples are 281 blocks of 2048 and a rest of 512. In runs of eight blocks the
        // last hand-over holds 2560 samples, one whole block and the same rest.
        for (std::size_t done = 0; done < length; done += handOver)
        {
            const int n = (int) std::min<std::size_t> (handOver, length - done);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, left.data() + done, n);
            buffer.copyFrom (1, 0, right.data() + done, n);
            engine.processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (engine.impl().offlinePipeline.getNumPending(), 0) << "a hand-over returns with its blocks measured";

        buffer.clear();
        caches.clear();
        const auto cacheOf = [] (Restorable& unit) {
            juce::ValueTree tree ("UNIT");
            EXPECT_EQ (unit.save (tree), Restorable::saved);
            return tree.getChildWithName (ContiniousAudioSampleCacheRestorable::getIdentifier()).toXmlString();
        };
        auto& probe = engine.impl();
        for (Restorable* unit : std::initializer_list<Restorable*> { &probe.integratedMomentaryUnit, &probe.rangeShortTermUnit,
                                                                    &probe.dialogUnit, &probe.truePeakWithHistoryUnit })
            caches += cacheOf (*unit);
        EXPECT_TRUE (caches.contains ("CHANNELDATA1")) << "the caches hold samples";

        auto& rp = engine.parameters();
        // The order matters to the checks further down: entry 12 is the dialogue ratio, and the
        // last two entries are the counts of odd samples.
        std::vector<float> values;
        for (auto* p : { &rp.integrated, &rp.momentary, &rp.momentaryMax, &rp.shortTerm, &rp.shortTermMax, &rp.lra,
                         &rp.lraUpper, &rp.lraLower, &rp.dialogIntegrated, &rp.dialogLra, &rp.dialogLraUpper,
                         &rp.dialogLraLower, &rp.dialogRatio, &rp.lrCorrelation, &rp.overallMaxTruePeak,
                         &rp.momentaryPPMValue, &rp.shortTermPPMValue })
            values.push_back (p->value.load());
        for (auto* vector : { &rp.maxTruePeaks, &rp.truePeaksPPM, &rp.truePeaksHoldPPM })
            for (const auto& peak : *vector)
                values.push_back (peak.value.load());
        values.push_back ((float) rp.nonFiniteSamples.value.load());
        values.push_back ((float) rp.samplesBeyondRange.value.load());
        return values;
    };

    // Each flag starts as the opposite of what is expected of it, so a passing check also proves
    // that `measure` wrote it.
    bool alone = true, pipelined = false, pipelinedInRuns = false;
    juce::String expectedCaches, actualCaches;
    const auto expected = measure (false, 1, alone, expectedCaches);
    EXPECT_FALSE (alone);
    EXPECT_GT (expected[0], -40.0f) << "the programme was measured";
    EXPECT_GE (expected[12], 0.0f) << "the dialogue unit measured";
    EXPECT_EQ (expected[expected.size() - 2], 1.0f) << "the NaN was counted";
    EXPECT_EQ (expected[expected.size() - 1], 1.0f) << "the huge sample was counted";

    for (const auto& [blocksPerHandOver, ran] : { std::pair { 1, &pipelined }, std::pair { 8, &pipelinedInRuns } })
    {
        SCOPED_TRACE (blocksPerHandOver);
        const auto actual = measure (true, blocksPerHandOver, *ran, actualCaches);
        // Compared inside the condition, so a failure prints a short line instead of both caches
        // in full.
        EXPECT_TRUE (actualCaches == expectedCaches) << "the saved sample caches differ";
        ASSERT_EQ (actual.size(), expected.size());
        // Compared exactly, because dividing the work among threads must not change even the
        // rounding of a result.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (actual[i], expected[i]) << "value " << i;
    }
    // With two hardware threads or fewer the pipeline is not started, so the flags are checked
    // only on machines that have more.
    if (std::thread::hardware_concurrency() > 2)
    {
        EXPECT_TRUE (pipelined) << "offline preparation starts the pipeline";
        EXPECT_TRUE (pipelinedInRuns);
    }
}

TEST_F (PluginProcessorTest, RealTimePreparationStartsNoPipeline)
{
    Engine engine;
    engine.prepare (48000.0, 512, false);
    EXPECT_FALSE (engine.impl().offlinePipeline.isRunning());
    engine.processor.releaseResources();
    engine.prepare (48000.0, 512, true);
    EXPECT_EQ (engine.impl().offlinePipeline.isRunning(), std::thread::hardware_concurrency() > 2);
    engine.processor.releaseResources();
    EXPECT_FALSE (engine.impl().offlinePipeline.isRunning()) << "released with the worker";
}

TEST (PluginProcessorThreaded, AudioThreadMessageThreadAndReadersRunTogether)
{
    orvala::test::ensureJuceStarted();
    Engine engine;
    engine.impl().constantLogger.setLoggingEnabled (false);
    engine.prepare (48000.0, 256, false);
    engine.playHead.playing = true;

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; running.load() && i < 4000; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, 0, 0.1f * (float) (i % 7));
            engine.processor.processBlock (buffer, midi);
            engine.playHead.timeInSamples += 256;
            // Eight blocks are 2048 samples or 43 ms of audio, handed over for each millisecond of
            // sleep, so the worker is pushed much harder than at the pace of playing.
            if (i % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    // Reads the published values without a lock, as an interface would, while blocks and resets
    // are changing them.
    std::thread reader ([&] {
        auto& rp = engine.parameters();
        double sink = 0.0;
        while (running.load())
        {
            sink += rp.integrated.value.load() + rp.hostTime.value.load().sampleRate + rp.overallMaxTruePeak.value.load()
                  + (double) rp.measurementState.value.load();
            for (const auto& v : rp.maxTruePeaks)
                sink += v.value.load();
        }
        EXPECT_TRUE (std::isfinite (sink) || std::isnan (sink));
    });

    // The third side, on the message thread: the switch goes on and off and each round asks for a
    // reset, with time in between to deliver both.
    for (int i = 0; i < 20; ++i)
    {
        engine.setProperty ("shouldMeasure", i % 2 == 0);
        engine.setProperty ("resetAllSignal", i);
        pumpMessages (10);
    }
    running = false;
    audio.join();
    reader.join();
}

TEST_F (PluginProcessorTest, TwentyFourHourLimitTakesInNoMoreThanTheBlockThatCrossesIt)
{
    Engine engine;
    engine.withoutLog();
    engine.prepare (48000.0, 9600); // blocks of 0.2 s, two whole true-peak blocks each
    engine.playHead.playing = true;
    engine.feedSine (1.0, -30.0);

    // The measured loudness spans from the end of its first block, at 0.4 s. The host clock
    // jumps to 0.4 s before the limit: after them, exactly 24 hours are measured.
    engine.playHead.timeInSamples = (juce::int64) 48000 * 86400;
    engine.feedSine (0.4, -20.0);
    auto& rp = engine.parameters();
    // The measured span is 86400.4 - 0.4 = 86400 s. Reaching the limit is still allowed; going
    // beyond it is not.
    EXPECT_EQ (rp.errorId.value.load(), 0);

    // The next block crosses the limit: it is measured, and it is the last one.
    engine.feedSine (0.2, -10.0);
    EXPECT_EQ (rp.errorId.value.load(), 1);
    EXPECT_NEAR (rp.overallMaxTruePeak.value.load(), -10.0f, 0.3f) << "the crossing block was measured";

    engine.feedSine (1.0, -3.0);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::paused);
    EXPECT_NEAR (rp.overallMaxTruePeak.value.load(), -10.0f, 0.3f) << "nothing after it was";
    // The crossing block fills half of a 0.4 s window whose other half is at -20, which gives
    // about -12.6. A window filled by the tone at -3 would be well above the bound.
    EXPECT_LT (rp.momentaryMax.value.load(), -8.0f);
    EXPECT_LT (rp.shortTermMax.value.load(), -8.0f);
}

TEST_F (PluginProcessorTest, NonFiniteAndHugeSamplesAreMeasuredAlikeByEveryUnit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto tone = orvala::test::sine (48000.0, 2.0, 1000.0, -20.0);

    // Non-finite samples are silence to every unit: the results equal those of a signal with
    // zeros in their places.
    const auto measure = [&tone] (std::initializer_list<std::pair<int, float>> changes)
    {
        // Held by pointer, since the processor and the probe are tied to the addresses inside
        // their engine, which must not move when it is returned.
        auto engine = std::make_unique<Engine>();
        engine->prepare();
        engine->playHead.playing = true;
        juce::AudioBuffer<float> audio (2, (int) tone.size());
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, tone.data(), (int) tone.size());
        for (const auto& [at, value] : changes)
            audio.setSample (0, at, value);
        engine->feed (audio);
        return engine;
    };

    const auto withNonFinite = measure ({ { 1000, std::numeric_limits<float>::quiet_NaN() }, { 20000, inf }, { 30000, -inf } });
    const auto withZeros = measure ({ { 1000, 0.0f }, { 20000, 0.0f }, { 30000, 0.0f } });
    auto& a = withNonFinite->parameters();
    auto& b = withZeros->parameters();
    EXPECT_EQ (a.nonFiniteSamples.value.load(), 3);
    EXPECT_EQ (a.samplesBeyondRange.value.load(), 0);
    EXPECT_EQ (b.nonFiniteSamples.value.load(), 0);
    // Pointers to members let one loop read the same value from both engines. Equality is exact,
    // since the two signals are the same once the non-finite samples have become zeros.
    for (auto parameter : { &RealtimeParameters::integrated, &RealtimeParameters::momentaryMax, &RealtimeParameters::shortTermMax,
                            &RealtimeParameters::overallMaxTruePeak })
        EXPECT_EQ ((a.*parameter).value.load(), (b.*parameter).value.load());
    EXPECT_EQ (a.maxTruePeaks[0].value.load(), b.maxTruePeaks[0].value.load());
    EXPECT_GT (a.maxTruePeaks[0].value.load(), -21.0f) << "the channel keeps its true peak";

    // A sample far beyond full scale is one very loud sample to the loudness and the true-peak
    // units alike (it used to leave the loudness untouched and the true peak at +400 dBTP).
    const auto withHuge = measure ({ { 24000, 1.0e20f } });
    auto& c = withHuge->parameters();
    EXPECT_EQ (c.samplesBeyondRange.value.load(), 1);
    // 1e20 would be +400 dB. A reading near 300, which is 10^15, shows that such a sample is
    // brought down to a bound and not thrown away.
    EXPECT_NEAR (c.maxTruePeaks[0].value.load(), 300.0f, 1.0f);
    EXPECT_GT (c.momentaryMax.value.load(), 200.0f);

    // A reset starts the counts afresh.
    const juce::ScopedLock sl (withNonFinite->impl().worker.getLock());
    withNonFinite->impl().updateFromProfileAndLayout (true);
    EXPECT_EQ (a.nonFiniteSamples.value.load(), 0);
}

TEST_F (PluginProcessorTest, FlushMeasuresTheLastPartialTruePeakBlock)
{
    Engine engine (true);
    engine.prepare (48000.0, 2048);
    engine.playHead.playing = true;

    // 20 ms of silence with a click in its last sample: shorter than one true-peak block.
    juce::AudioBuffer<float> audio (2, 960);
    audio.clear();
    // Placed in the very last sample, so a flush that left out any of the end would lose it. 0.5
    // is -6.02 dB, and the other channel has to stay silent.
    audio.setSample (1, 959, 0.5f);
    engine.feed (audio);
    auto& rp = engine.parameters();
    // 960 of the 4800 samples of a true-peak block have come, so the click is not published before
    // the flush.
    EXPECT_LT (rp.overallMaxTruePeak.value.load(), -90.0f);

    auto& face = engine.processor.getEngine();
    face.flushMeasurement();
    EXPECT_NEAR (rp.maxTruePeaks[1].value.load(), -6.0f, 0.4f);
    EXPECT_EQ (rp.overallMaxTruePeak.value.load(), rp.maxTruePeaks[1].value.load());
    EXPECT_LT (rp.maxTruePeaks[0].value.load(), -90.0f);

    face.flushMeasurement(); // nothing more waits
    EXPECT_NEAR (rp.maxTruePeaks[1].value.load(), -6.0f, 0.4f);
}

TEST_F (PluginProcessorTest, EveryOfferedLayoutMeasuresEveryChannelAndItsDialogue)
{
    auto layouts = Audio::IOManager::getSupportedLayouts();
    layouts.push_back (CS::mono());

    for (const auto& layout : layouts)
    {
        if (layout.size() > 10)
            continue; // the processor takes up to ten channels

        SCOPED_TRACE (layout.getDescription().toStdString());
        Engine engine (false, layout);
        engine.prepare();
        EXPECT_EQ (engine.impl().ioManager.getInternalLayout(), layout);
        EXPECT_NE (engine.impl().dialogUnit.getInstance(), nullptr) << "the dialogue is measured";

        engine.playHead.playing = true;
        juce::AudioBuffer<float> audio (layout.size(), 24000);
        // Each channel is 2 dB below the one before, so a swapped or doubled channel shows as a
        // wrong level. The last of ten channels is at -28 dB.
        for (int ch = 0; ch < layout.size(); ++ch)
            audio.copyFrom (ch, 0, orvala::test::sine (48000.0, 0.5, 1000.0, -10.0 - 2.0 * ch).data(), 24000);
        engine.feed (audio);

        for (int ch = 0; ch < layout.size(); ++ch)
            EXPECT_NEAR (engine.parameters().maxTruePeaks[ch].value.load(), -10.0f - 2.0f * (float) ch, 0.3f) << ch;
    }
}

} // namespace

TEST_F (PluginProcessorTest, AToneGoingOnAcrossAStopAndAStartReadsItsOwnTruePeak)
{
    // As a live source (jack_simple_client's table of 200 at 0.2: 240 Hz left, 720 Hz right)
    // heard with lock to host: the transport starts with the tone already there, stops, and
    // starts again where it stopped, while the tone goes on. The meter hears no step at the
    // start nor where the two ends of the pause meet.
    const auto table = [] (juce::int64 i, int step) { return (float) (0.2 * std::sin (2.0 * orvala::test::pi * (double) ((i * step) % 200) / 200.0)); };
    // 0.2 is -13.98 dB. A step in the tone would read higher than this, because the interpolation
    // between samples overshoots at a step.
    const float tonePeak = 20.0f * std::log10 (0.2f);

    // Phases in a table of 200 entries: 0, 45, 90 and 135 degrees for the left channel. The
    // lead-in of 9600 samples is 48 whole periods, so the transport starts at this very phase.
    for (const int startPhase : { 0, 25, 50, 75 })
        for (const int pausedSamples : { 0, 4850, 4900, 48000 })
        {
            SCOPED_TRACE (juce::String (startPhase) + ", paused " + juce::String (pausedSamples));
            Engine engine;
            engine.prepare();
            juce::int64 phase = startPhase;
            // The phase moves with all samples fed but the transport only while it plays. After a
            // pause the host's time therefore goes on where it stood, while the tone has moved on.
            const auto play = [&] (int samples)
            {
                juce::AudioBuffer<float> audio (2, samples);
                for (int i = 0; i < samples; ++i)
                {
                    audio.setSample (0, i, table (phase + i, 1));
                    audio.setSample (1, i, table (phase + i, 3));
                }
                phase += samples;
                engine.feed (audio);
            };

            play (9600);
            engine.playHead.playing = true;
            play (96000);
            // 4850 samples are 50 more than whole periods and 4900 are 100 more, so the tone
            // returns a quarter or half a period on, and 48000 leave no rest. The case without a
            // pause tests the start alone.
            if (pausedSamples > 0)
            {
                engine.playHead.playing = false;
                play (pausedSamples);
                engine.playHead.playing = true;
                play (48000);
            }

            auto& rp = engine.parameters();
            ASSERT_EQ (rp.measurementState.value.load(), RealtimeParameters::measuring);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (rp.maxTruePeaks[channel].value.load(), tonePeak, 0.05f) << "channel " << channel;
        }
}

TEST_F (PluginProcessorTest, WhilePausedTheValuesStayAndThePeakProgrammeDisplaysFallBack)
{
    Engine engine;
    engine.prepare();
    engine.playHead.playing = true;
    engine.feedSine (3.0, -14.0);
    auto& rp = engine.parameters();
    // The values that have to stay as they are. One function reads them before and after the
    // pause, so both lists have the same order and can be compared as a whole.
    const auto kept = [&rp] {
        return std::vector<float> { rp.momentary.value.load(), rp.shortTerm.value.load(), rp.integrated.value.load(),
                                    rp.momentaryMax.value.load(), rp.maxTruePeaks[0].value.load(), rp.overallMaxTruePeak.value.load() };
    };
    const auto before = kept();
    ASSERT_NEAR (rp.truePeaksPPM[0].value.load(), -14.0f, 0.2f);
    ASSERT_NEAR (rp.momentaryPPMValue.value.load(), rp.momentary.value.load(), 0.2f);

    // The transport stops while the tone goes on.
    engine.playHead.playing = false;
    engine.feedSine (1.0, -14.0);
    EXPECT_EQ (rp.measurementState.value.load(), RealtimeParameters::paused);
    EXPECT_EQ (kept(), before);
    EXPECT_LT (rp.momentaryPPMValue.value.load(), rp.momentary.value.load() - 20.0f);
    EXPECT_LT (rp.shortTermPPMValue.value.load(), rp.shortTerm.value.load() - 20.0f);
    EXPECT_LT (rp.truePeaksPPM[0].value.load(), -30.0f);
    // With these, three seconds have passed since the stop, so even a full hold of two seconds is
    // over and the display has had time to fall.
    engine.feedSine (2.0, -14.0);
    EXPECT_LT (rp.truePeaksHoldPPM[0].value.load(), -30.0f) << "the hold lasts two seconds at most";
}
