#pragma once

#include "dsp/framework/Range.h"
#include "dsp/metering/LoudnessMeterWithHistory.h"
#include "engine/base/SeqLockValue.h"
#include "engine/base/TimeRange.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/HistoryCopy.h"
#include "engine/units/PublishedBlockHistory.h"
#include "engine/units/UnitWithHistoryBase.h"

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
    into a lock-free table, and readers build their copy from that table (`HistoryCopy`).

    Saved state: "DATA" (the meter snapshot as `juce::MemoryBlock::toBase64Encoding` text) and
    the child "RestorableContiniousAudioSampleCache". */
class LoudnessMeasuringWithHistoryUnit : public UnitWithHistoryBase<tulmar::Metering::LoudnessMeterWithHistory>
{
public:
    LoudnessMeasuringWithHistoryUnit();
    ~LoudnessMeasuringWithHistoryUnit() override;

    /** The history entries whose time lies in `range` (both ends included). Any thread. */
    LoudnessHistorySlice readHistory (const TimeRange& range);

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

    /** Lets the meters made by later `init`s K-weight each hop once together with the other
        units given the same share (null: none); see `tulmar::Metering::KWeightedHopShare`. The
        units sharing it must be processed on one thread at a time, and the share must outlive
        them. */
    void setKWeightedHopShare (tulmar::Metering::KWeightedHopShare* share) noexcept { hopShare.store (share); }

    /** Length of one hop and of one measurement block (zero before the first `init`). Any thread. */
    Time getHopTime() const { return hopTime.load(); }
    Time getBlockTime() const { return blockTime.load(); }

protected:
    bool onInit (const tulmar::AudioStreamDescription& description, const juce::NamedValueSet& properties) override;
    int onProcess (const ProcessingBlock& block) override;

    /** A rate below 1 is ignored. */
    void applyCurrentTime (std::int64_t position, double sampleRate) override;
    /** Published values back to their defaults, the history cleared, the time line at 0. */
    void discardMeasurement() override;
    void mirrorRestoredHistory (Meter& meter) override;

private:
    void mirrorRecentBlocks (Meter& meter, int numSamples);
    void mirrorAllBlocksAndRebuildRanges (Meter& meter);
    void clearHistory();
    bool updateHistory (std::vector<LoudnessHistoryEntry>& history, bool startedOver);
    std::int64_t blockEndInSamples (const PublishedBlockHistory::Grid& grid, std::int64_t index) const;

    SeqLockValue<Time> blockTime;
    SeqLockValue<Time> hopTime;

    HistoryCopy<LoudnessHistoryEntry> historyCopy;
    std::int64_t historyUpdateTimeInMs = 0; ///< the latest modification the copy holds

    std::vector<float*> channelPointers;
    tulmar::SurroundChannelLayout channelLayout;  // handed to the meter by reference
    tulmar::MultiChannel<Vector<float>> inputView;
    juce::AudioBuffer<float> primingSilence;

    std::atomic<std::int64_t> lastModificationTimeInMs { 0 };
    PublishedBlockHistory publishedBlocks;
    std::atomic<float> publishedSampleRate { -1.0f };
    std::atomic<tulmar::Metering::KWeightedHopShare*> hopShare { nullptr };
};

} // namespace Audio
