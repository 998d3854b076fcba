#pragma once

#include "dsp/framework/AlgorithmBase.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "engine/units/PublishedBlockHistory.h"

#include <cstdint>
#include <iostream>
#include <iterator>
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

/** The layout the loudness meters weight channels by: "Custom", channel i named "Channel i"
    ("#i"), at azimuth 0 for front channels (kind 0), -90 for other channels (kind 1) and
    without position (no weight) for low-frequency effects (kind 2). */
tulmar::SurroundChannelLayout makeCustomChannelLayout (const std::vector<int>& channelKinds);

/** Writes `message` and a newline to standard error and flushes. */
void reportError (const std::string& message);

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

} // namespace Audio::UnitSupport
