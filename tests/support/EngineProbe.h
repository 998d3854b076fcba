#pragma once

// The engine's inner state for its tests and benchmarks, which check what no other layer may see
// (the worker's ring, the measurement buffer, the dialogue pipeline, the test clock).

#include "engine/PluginProcessorImpl.h"

namespace Audio
{

/** Names the engine's private members like the engine does; `impl` is the engine itself. */
struct PluginProcessor::Impl::TestProbe
{
    explicit TestProbe (PluginProcessor& processor) : impl (*processor.impl) {}

    Impl& impl;
    std::function<std::int64_t()>& clockInMs = impl.clockInMs;
    RealtimeParameters& realtimeParameters = impl.realtimeParameters;
    juce::ValueTree& engineState = impl.engineState;
    LoudnessMeasuringWithHistoryUnit& integratedMomentaryUnit = impl.integratedMomentaryUnit;
    LoudnessMeasuringWithHistoryUnit& rangeShortTermUnit = impl.rangeShortTermUnit;
    DialogLoudnessMeasuringUnit& dialogUnit = impl.dialogUnit;
    TruePeakMeasuringWithHistoryUnit& truePeakWithHistoryUnit = impl.truePeakWithHistoryUnit;
    TruePeakMeasuringUnit& truePeakUnit = impl.truePeakUnit;
    tulmar::Metering::LeftRightCorrelation& correlation = impl.correlation;
    int& correlationLeftChannel = impl.correlationLeftChannel;
    int& correlationRightChannel = impl.correlationRightChannel;
    Processing::ProfileManager& profileManager = impl.profileManager;
    IOManager& ioManager = impl.ioManager;
    ConstantLogger& constantLogger = impl.constantLogger;
    ReportGenerator& reportGenerator = impl.reportGenerator;
    Worker& worker = impl.worker;
    BlockPipeline& offlinePipeline = impl.offlinePipeline;
    std::atomic<bool>& measureUnitsInParallel = impl.measureUnitsInParallel;
    juce::AudioBuffer<float>& measurementBuffer = impl.measurementBuffer;
    std::atomic<int>& pendingReset = impl.pendingReset;
    std::atomic<bool>& measuringSuspended = impl.measuringSuspended;
    std::atomic<float>& inputGain = impl.inputGain;
    std::atomic<bool>& prepared = impl.prepared;

    void connectionChanged() { impl.connectionChanged(); }
    void updateFromProfileAndLayout (bool signalReset) { impl.updateFromProfileAndLayout (signalReset); }
};

} // namespace Audio
