#pragma once

#include "engine/base/Restorable.h"
#include "engine/base/SeqLockValue.h"
#include "engine/base/Time.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/ContiniousAudioSampleCache.h"
#include "engine/units/MeasuringUnitBase.h"
#include "engine/units/ModifiedRanges.h"
#include "engine/units/UnitSupport.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <thread>
#include <vector>

namespace Audio
{

/** The base of the units whose meter keeps a history (the loudness units, the dialogue unit and
    the true-peak unit with history): the skeleton they share.

    - The published values: the unit lists them once (`publish`); they return to their defaults
      or are read afresh from the meter together (`resetValuesToDefault`, `refreshValues`).
    - The time line position of the next input (`setCurrentTime` on the worker,
      `getCurrentTime` from any thread).
    - Priming: every measurement starts (`startMeasurement`, from `onInit`, and on `reset`)
      with priming pending, and the unit's `onProcess` feeds the silence its meter needs before
      the first block when `takePriming` says so.
    - Reset: the meter is reset and the measurement starts again; the unit discards what it
      keeps besides (`discardMeasurement`).
    - Save and restore with a session: "DATA" (the meter's snapshot as base-64 text) and the child
      "RestorableContiniousAudioSampleCache" (the audio after the snapshot, which a restore
      replays through `process`). A damaged snapshot leaves the current meter as it was.

    Threads as in the base class: `setCurrentTime` and `process` on the worker; `init`, `reset`,
    `save` and `restore` are control operations. */
template <typename MeterType>
class UnitWithHistoryBase : public MeasuringUnitBase<MeterType>,
                            public Restorable
{
public:
    using Meter = MeterType;
    using InstanceHolder = typename MeasuringUnitBase<MeterType>::InstanceHolder;

    /** How a unit's meter saves and restores its state. */
    struct Snapshots
    {
        std::function<bool (Meter&, tulmar::BinaryData::Stream&)> save;
        std::function<bool (Meter&, const tulmar::BinaryData::Stream&)> restore;
        /** Goes to standard error when a snapshot cannot be restored. */
        const char* restoreFailureText;
    };

    /** The time line position (samples at `sampleRate`) of the next input. Worker thread,
        before a block (skipped, like the block, while a control operation holds the unit). */
    void setCurrentTime (std::int64_t position, double sampleRate)
    {
        this->runAsOwner ([&] { applyCurrentTime (position, sampleRate); });
    }

    /** The position given to the next input; nothing before the first. Any thread. */
    std::optional<Time> getCurrentTime() const
    {
        const auto t = currentTime.load();
        return t.present ? std::optional<Time> (t.time) : std::nullopt;
    }

    /** Spans of the time line whose history the meter has written, in time order (owner
        thread); the dialogue unit keeps none. */
    const std::vector<TimeRange>& getModifiedRanges() const noexcept { return modifiedRanges.getRanges(); }

    /** The enclosing range of `getModifiedRanges` (the measured span). Any thread. */
    std::optional<TimeRange> getEnclosingModifiedRange() const { return modifiedRanges.getEnclosingRange(); }

    /** A copy of `getModifiedRanges` (the measured spans, in time order). Any thread. */
    std::vector<TimeRange> copyModifiedRanges() const { return modifiedRanges.copyRanges(); }

    /** After blocks that came with `samplesStay`, before their samples go: copies what the
        sample cache still refers to, and reads the published values afresh if those blocks left
        that for now (`refreshValuesAfter`). A control operation in progress is waited for instead
        of skipping the copy (it may settle the cache itself meanwhile); so only off the real-time
        path, on the thread that hands the blocks over, while no other thread processes the unit. */
    void settleSampleCache()
    {
        while (! this->runAsOwner ([this] {
            sampleCache.settle();
            if (valuesBehind)
                refreshValues();
        }))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** Nothing to save before the first block since the start of the measurement. */
    int save (juce::ValueTree tree) final
    {
        const typename MeasuringUnitBase<MeterType>::ScopedExclusiveAccess access (*this);

        if (! hasProcessed)
            return nothingToSave;

        return UnitSupport::saveMeter (tree, this->getInstance(), sampleCache, snapshots.save);
    }

    int restore (const juce::ValueTree& tree, juce::NotificationType) final
    {
        const typename MeasuringUnitBase<MeterType>::ScopedExclusiveAccess access (*this);
        resetValuesToDefault();

        const auto snapshot = UnitSupport::readSnapshot (tree);

        if (snapshot.isEmpty())
            return nothingFound;

        primingPending = false;

        if (this->getInstance() == nullptr)
        {
            refreshValues();
            return restored;
        }

        auto fresh = UnitSupport::restoreIntoFreshMeter<Meter> (snapshot, snapshots.restoreFailureText, snapshots.restore);

        if (fresh == nullptr)
        {
            refreshValues();
            return nothingFound;
        }

        this->replaceInstance (fresh.release());
        auto& meter = *this->getInstance();
        mirrorRestoredHistory (meter);

        if (! replayCachedAudio (tree))
            return madeForOtherFormat;

        mirrorRestoredHistory (meter);
        refreshValues();
        return restored;
    }

protected:
    explicit UnitWithHistoryBase (Snapshots snapshotsToUse) : snapshots (std::move (snapshotsToUse)) {}

    /** Lists the values the unit publishes, in the order in which they are refreshed (a value
        computed from another comes after it). Once, in the unit's constructor, after their
        sources are set; leaves them at their defaults. */
    void publish (std::initializer_list<tulmar::ForwardedValue*> values)
    {
        publishedValues.assign (values);
        resetValuesToDefault();
    }

    void resetValuesToDefault()
    {
        valuesBehind = false;
        for (auto* value : publishedValues)
            value->resetToDefault();
    }

    void refreshValues()
    {
        valuesBehind = false;
        for (auto* value : publishedValues)
            value->refresh();
    }

    /** `refreshValues` after `block` changed them; for a block whose samples stay (offline,
        within a hand-over that settles the cache when it ends) only `atOnce` now and the others
        once, as it settles: of those, only the values as the hand-over leaves them are
        published. */
    void refreshValuesAfter (const ProcessingBlock& block, std::initializer_list<tulmar::ForwardedValue*> atOnce = {})
    {
        if (! block.samplesStay)
        {
            refreshValues();
            return;
        }
        for (auto* value : atOnce)
            value->refresh();
        valuesBehind = true;
    }

    /** Places the meter's next input at `position` (samples at `sampleRate`); owner thread. */
    virtual void applyCurrentTime (std::int64_t position, double sampleRate) = 0;

    /** On `reset`, with the meter reset: the unit discards what it keeps of the measurement
        besides the meter. */
    virtual void discardMeasurement() = 0;

    /** After a restore installed the restored meter, and again after its cached audio was
        replayed: a unit that mirrors its meter's history rebuilds the mirror. */
    virtual void mirrorRestoredHistory (Meter&) {}

    /** A new measurement: nothing processed, priming pending. */
    void startMeasurement() noexcept
    {
        hasProcessed = false;
        primingPending = true;
    }

    /** Called by `onProcess` for every block: true once after `startMeasurement`, when the meter
        is to be primed before this block. Marks the measurement as processed. */
    bool takePriming() noexcept
    {
        hasProcessed = true;
        const bool prime = primingPending;
        primingPending = false;
        return prime;
    }

    /** Stores the position of the next input (what `getCurrentTime` reports). */
    void storeCurrentTime (Time time) noexcept { currentTime.store ({ time, true }); }
    void forgetCurrentTime() noexcept { currentTime.store ({}); }

    /** The latest input, re-fed to a restored meter. */
    ContiniousAudioSampleCache sampleCache;

    /** What the meter has written, extended by the worker after each block. */
    ModifiedRanges modifiedRanges;

    /** Blocks changed the values since they were last read from the meter (owner thread). */
    bool valuesBehind = false;

private:
    struct OptionalTime
    {
        Time time;
        bool present = false;
    };

    void onReset (InstanceHolder& holder) final
    {
        this->takeInstanceInto (holder);

        if (holder.instance != nullptr)
            holder.instance->reset();

        discardMeasurement();
        startMeasurement();
    }

    /** When the restored meter was made for the prepared stream, the audio the session cached
        after its snapshot goes through `process` again, each piece placed on the time line first.
        False, replaying nothing, for a meter made for another format. */
    bool replayCachedAudio (const juce::ValueTree& tree)
    {
        const auto& stream = this->description;

        if (! UnitSupport::isMadeFor (this->getInstance()->getParameters(), stream))
            return false;

        const auto fs = static_cast<double> (stream.sampleRate);

        UnitSupport::replayCachedAudio (tree, stream, [this, fs] (std::int64_t position, const ProcessingBlock& piece)
        {
            applyCurrentTime (position, fs);
            this->process (piece);
        });
        return true;
    }

    const Snapshots snapshots;
    std::vector<tulmar::ForwardedValue*> publishedValues;
    SeqLockValue<OptionalTime> currentTime;
    bool hasProcessed = false;
    bool primingPending = false;
};

} // namespace Audio
