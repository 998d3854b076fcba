#pragma once

#include "dsp/metering/TruePeakMeterWithHistory.h"
#include "engine/base/Restorable.h"
#include "engine/base/SeqLockValue.h"
#include "engine/base/TimeRange.h"
#include "engine/base/ChannelLimits.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/ContiniousAudioSampleCache.h"
#include "engine/units/LockedHistorySlice.h"
#include "engine/units/MeasuringUnitBase.h"
#include "engine/units/ModifiedRanges.h"
#include "engine/units/PublishedBlockHistory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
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
class TruePeakMeasuringWithHistoryUnit
    : public MeasuringUnitBase<tulmar::Metering::TruePeakMeterWithHistory>,
      public Restorable
{
public:
    TruePeakMeasuringWithHistoryUnit();
    ~TruePeakMeasuringWithHistoryUnit() override;

    /** The time line position of the next input. Worker thread, before a block (skipped, like
        the block, while a control operation holds the unit). */
    void setCurrentTime (std::int64_t position, double sampleRate);

    /** The overs at or above `thresholdInDBTP` whose time lies in [range.start, range.end).
        Any thread. */
    TruePeakOverSlice readHistory (const TimeRange& range, float thresholdInDBTP);

    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    /** Per-channel true peak of the latest internal block, linear. */
    tulmar::CachedForwardingValue<std::vector<float>> latestBlockTruePeaks { {} };
    /** Per-channel maximum true peak of the measurement, linear. */
    tulmar::CachedForwardingValue<std::vector<float>> maxTruePeaks { {} };

    /** Length of one internal block of the meter (0.1 s). Any thread. */
    Time getInternalBlockTime() const { return internalBlockTime.load(); }

    /** The time given to the next input. Any thread. */
    std::optional<Time> getCurrentTime() const;

    /** The largest true peak (dBTP) of `channel` over the internal blocks whose end lies in
        [range.start, range.end); nothing when no block of that channel ends there. The
        per-channel columns of the constant log read it. Any thread. */
    std::optional<double> getChannelMaximum (const TimeRange& range, int channel) const;

    /** Spans of the time line whose true-peak history the meter has written (owner thread). */
    const std::vector<TimeRange>& getModifiedRanges() const noexcept { return modifiedRanges.getRanges(); }

    /** The enclosing range of `getModifiedRanges`. Any thread. */
    std::optional<TimeRange> getEnclosingModifiedRange() const { return modifiedRanges.getEnclosingRange(); }

    /** A copy of `getModifiedRanges` (the measured spans, in time order). Any thread. */
    std::vector<TimeRange> copyModifiedRanges() const { return modifiedRanges.copyRanges(); }

    /** The sample rate of the prepared stream; -1 before the first preparation. Any thread. */
    float getSampleRate() const noexcept { return publishedSampleRate.load(); }

protected:
    bool onInit (const tulmar::AudioStreamDescription& description, const juce::NamedValueSet& properties) override;
    int onProcess (const ProcessingBlock& block) override;
    void onReset (InstanceHolder& holder) override;

private:
    struct OptionalTime
    {
        Time time;
        bool present = false;
    };

    void applyCurrentTime (std::int64_t position, double sampleRate);
    void feedSilence (int numSamples, std::int64_t endTime, double sampleRate);
    std::vector<float> linearTruePeaks (const char* auxOutputKey);
    void mirrorRecentBlocks (Meter& meter, int numSamples);
    void mirrorAllBlocksAndRebuildRanges (Meter& meter);
    void requestHistoryClear();
    void clearHistory();

    SeqLockValue<Time> internalBlockTime;
    SeqLockValue<OptionalTime> currentTime;
    bool hasProcessed = false;
    bool primingPending = false;

    std::vector<TruePeakOver> overList;
    std::atomic<bool> overListDirty { false };
    std::atomic<std::uint32_t> historyGeneration { 0 };
    std::uint32_t historyGenerationSeen = 0;

    juce::AudioBuffer<float> primingBuffer;
    ContiniousAudioSampleCache sampleCache;
    std::vector<float*> channelPointers;
    tulmar::MultiChannel<Vector<float>> inputView;

    struct Query
    {
        TimeRange range;
        float threshold = -3.4028235e38f;
        std::size_t first = 0, end = 0;
        bool valid = false;
    };
    Query lastQuery;
    juce::ReadWriteLock historyLock;

    ModifiedRanges modifiedRanges;
    PublishedBlockHistory publishedBlocks;
    /** Per channel, the block history's true peak of that channel, mirrored like `publishedBlocks`. */
    const std::unique_ptr<std::array<PublishedBlockHistory, maxNumChannels>> channelBlocks;
    std::atomic<float> publishedSampleRate { -1.0f };
};

} // namespace Audio
