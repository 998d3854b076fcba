#pragma once

#include "dsp/metering/TruePeakMeterWithHistory.h"
#include "engine/base/ChannelLimits.h"
#include "engine/base/SeqLockValue.h"
#include "engine/base/TimeRange.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/HistoryCopy.h"
#include "engine/units/PublishedBlockHistory.h"
#include "engine/units/UnitWithHistoryBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <string>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace Audio
{

/** One internal block of the true-peak history at or above a threshold: the time of its end
    and its largest channel true peak. */
struct TruePeakOver
{
    Time time;
    double truePeakInDBTP = 0.0;
};

/** Over-list entries inside a requested range, read under the unit's history lock (see
    `LockedHistorySlice`). */
using TruePeakOverSlice = LockedHistorySlice<TruePeakOver>;

/** Measures true peak while a measurement runs: feeds a true-peak meter with history with every
    block stamped on the time line, publishes the per-channel true peak of the latest internal
    block (0.1 s) and the per-channel maximum as linear amplitudes, keeps a list of per-block
    maxima (the over list) for the history view and the constant log, and saves and restores
    the meter with a session.

    Threads: `setCurrentTime` and `process` on the worker; `init`, `reset`, `save` and `restore`
    are control operations (see the base class); `readHistory`, `getEnclosingModifiedRange` and
    the forwarded values' `get` from any thread. History readers never touch the meter; they
    read a lock-free copy of its block history that the worker keeps.

    Saved state: "DATA" and the child "RestorableContiniousAudioSampleCache". */
class TruePeakMeasuringWithHistoryUnit : public UnitWithHistoryBase<tulmar::Metering::TruePeakMeterWithHistory>
{
public:
    TruePeakMeasuringWithHistoryUnit();
    ~TruePeakMeasuringWithHistoryUnit() override;

    /** The overs at or above `thresholdInDBTP` whose time lies in [range.start, range.end).
        Any thread. */
    TruePeakOverSlice readHistory (const TimeRange& range, float thresholdInDBTP);

    /** Per-channel true peak of the latest internal block, linear. */
    tulmar::CachedForwardingValue<std::vector<float>> latestBlockTruePeaks { {} };
    /** Per-channel maximum true peak of the measurement, linear. */
    tulmar::CachedForwardingValue<std::vector<float>> maxTruePeaks { {} };

    /** Length of one internal block of the meter (0.1 s). Any thread. */
    Time getInternalBlockTime() const { return internalBlockTime.load(); }

    /** A block of the host's audio that is not measured (nothing measured yet, or the measurement
        paused): right after measured audio its first samples complete the filters' look-ahead of
        the last measured ones, and its last samples are kept as the filters' look-behind for the
        next measured block, so that a measurement that starts or goes on while the audio runs
        measures it as it sounded, not as if it started from or stopped into silence. Where
        `process` runs; allocates nothing. */
    void passUnmeasured (const ProcessingBlock& block);

    /** The end of a stream: measures the input that the meter still holds, up to its last sample
        (the last, partial internal block included), and publishes it like a block. Where
        `process` runs, after the last block. */
    void flush();

    /** The largest true peak (dBTP) of `channel` over the internal blocks whose end lies in
        [range.start, range.end); nothing when no block of that channel ends there. The
        per-channel columns of the constant log read it. Any thread. */
    std::optional<double> getChannelMaximum (const TimeRange& range, int channel) const;

    /** The sample rate of the prepared stream; -1 before the first preparation. Any thread. */
    float getSampleRate() const noexcept { return publishedSampleRate.load(); }

protected:
    bool onInit (const tulmar::AudioStreamDescription& description, const juce::NamedValueSet& properties) override;
    int onProcess (const ProcessingBlock& block) override;

    void applyCurrentTime (std::int64_t position, double sampleRate) override;
    /** The history cleared, no time line position; the published true peaks stay (the engine
        reads them by measurement state). */
    void discardMeasurement() override;
    void mirrorRestoredHistory (Meter& meter) override;

private:
    void feedSilence (int numSamples, std::int64_t endTime, double sampleRate);
    /** Gives the neighbour buffers room for the prepared meter's latency. */
    void sizeNeighbours (const Meter& meter, int numChannels);
    /** Measures one block (real, or a priming's silence) into the cache, the meter and the results. */
    void measure (Meter& meter, const ProcessingBlock& block);
    /** Before a measured block: the priming of a new measurement, or the end of a pause. */
    void startOrResume (Meter& meter, bool prime);
    void takeUnmeasured (const ProcessingBlock& block);
    /** Appends `numSamples` of `block` from `from` on to `target` at `at`, made measurable. */
    void copyMeasurable (const ProcessingBlock& block, int from, int numSamples, juce::AudioBuffer<float>& target, int at);
    void pauseMeter (Meter& meter);
    const tulmar::MultiChannel<Vector<float>>& viewOf (juce::AudioBuffer<float>& buffer, int numSamples);
    /** Takes in what the meter measured over the last `numSamples` of input: the history
        mirrors, the published values and the modified ranges. */
    void takeResults (Meter& meter, int numSamples);
    std::vector<float> linearTruePeaks (const std::string& auxOutputKey);
    void mirrorRecentBlocks (Meter& meter, int numSamples);
    void mirrorAllBlocksAndRebuildRanges (Meter& meter);
    void clearHistory();
    bool updateOverList (std::vector<TruePeakOver>& overList, float threshold);

    SeqLockValue<Time> internalBlockTime;
    HistoryCopy<TruePeakOver> overListCopy;

    juce::AudioBuffer<float> primingBuffer;

    /** The unmeasured audio right after the last measured block (its first L samples), while the
        meter waits for them to pause; and the latest unmeasured audio (its last L samples). */
    juce::AudioBuffer<float> followingAudio, precedingAudio;
    int numFollowing = 0, numPreceding = 0;
    bool pauseDue = false;
    std::vector<float*> neighbourPointers;
    tulmar::MultiChannel<Vector<float>> neighbourView;
    std::vector<float*> channelPointers;
    tulmar::MultiChannel<Vector<float>> inputView;

    PublishedBlockHistory publishedBlocks;
    /** Per channel, the block history's true peak of that channel, mirrored like `publishedBlocks`. */
    const std::unique_ptr<std::array<PublishedBlockHistory, maxNumChannels>> channelBlocks;
    std::atomic<float> publishedSampleRate { -1.0f };
};

} // namespace Audio
