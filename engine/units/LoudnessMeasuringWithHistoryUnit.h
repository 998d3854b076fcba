#pragma once

#include "dsp/framework/Range.h"
#include "dsp/metering/LoudnessMeterWithHistory.h"
#include "engine/base/Restorable.h"
#include "engine/base/SeqLockValue.h"
#include "engine/base/TimeRange.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/ContiniousAudioSampleCache.h"
#include "engine/units/LockedHistorySlice.h"
#include "engine/units/MeasuringUnitBase.h"
#include "engine/units/ModifiedRanges.h"
#include "engine/units/PublishedBlockHistory.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>
#include <vector>

namespace Audio
{

/** One block of a loudness history: its loudness in LUFS and the time of its end. */
struct LoudnessHistoryEntry
{
    float value = 0.0f;
    Time time;
};

/** Entries of a loudness history inside a requested range, read under the unit's history lock
    (see `LockedHistorySlice`). */
using LoudnessHistorySlice = LockedHistorySlice<LoudnessHistoryEntry>;

/** Measures loudness for the engine: owns a loudness meter with history, prepares it from the
    stream description and a profile's algorithm properties ("hopSizeInSec", "blockSizeInSec",
    "absoluteGatingThresholdInLUFS", "relativeGatingThresholdInLU"), feeds it every block
    stamped on the measurement time line, publishes six values, keeps a time-stamped copy of the
    block loudness history for the history view and the constant log, keeps the latest hop of
    audio, and saves and restores the meter with a session.

    Threads: `setCurrentTime` and `process` on the worker; `init`, `reset`, `save` and `restore`
    are control operations (see the base class); `readHistory`, `getEnclosingModifiedRange`,
    `getCurrentTime`, `getHopTime`, `getBlockTime` and the forwarded values' `get` from any
    thread. History readers never touch the meter: the worker mirrors the blocks it changes
    into a lock-free table, and readers build their copy from that table under `historyLock`.

    Saved state: "DATA" (the meter snapshot as `juce::MemoryBlock::toBase64Encoding` text) and
    the child "RestorableContiniousAudioSampleCache". */
class LoudnessMeasuringWithHistoryUnit
    : public MeasuringUnitBase<tulmar::Metering::LoudnessMeterWithHistory>,
      public Restorable
{
public:
    LoudnessMeasuringWithHistoryUnit();
    ~LoudnessMeasuringWithHistoryUnit() override;

    /** The time line position (samples at `sampleRate`) of the next input; a rate below 1 is
        ignored. Worker thread, before a block (skipped, like the block, while a control
        operation holds the unit). */
    void setCurrentTime (std::int64_t position, double sampleRate);

    /** The history entries whose time lies in `range` (both ends included). Any thread. */
    LoudnessHistorySlice readHistory (const TimeRange& range);

    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    //==============================================================================================
    /** Loudness of the meter's latest block, LUFS. */
    tulmar::CachedForwardingValue<float> latestLoudness { -120.0f };
    /** Largest block loudness since preparation or reset, LUFS. */
    tulmar::CachedForwardingValue<float> maxLoudness { -120.0f };
    /** Gated integrated loudness, LUFS. */
    tulmar::CachedForwardingValue<float> integratedLoudness { -120.0f };
    /** The latest block lies below the gating threshold. */
    tulmar::CachedForwardingValue<bool> latestBlockIsGated { false };
    /** Low and high end of the loudness range, LUFS, each optional. */
    tulmar::CachedForwardingValue<tulmar::Range<float>> loudnessRange { tulmar::Range<float> (-120.0f, -120.0f) };
    /** High end minus low end of `loudnessRange`, LU; its default while an end is missing. */
    tulmar::CachedForwardingValue<float> loudnessRangeWidth { -1.0f };

    /** The position given to the next input. Any thread. */
    std::optional<Time> getCurrentTime() const;

    /** Length of one hop and of one measurement block (zero before the first `init`). Any thread. */
    Time getHopTime() const { return hopTime.load(); }
    Time getBlockTime() const { return blockTime.load(); }

    /** Spans of the time line whose loudness the meter has written (owner thread). */
    const std::vector<TimeRange>& getModifiedRanges() const noexcept { return modifiedRanges.getRanges(); }

    /** The enclosing range of `getModifiedRanges` (the measured span). Any thread. */
    std::optional<TimeRange> getEnclosingModifiedRange() const { return modifiedRanges.getEnclosingRange(); }

    /** A copy of `getModifiedRanges` (the measured spans, in time order). Any thread. */
    std::vector<TimeRange> copyModifiedRanges() const { return modifiedRanges.copyRanges(); }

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
    void resetValuesToDefault();
    void refreshValues();
    void mirrorRecentBlocks (Meter& meter, int numSamples);
    void mirrorAllBlocksAndRebuildRanges (Meter& meter);
    void requestHistoryClear();
    void clearHistory();
    std::int64_t blockEndInSamples (const PublishedBlockHistory::Grid& grid, std::int64_t index) const;

    SeqLockValue<Time> blockTime;
    SeqLockValue<Time> hopTime;
    SeqLockValue<OptionalTime> currentTime;
    bool hasProcessed = false;

    std::vector<LoudnessHistoryEntry> history;
    std::int64_t historyUpdateTimeInMs = 0;
    std::atomic<bool> historyDirty { false };
    std::atomic<std::uint32_t> historyGeneration { 0 };
    std::uint32_t historyGenerationSeen = 0;

    bool primingPending = false;
    ContiniousAudioSampleCache sampleCache;
    std::vector<float*> channelPointers;
    tulmar::SurroundChannelLayout channelLayout;  // handed to the meter by reference
    tulmar::MultiChannel<Vector<float>> inputView;
    juce::AudioBuffer<float> primingSilence;

    struct Query
    {
        TimeRange range;
        std::size_t first = 0, end = 0;
        bool valid = false;
    };
    Query lastQuery;
    juce::ReadWriteLock historyLock;

    std::atomic<std::int64_t> lastModificationTimeInMs { 0 };
    ModifiedRanges modifiedRanges;
    PublishedBlockHistory publishedBlocks;
    std::atomic<float> publishedSampleRate { -1.0f };
};

} // namespace Audio
