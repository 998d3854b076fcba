#pragma once

#include "dsp/framework/AlgorithmBase.h"
#include "dsp/framework/BinaryDataStream.h"
#include "dsp/framework/BlockTimeGrid.h"
#include "dsp/framework/Range.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "engine/base/Time.h"
#include "engine/base/TimeRange.h"
#include "engine/units/AudioStreamDescription.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/ContiniousAudioSampleCache.h"
#include "engine/units/ModifiedRanges.h"
#include "engine/units/ProcessingBlock.h"
#include "engine/units/PublishedBlockHistory.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

/** Small pieces the measuring units share. */
namespace Audio::UnitSupport
{

/** The meter's aux output `key` when it can compute it now and it holds a `T`; else `fallback`. */
template <typename T>
T auxOutputOr (tulmar::AlgorithmBase& meter, const std::string& key, const T& fallback)
{
    if (! meter.checkAuxOutput (key, typeid (T)).result.isOk())
        return fallback;

    const auto value = meter.getAuxOutput (key);

    if (const auto* typed = tulmar::any_cast<T> (&value))
        return *typed;

    return fallback;
}

/** Makes `value` read the aux output `key` of `unit`'s current meter: its default without a
    meter or while the meter cannot give the output. Owner thread of the meter. The source keeps
    the key as the meters take it, so that reading it makes no string (most keys are too long to
    be made without an allocation). */
template <typename T, typename Unit>
void forwardAuxOutput (tulmar::CachedForwardingValue<T>& value, Unit& unit, const char* key)
{
    value.setSource ([&value, &unit, key = std::string (key)]
    {
        auto* meter = unit.getInstance();
        return meter == nullptr ? value.defaultValue : auxOutputOr<T> (*meter, key, value.defaultValue);
    });
}

/** Makes `value` read the float aux output `key` of `unit`'s current meter, never below `floor`
    (which also stands for an output the meter cannot give yet); its default without a meter. */
template <typename Unit>
void forwardAuxOutputAtLeast (tulmar::CachedForwardingValue<float>& value, Unit& unit, const char* key, float floor)
{
    value.setSource ([&value, &unit, key = std::string (key), floor]
    {
        auto* meter = unit.getInstance();
        return meter == nullptr ? value.defaultValue : std::max (floor, auxOutputOr<float> (*meter, key, floor));
    });
}

/** Makes `width` read the high end minus the low end of `range`. A range with a missing end has
    no width: `width` then reads its default (no measurement), never the largest float. */
void forwardRangeWidth (tulmar::CachedForwardingValue<float>& width, tulmar::CachedForwardingValue<tulmar::Range<float>>& range);

/** The layout the loudness meters weight channels by: "Custom", channel i named "Channel i"
    ("#i"), at azimuth 0 for front channels (kind 0), -90 for other channels (kind 1) and
    without position (no weight) for low-frequency effects (kind 2). */
tulmar::SurroundChannelLayout makeCustomChannelLayout (const std::vector<int>& channelKinds);

/** The linear amplitude of `decibels`; 0 at -100 dB or below. */
inline float decibelsToLinear (float decibels)
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

/** Writes `message` and a newline to standard error and flushes. */
void reportError (const std::string& message);

/** Prepares `meter` with `parameters` and resets it. False, with the reason on standard error,
    when the meter refuses them. */
bool prepareMeter (tulmar::AlgorithmBase& meter, const tulmar::ParameterMap& parameters);

//==================================================================================================
/** A history's block grid as the lock-free mirror keeps it. */
PublishedBlockHistory::Grid publishedGridOf (const tulmar::BlockTimeGrid& grid);

/** Copies the blocks of a meter's history list with indices in [low, high] into `mirror`
    (present ones set, missing ones erased). The walk starts at the list's cursor, where the
    latest writes happened, and visits only the window. `valueOf` maps an entry's value to the
    float the mirror keeps. Owner thread of the meter. */
template <typename List, typename ValueOf>
void mirrorBlocks (const List& list, std::int64_t low, std::int64_t high, PublishedBlockHistory& mirror, ValueOf valueOf)
{
    auto it = list.getCursor();

    while (it != list.begin() && std::prev (it)->timeIndex >= low)
        --it;

    while (it != list.end() && it->timeIndex < low)
        ++it;

    auto expected = low;

    for (; it != list.end() && it->timeIndex <= high; ++it)
    {
        for (; expected < it->timeIndex; ++expected)
            mirror.erase (static_cast<int> (expected));

        mirror.set (it->timeIndex, valueOf (it->value));
        expected = static_cast<std::int64_t> (it->timeIndex) + 1;
    }

    for (; expected <= high; ++expected)
        mirror.erase (static_cast<int> (expected));
}

/** Replaces the mirror's content by the whole list. Owner thread of the meter. */
template <typename List, typename ValueOf>
void mirrorAllBlocks (const List& list, PublishedBlockHistory& mirror, ValueOf valueOf)
{
    mirror.clear();

    for (const auto& entry : list)
        mirror.set (entry.timeIndex, valueOf (entry.value));
}

/** Rebuilds `ranges` from a whole history list: each entry is a block of `blockLength` that
    starts where `grid` places its index. Owner thread of the meter. */
template <typename List>
void rebuildModifiedRanges (const List& list, const tulmar::BlockTimeGrid& grid, const Time& blockLength, ModifiedRanges& ranges)
{
    ranges.clear();

    for (const auto& entry : list)
    {
        const auto start = std::llround (grid.getTimeInSamples (entry.timeIndex));
        ranges.appendBlock ({ start, blockLength.sampleRate }, { start + blockLength.samples, blockLength.sampleRate });
    }
}

/** The ends, at `sampleRate`, of the blocks that a meter's modified-range aux output names by
    their starts in seconds: a missing start counts as 0, a missing end as the end of time. */
TimeRange modifiedBlockEnds (const tulmar::Range<double>& startsInSeconds, double sampleRate, std::int64_t blockLength);

/** Entries a history holds for 24 hours at one entry per `blockTime`; 0 for no block length. */
std::size_t entriesPerDay (const Time& blockTime);

//==================================================================================================
/** Stores a unit's meter snapshot as "DATA" (the text of `juce::MemoryBlock::toBase64Encoding`)
    and its sample cache as the child "RestorableContiniousAudioSampleCache". Returns
    `Restorable::nothingToSave`, storing nothing, for an empty snapshot. */
int saveSnapshot (juce::ValueTree tree, const juce::MemoryBlock& snapshot, ContiniousAudioSampleCache& cache);

/** Saves `meter` with `cache` through `saveSnapshot`: the snapshot is what
    `saveState (meter, stream)` writes into a stream of the meter's snapshot size. Nothing is
    saved without a meter or when the state does not fit (errors go to standard error). */
template <typename Meter, typename SaveState>
int saveMeter (juce::ValueTree tree, Meter* meter, ContiniousAudioSampleCache& cache, SaveState saveState)
{
    juce::MemoryBlock data;

    if (meter != nullptr)
    {
        try
        {
            tulmar::BinaryData::Stream stream (meter->getStateSnapshotSize(), false);

            if (saveState (*meter, stream))
                data.append (stream.getData(), static_cast<std::size_t> (stream.getSize()));
        }
        catch (const std::exception& e)
        {
            reportError (e.what());
        }
    }

    return saveSnapshot (tree, data, cache);
}

/** The snapshot `saveSnapshot` stored; empty when there is none. */
juce::MemoryBlock readSnapshot (const juce::ValueTree& tree);

/** A new meter that `restoreState (meter, stream)` filled from `snapshot`; null, with
    `failureMessage` on standard error, when it refuses the bytes. The unit's current meter is
    not touched, so damaged bytes lose nothing measured. */
template <typename Meter, typename RestoreState>
std::unique_ptr<Meter> restoreIntoFreshMeter (const juce::MemoryBlock& snapshot, const char* failureMessage, RestoreState restoreState)
{
    auto fresh = std::make_unique<Meter> ("");
    const tulmar::BinaryData::Stream reader (static_cast<const std::uint8_t*> (snapshot.getData()), snapshot.getSize(), false);
    bool restoredState = false;

    try
    {
        restoredState = restoreState (*fresh, reader);
    }
    catch (const std::exception& e)
    {
        reportError (e.what());
    }

    if (restoredState)
        return fresh;

    reportError (failureMessage);
    return nullptr;
}

/** Whether a restored meter's stored parameters were made for `description`'s sample rate and
    maximum block size. */
bool isMadeFor (const tulmar::ParameterMap& stored, const tulmar::AudioStreamDescription& description);

/** Hands the audio cached in `tree` by `saveSnapshot` to `feed` again, in pieces of at most the
    description's block size, each with the time line position of its first sample. */
void replayCachedAudio (const juce::ValueTree& tree, const tulmar::AudioStreamDescription& description,
                        const std::function<void (std::int64_t position, const ProcessingBlock& piece)>& feed);

} // namespace Audio::UnitSupport
