#pragma once

#include "dsp/metering/LeftRightCorrelation.h"
#include "dsp/metering/PeakProgrammeBallistics.h"
#include "engine/BlockPipeline.h"
#include "engine/base/EngineKeys.h"
#include "engine/base/FailureReport.h"
#include "engine/base/IdentifierVariantConverter.h"
#include "engine/interface/Engine.h"
#include "engine/PluginProcessor.h"
#include "engine/base/RealtimeParameters.h"
#include "engine/LV2PlayHead.h"
#include "engine/StandalonePlayHead.h"
#include "engine/ThreadedAudioProcessing.h"
#include "engine/TimeLine.h"
#include "engine/TimeLinePositionManager.h"
#include "engine/units/AudioStreamDescription.h"
#include "engine/units/ConstantLogger.h"
#include "engine/units/ContiniousAudioSampleCache.h"
#include "engine/units/DialogLoudnessMeasuringUnit.h"
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "engine/units/ReportGenerator.h"
#include "engine/units/TruePeakMeasuringUnit.h"
#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"
#include "profiles/ProfileManager.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace Audio
{

/** The engine state of the processor: published values, the "Engine" settings tree, the five
    measuring units, the profile manager, the bus manager, the measurement time line with its
    positions and the worker thread, with the handlers that tie settings, layouts and profiles to
    the measurement, and the constant log and report over them. Other layers see it only as the
    `Engine` it implements.

    Threads: construction, teardown, the property and profile handlers run on the message thread;
    `handOver` on the host's audio thread (it never locks, allocates or waits in real-time mode);
    the per-block step on the worker, holding the worker's lock. The worker never writes the
    settings tree: what it decides ("shouldMeasure") is kept as an atomic and written to the tree
    later on the message thread. Preparation and message-thread engine resets hold the worker's
    lock, so they never overlap a block. */
class PluginProcessor::Impl : public Engine,
                              public IOManager::Listener,
                              private juce::AsyncUpdater,
                              private juce::ValueTree::Listener
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    using Worker = ThreadedAudioProcessing<PositionInfo>;
    using Record = Worker::Record;

    /** Construction states of `lifecycleState`. */
    enum LifecycleState
    {
        destroyed = 0,
        constructing = 1,
        constructed = 2,
        destroying = 3
    };

    /** Reaches the engine's inner state. Declared here and defined only by the engine's tests
        and benchmarks; the product never uses it. */
    struct TestProbe;

    Impl (PluginProcessor& processor, bool isOfflineInstance, bool watchedFromStart = true);
    ~Impl() override;

    /** Brings the engine into a state in which blocks may arrive (sizes the ring, starts the
        worker, prepares the units when the specification changed). Throws the text
        "cant find value for identifier" when the active profile lacks a unit's property set. */
    void prepareToPlay (double sampleRate, int blockSize);

    /** Measures what is still queued (up to a second), then stops the worker. */
    void releaseResources();

    /** The audio thread's part of a block: publishes the offline flag and queues the block with
        the host's position. Never throws. */
    void handOver (juce::AudioBuffer<float>& buffer) noexcept;

    /** A layout, routing, time-line or reset request: resets the engine at once when no block
        was processed for two block durations, else asks the worker to do it before its next
        block; stops the measurement either way. */
    void connectionChanged() override;

    /** Takes the processor's bus layout into the bus manager and measures the host's layout. */
    void updateIOManager();

    /** The engine reset: units prepared afresh from the active profile, time line and positions
        reset, published values back to their defaults; with `signalReset` "hasBeenResetSignal"
        flips. Throws "cant find value for identifier" for a missing property set. */
    void updateFromProfileAndLayout (bool signalReset);

    /** The per-block step, run by the worker for every block. */
    void internalProcessing (Record& block);

    /** Publishes "isRestoringState" (a saved session is being taken on). Any thread. */
    void setRestoringState (bool restoring) noexcept { realtimeParameters.isRestoringState.value = restoring; }

    /** Whether a bus layout is accepted for the given host. */
    static bool isLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts, HostIdentity host);

    //==============================================================================================
    bool isOfflineInstance() const noexcept override { return offlineInstance; }
    juce::ValueTree getState() const override { return engineState; }
    const RealtimeParameters& getRealtimeParameters() const noexcept override { return realtimeParameters; }
    Processing::ProfileManager& getProfileManager() noexcept override { return profileManager; }
    IOManager& getIOManager() noexcept override { return ioManager; }
    ConstantLogger& getConstantLogger() noexcept override { return constantLogger; }
    ReportGenerator& getReportGenerator() noexcept override { return reportGenerator; }
    LoudnessMeasuringWithHistoryUnit& getIntegratedMomentaryUnit() noexcept override { return integratedMomentaryUnit; }
    LoudnessMeasuringWithHistoryUnit& getRangeShortTermUnit() noexcept override { return rangeShortTermUnit; }
    TruePeakMeasuringWithHistoryUnit& getTruePeakUnit() noexcept override { return truePeakWithHistoryUnit; }
    std::uint32_t getBlockRate() const noexcept override;
    bool isPrepared() const noexcept override { return prepared.load(); }
    bool isReinitialisationPending() const noexcept override { return pendingReset.load() != 0; }
    std::optional<TimeRange> getMeasuredRange() const override;
    juce::BigInteger getActiveChannels() const override;
    juce::StringArray getChannelNames() const override;
    void flushMeasurement() override;
    void setWatched (bool watched) override { worker.setRelaxed (! watched); }

private:
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Requests a reset as `connectionChanged` does (at once or on the worker). */
    void requestReset();
    /** The engine reset at once, after measuring the blocks of the first `handedOver` that are
        still queued. */
    void resetHoldingTheWorkerLock (bool signalReset, std::uint64_t handedOver);
    void onOtherProfileActive();
    void replaceReportChecker();
    void registerLogColumns();
    void writeShouldMeasure (bool value);
    void refreshMirrors();
    tulmar::AudioStreamDescription getPreparedDescription() const;
    const juce::NamedValueSet& findPropertySet (const char* setIdentifier) const;
    // The steps of `internalProcessing`, in order.
    bool followTransport (const PositionInfo& position);
    RealtimeParameters::MeasurementState decideMeasurementState (bool playing);
    void advanceTimeLine (const PositionInfo& position);
    /** The block the units measure: the routed input as it lies (in the worker's ring, or in
        the host's block offline) when nothing in it needs changing, else a copy (in
        `measurementBuffer`, or in `offlinePipeline`'s next slot when `pipelined`) that is made
        measurable. */
    ProcessingBlock takeMeasuredBlock (RealtimeParameters::MeasurementState state, const Record& block, bool pipelined);
    bool isMeasurableAsItLies (const Record& block) const;
    ProcessingBlock copyRoutedInput (const Record& block, juce::AudioBuffer<float>& target);
    void keepSamplesMeasurable (RealtimeParameters::MeasurementState state, const ProcessingBlock& measured);
    /** Measures the block in every unit; `pipelined`: the dialogue and the true-peak unit's
        shares go to `offlinePipeline`. */
    void measureUnits (RealtimeParameters::MeasurementState state, const ProcessingBlock& measured, bool pipelined);
    void publishLoudness (bool pipelined);
    void publishDialogue();
    /** The dialogue unit's share of a block; `publish`: its values are published at once (on the
        pipeline's thread). */
    void measureDialogue (const ProcessingBlock& block, const std::optional<Time>& position, bool publish);
    /** The true-peak unit's share of a measured block; `publish`: its values are published at
        once (on the pipeline's thread). */
    void measureTruePeaks (const ProcessingBlock& block, const std::optional<Time>& position, bool publish);
    void publishLoudnessDisplays (RealtimeParameters::MeasurementState state);
    void publishCorrelation (RealtimeParameters::MeasurementState state, const ProcessingBlock& measured);
    void publishTruePeakDisplays (RealtimeParameters::MeasurementState state);
    void publishMaxTruePeaks (RealtimeParameters::MeasurementState state);
    void publishTimes (bool resetTaken, int numSamples);
    void stopAtTheTimeLimit();
    std::int64_t nowMs() const;
    /** The published time line as the constant log reads it: no position while the published
        one is a reset's zero. */
    ConstantLogger::TimeSource loggedTimeLine() const;
    void markNoPublishedPosition() noexcept;
    /** At the host's release and preparation: the LV2 transport memory goes. */
    void forgetTheHostsTransport();
    /** Takes the pending reset when the block given to the worker now is due for it; the
        request's value, or 0. */
    int takeDueReset() noexcept;

    /** The wall clock in milliseconds since the epoch; replaced by tests. */
    std::function<std::int64_t()> clockInMs;

    PluginProcessor& processor;
    const bool offlineInstance;
    RealtimeParameters realtimeParameters;
    juce::ValueTree engineState { EngineKeys::engine };
    /** The momentary and the short-term meter K-weight the same hops: once, through this. */
    tulmar::Metering::KWeightedHopShare kWeightingShare;
    LoudnessMeasuringWithHistoryUnit integratedMomentaryUnit;
    LoudnessMeasuringWithHistoryUnit rangeShortTermUnit;
    DialogLoudnessMeasuringUnit dialogUnit;
    TruePeakMeasuringWithHistoryUnit truePeakWithHistoryUnit;
    TruePeakMeasuringUnit truePeakUnit;
    std::vector<tulmar::Metering::PeakProgrammeBallistics> truePeakPPMs;
    /** The worker's copies of the true-peak unit's per-channel values, with room for every
        channel from construction on, so that publishing them allocates nothing. */
    std::vector<float> latestTruePeaksRead, maxTruePeaksRead;
    tulmar::Metering::PeakProgrammeBallistics momentaryPPM;
    tulmar::Metering::PeakProgrammeBallistics shortTermPPM;
    /** The published left/right correlation, and the internal channels it compares (-1 when
        the layout has no such channel). */
    tulmar::Metering::LeftRightCorrelation correlation;
    int correlationLeftChannel = -1;
    int correlationRightChannel = -1;
    Processing::ProfileManager profileManager;
    IOManager ioManager;
    TimeLine timeLine;
    TimeLinePositionManager timeLinePositionManager { timeLine };
    /** Odd while the published "hostTime" is no position of the time line (from a reset or a
        preparation that zeroed it until the next block publishes one); every reset moves it on.
        Written under the worker's lock, read by the constant logger's time source. */
    std::atomic<std::uint32_t> publishedPositionEpoch { 1 };
    ConstantLogger constantLogger;
    ReportGenerator reportGenerator;
    Worker worker;
    /** Offline, the dialogue unit (the costliest) and the true-peak unit with history measure on
        threads of their own, the pipeline's two stages, a few blocks behind the worker, which
        measures the loudness units meanwhile; each stage publishes its unit's values itself, and
        every hand-over waits for the pipeline before it returns. The stages read the block where
        it lies in the host's buffer, which lives for the whole hand-over, unless it had to be
        copied. Started by preparation in offline rendering, stopped with the worker. Real-time
        rendering measures on the worker alone. */
    BlockPipeline offlinePipeline;
    /** Whether offline preparation starts `offlinePipeline` (tests switch it off to compare). */
    std::atomic<bool> measureUnitsInParallel { true };
    std::atomic<int> lifecycleState { destroyed };
    std::atomic<std::int64_t> lastBlockTimeMs { 0 };
    juce::AudioBuffer<float> measurementBuffer;
    std::atomic<int> pendingReset { 0 };
    /** The blocks handed over before the pending reset was asked for: they belong to the old
        measurement, and the worker takes the reset before the first block after them. */
    std::atomic<std::uint64_t> resetDueAtBlock { 0 };
    /** Whether any block was measured since the last reset (worker, or under its lock). */
    bool measuredSinceReset = false;
    std::atomic<bool> measuringSuspended { false };
    std::atomic<float> inputGain { 1.0f };
    std::atomic<bool> prepared { false };
    /** Channels of the prepared internal layout (what `getActiveChannels` reports). */
    std::atomic<int> numPreparedChannels { 0 };
    juce::CachedValue<bool> shouldMeasure;
    juce::CachedValue<bool> syncToHostMode;
    juce::CachedValue<float> audioInputGainInDB;
    juce::CachedValue<juce::Identifier> timelineGenerationType;
    ValueTreePropertyListener propertyListener;
    float preparedSampleRate = -1.0f;
    int preparedBlockSize = 0;
    std::vector<int> preparedChannels;
    juce::AudioChannelSet preparedLayout;

    // What the worker reads of the settings, kept in step with the tree on the message thread.
    std::atomic<bool> shouldMeasureNow { false };
    std::atomic<bool> syncToHostModeNow { true };
    std::atomic<int> timelineKindNow { 0 };
    std::vector<juce::Identifier> positionIdentifiers;
    StandalonePlayHead standalonePlayHead;
    LV2PlayHead lv2PlayHead;
    /** The worker's record of the time line's current pass: where it began and the end of its
        last block so far (invalid after a reset until the next position). */
    Time passStart, passEnd;

};

} // namespace Audio
