#pragma once

#include "engine/base/RealtimeParameter.h"
#include "engine/base/RealtimeParameterVector.h"
#include "engine/base/TimeRange.h"

#include <cstdint>

namespace Audio
{

/** Everything the engine measures or wants to show, published for the editor and the file
    meter to poll. The engine writes (mostly the worker, one writing thread per value at a
    time); readers never lock and never block the writer. There is no ordering between
    different members: a reader may see one member updated and another not yet.

    Construction gives every member its identifier and default (the times at rate 0.0, since
    the host has not prepared the processor yet); default and value are then equal. */
struct RealtimeParameters
{
    /** Held in 32 bits. */
    enum MeasurementState : std::int32_t
    {
        idle = 0,      ///< nothing measured since the last reset
        measuring = 1,
        paused = 2     ///< measured data exist but the measurement does not run
    };

    RealtimeParameters();

    RealtimeParameter<float> integrated;
    RealtimeParameter<float> momentary;
    RealtimeParameter<float> momentaryPPMValue;
    RealtimeParameter<float> momentaryMax;
    RealtimeParameter<float> shortTerm;
    RealtimeParameter<float> shortTermPPMValue;
    RealtimeParameter<float> shortTermMax;
    RealtimeParameter<float> lra;
    RealtimeParameter<float> lraUpper;
    RealtimeParameter<float> lraLower;
    RealtimeParameter<float> dialogIntegrated;
    RealtimeParameter<float> dialogLra;
    RealtimeParameter<float> dialogLraUpper;
    RealtimeParameter<float> dialogLraLower;
    RealtimeParameter<float> dialogRatio;
    RealtimeParameter<bool> lastLoudnessBlockIsGated;
    RealtimeParameter<bool> hasBeenResetSignal;
    RealtimeParameter<float> overallMaxTruePeak;
    RealtimeParameter<float> lrCorrelation;

    /** Per channel; preparation sets the count. */
    RealtimeParameterVector truePeaks;
    RealtimeParameterVector truePeaksPPM;
    RealtimeParameterVector truePeaksHold;
    RealtimeParameterVector truePeaksHoldPPM;
    RealtimeParameterVector maxTruePeaks;

    RealtimeParameter<Time> hostTime;
    RealtimeParameter<Time> hostTimeAfterJump;
    /** The pass of the time line that the latest jump back ended: from where it began (the time
        line's first position after a reset, or the position after the jump back before it) to
        the end of its last block. Both ends at rate 0.0 while no pass has ended since the last
        reset. */
    RealtimeParameter<TimeRange> hostTimeRangeBeforeJump;
    RealtimeParameter<TimeRange> hostTimeRange;
    RealtimeParameter<TimeRange> measuredTimeRange;
    RealtimeParameter<Time> nextValidResultTime;
    RealtimeParameter<double> totalAggregatedTimeInSeconds;
    RealtimeParameter<bool> hostIsPlaying;
    RealtimeParameter<MeasurementState> measurementState;
    RealtimeParameter<std::int32_t> blocksPerSecond;
    RealtimeParameter<bool> isOfflineMode;
    /** True while a saved session is being restored (`PluginProcessor::restoreSession`). */
    RealtimeParameter<bool> isRestoringState;
    RealtimeParameter<std::int32_t> errorId;
    /** `EngineErrors::constantLogFailed` while the constant log cannot be written, else
        `EngineErrors::none`; beside "errorId", so that neither code hides the other. Written by
        the constant logger's thread. */
    RealtimeParameter<std::int32_t> constantLogErrorId;
    /** Samples of the measurement that were NaN or infinite and were measured as silence, since
        the last reset. */
    RealtimeParameter<std::int64_t> nonFiniteSamples;
    /** Finite samples of the measurement beyond the magnitude every meter measures alike (+300
        dBFS), measured limited to it, since the last reset. */
    RealtimeParameter<std::int64_t> samplesBeyondRange;
};

} // namespace Audio
