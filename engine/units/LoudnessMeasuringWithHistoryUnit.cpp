/*
 * Measures block loudness and lets other threads read the history of blocks without asking the
 * meter. onProcess mirrors recent block values into publishedBlocks and merges the changed span
 * into modifiedRanges; readHistory has the reading thread bring historyCopy up to date from those
 * two and returns a slice of it. An entry's time is the end of its block. onInit has to come
 * first, as it sets the hop, block length, rate and channel layout the rest works with. Init,
 * reset and restore each make the copy start over.
 */
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"

#include "dsp/framework/Keys.h"
#include "dsp/framework/ReferenceWrapper.h"
#include "dsp/metering/MeteringKeys.h"
#include "engine/units/UnitSupport.h"
#include "profiles/ProfileKeys.h"

#include <cmath>
#include <limits>
#include <string>

namespace Audio
{

namespace
{
namespace Keys = tulmar::Metering::Keys;
namespace FrameworkKeys = tulmar::Keys;
using UnitSupport::auxOutputOr;
using UnitSupport::entriesPerDay;

/** a lies before b on the time line, or at it at the same rate. */
bool atOrAfter (const Time& t, const Time& reference) noexcept
{
    // True when t lies at or after the reference. Sample counts are compared without converting
    // rates, and equal counts match only at the same rate.
    return t.samples > reference.samples || (t.samples == reference.samples && t.sampleRate == reference.sampleRate);
}

std::int64_t wallClockInMs()
{
    return juce::Time::currentTimeMillis();
}

// Keys read or set for every block, made once.
const std::string startTimeKey (FrameworkKeys::startTimeOfNextInputInSamples);
const std::string modifiedRangeKey (Keys::timeStampRangeOfContinuousModifiedInstantaneousLoudnessInS);
} // namespace

LoudnessMeasuringWithHistoryUnit::LoudnessMeasuringWithHistoryUnit()
    : UnitWithHistoryBase ({ [] (Meter& meter, tulmar::BinaryData::Stream& stream) { return meter.saveState (stream, nullptr); },
                             [this] (Meter& meter, const tulmar::BinaryData::Stream& reader)
                             { return meter.restoreState (reader, channelLayout, nullptr); },
                             "The saved loudness measurement could not be restored." }),
      channelLayout (UnitSupport::makeCustomChannelLayout ({}))
{
    UnitSupport::forwardAuxOutputAtLeast (latestLoudness, *this, Keys::latestInstantaneousLoudnessInLUFS, -120.0f);
    UnitSupport::forwardAuxOutputAtLeast (maxLoudness, *this, Keys::maxInstantaneousLoudnessInLUFS, -120.0f);
    UnitSupport::forwardAuxOutputAtLeast (integratedLoudness, *this, Keys::integratedLoudnessInLUFS, -120.0f);

    latestBlockIsGated.setSource ([this, gateKey = std::string (Keys::gatingThresholdInLUFS),
                                   latestKey = std::string (Keys::latestInstantaneousLoudnessInLUFS)]
    {
        auto* meter = getInstance();

        if (meter == nullptr)
            return false;

        // Strictly greater, so a meter with neither output compares -120 with -120 and the block
        // does not count as gated.
        return auxOutputOr<float> (*meter, gateKey, -120.0f) > auxOutputOr<float> (*meter, latestKey, -120.0f);
    });

    UnitSupport::forwardAuxOutput (loudnessRange, *this, Keys::loudnessRangeInLUFS);
    UnitSupport::forwardRangeWidth (loudnessRangeWidth, loudnessRange);

    // Readers on other threads must never ask a source (only the meter's owner may): start from
    // the defaults with nothing pending.
    publish ({ &latestLoudness, &maxLoudness, &integratedLoudness, &latestBlockIsGated, &loudnessRange, &loudnessRangeWidth });
}

LoudnessMeasuringWithHistoryUnit::~LoudnessMeasuringWithHistoryUnit() = default;

//==================================================================================================
void LoudnessMeasuringWithHistoryUnit::clearHistory()
{
    // The sources are emptied before the copy is told to start over. The other way round, a reader
    // in between could empty its copy and fill it again from the old blocks.
    modifiedRanges.clear();
    publishedBlocks.clear();
    lastModificationTimeInMs.store (0);
    historyCopy.startOver();
}

//==================================================================================================
bool LoudnessMeasuringWithHistoryUnit::onInit (const tulmar::AudioStreamDescription& d, const juce::NamedValueSet& p)
{
    struct ResetValuesOnExit
    {
        LoudnessMeasuringWithHistoryUnit& unit;
        ~ResetValuesOnExit() { unit.resetValuesToDefault(); }
    } resetOnExit { *this };

    for (const auto* key : { Processing::Keys::hopSizeInSec, Processing::Keys::blockSizeInSec,
                             Processing::Keys::absoluteGatingThresholdInLUFS, Processing::Keys::relativeGatingThresholdInLU })
        if (! p.contains (juce::Identifier (key)))
            return false;

    auto* meter = getInstance();

    if (meter == nullptr)
        return false;

    // Has to precede the new channelLayout below, which the meter is given by reference.
    meter->unprepare();
    meter->setKWeightedHopShare (hopShare.load());

    const auto fs = static_cast<double> (d.sampleRate);
    const auto hop = Time { std::llround (static_cast<double> (p[Processing::Keys::hopSizeInSec]) * fs), fs };
    const auto block = Time { std::llround (static_cast<double> (p[Processing::Keys::blockSizeInSec]) * fs), fs };
    hopTime.store (hop);
    blockTime.store (block);
    publishedSampleRate.store (d.sampleRate);

    // A hop of no length gives no whole number of hops per block; the meter then refuses 0.
    const auto hopsPerBlock = hop.samples > 0 ? block.getSeconds() / hop.getSeconds() : 0.0;
    // The fraction is cut off: a block of 0.5 s with a hop of 0.2 s gives 2.5 and so 2. The bounds
    // are tested first because converting a non-finite, negative or too large double to unsigned
    // int is undefined.
    const auto numHopsPerBlock = std::isfinite (hopsPerBlock) && hopsPerBlock >= 0.0 && hopsPerBlock < 4294967295.0
                                     ? static_cast<unsigned int> (hopsPerBlock)
                                     : 0u;

    channelLayout = UnitSupport::makeCustomChannelLayout (d.channelKinds);

    tulmar::ParameterMap map;
    map[FrameworkKeys::sampleRate] = tulmar::any (d.sampleRate);
    map[Keys::maxInputBlockSize] = tulmar::any (static_cast<unsigned int> (std::max (0, d.maxBlockSize)));
    map[Keys::hopSize] = tulmar::any (static_cast<unsigned int> (juce::jlimit<std::int64_t> (0, 0xffffffffLL, hop.samples)));
    map[Keys::numHopsPerBlock] = tulmar::any (numHopsPerBlock);
    map[Keys::absoluteGatingThresholdInLUFS] = tulmar::any (static_cast<float> (static_cast<double> (p[Processing::Keys::absoluteGatingThresholdInLUFS])));
    map[Keys::relativeGatingThresholdInLU] = tulmar::any (static_cast<float> (static_cast<double> (p[Processing::Keys::relativeGatingThresholdInLU])));
    map[Keys::resultResolutionInDecimalPlaces] = tulmar::any (1u);
    map[FrameworkKeys::channelLayout] = tulmar::any (tulmar::ReferenceWrapper<const tulmar::SurroundChannelLayout> (channelLayout));

    const auto numChannels = d.getNumChannels();
    channelPointers.assign (static_cast<std::size_t> (numChannels), nullptr);
    sampleCache.resize (numChannels, static_cast<int> (juce::jlimit<std::int64_t> (0, 1 << 30, hop.samples)));
    primingSilence.setSize (std::max (1, numChannels), 1);
    primingSilence.clear();
    startMeasurement();

    // A new meter starts a new history: nothing of the previous one may survive.
    clearHistory();

    return meter->isPrepared() || UnitSupport::prepareMeter (*meter, map);
}

void LoudnessMeasuringWithHistoryUnit::applyCurrentTime (std::int64_t position, double sampleRate)
{
    // A rate below 1 Hz changes nothing, so a reset while the stream description has a rate of 0
    // leaves time, cache and meter position as they are.
    if (sampleRate < 1.0)
        return;

    storeCurrentTime ({ position, sampleRate });
    sampleCache.setPosition (position);

    if (auto* meter = getInstance())
        meter->setRuntimeParameter (startTimeKey, tulmar::any (static_cast<tulmar::Keys::SampleTime> (position)));
}

int LoudnessMeasuringWithHistoryUnit::onProcess (const ProcessingBlock& block)
{
    auto* meter = getInstance();

    if (meter == nullptr || block.buffer == nullptr)
        return block.numSamples;

    const auto fs = static_cast<double> (description.sampleRate);

    // takePriming has to use up the request here, because the silent sample passes through
    // onProcess again. The remembered position is put back afterwards, so that the real block is
    // measured at its own time and not at 0.
    if (takePriming())
    {
        // One silent sample at time 0 anchors the meter's block grid to the start of the time line.
        const auto remembered = getCurrentTime().value_or (Time { 0, fs });
        applyCurrentTime (0, fs);
        onProcess ({ &primingSilence, 0, 1 });
        applyCurrentTime (remembered.samples, remembered.sampleRate);
    }

    const auto numChannels = block.buffer->getNumChannels();

    if (numChannels != static_cast<int> (channelPointers.size()))
    {
        // The meter measures exactly the prepared channels; a block of another layout still
        // moves the cached audio along.
        sampleCache.write (block);
        return block.numSamples;
    }

    for (int c = 0; c < numChannels; ++c)
        channelPointers[static_cast<std::size_t> (c)] = const_cast<float*> (block.buffer->getReadPointer (c, block.startSample));

    sampleCache.write (block);

    try
    {
        inputView.referTo (channelLayout, block.numSamples, channelPointers.data(), false);
        tulmar::NoInputOrOutput_t noOutput;

        if (! meter->process (inputView, noOutput).isOk())
            return block.numSamples;

        const auto& hops = meter->getInnerMeter().getHopEnergyList();
        const auto nextHop = hops.getNextTimeIndex();

        meter->processOrThrow (inputView, noOutput);
        mirrorRecentBlocks (*meter, block.numSamples);

        // The values and the span follow from the measured hops alone: a block that completed no
        // hop (the next hop index moves on with every one) changed none of them.
        if (hops.getNextTimeIndex() == nextHop && nextHop != std::numeric_limits<int>::max())
            return block.numSamples;

        const auto modified = auxOutputOr<tulmar::optional<tulmar::Range<double>>> (*meter, modifiedRangeKey, {});

        if (! modified.hasValue())
            return block.numSamples;

        // The latest loudness goes into the loudness displays block by block.
        refreshValuesAfter (block, { &latestLoudness, &maxLoudness });

        // updateHistory compares this stamp with the one it last saw to tell whether changes were
        // reported since then; modifiedRanges tells it which span they cover.
        lastModificationTimeInMs.store (wallClockInMs());
        modifiedRanges.merge (UnitSupport::modifiedBlockEnds (*modified, fs, blockTime.load().samples));
    }
    catch (const std::exception& e)
    {
        UnitSupport::reportError (e.what());
    }

    return block.numSamples;
}

void LoudnessMeasuringWithHistoryUnit::discardMeasurement()
{
    resetValuesToDefault();
    applyCurrentTime (0, static_cast<double> (description.sampleRate));

    // No curve or duration of the discarded measurement survives the reset.
    clearHistory();
}

//==================================================================================================
void LoudnessMeasuringWithHistoryUnit::mirrorRecentBlocks (Meter& meter, int numSamples)
{
    const auto& list = *meter.getBlockHistory().blocks;
    const auto& grid = *meter.getBlockHistory().grid;

    publishedBlocks.setGrid (UnitSupport::publishedGridOf (grid));

    // A block covers hopsPerBlock hops; the hops of this input complete the blocks that end in
    // it, at most one per hop, and a jump back recomputes every block holding a re-measured hop.
    const auto hop = std::max (1.0, grid.getBlockLength());
    // With a hop of 4800 and a block of 19200 samples this is 4. An input of 512 samples then
    // gives a span of 1 + 4 + 2 = 7, so mirroring starts 7 indices before high. The lower limit of
    // 1 on the hop keeps the divisions away from zero.
    const auto hopsPerBlock = std::max<std::int64_t> (1, blockTime.load().samples / static_cast<std::int64_t> (hop));
    const auto span = static_cast<std::int64_t> (std::ceil (numSamples / hop)) + hopsPerBlock + 2;
    const auto high = static_cast<std::int64_t> (list.getNextTimeIndex());

    UnitSupport::mirrorBlocks (list, high - span, high, publishedBlocks, [] (float v) { return v; });
}

void LoudnessMeasuringWithHistoryUnit::mirrorAllBlocksAndRebuildRanges (Meter& meter)
{
    const auto& list = *meter.getBlockHistory().blocks;
    const auto& grid = *meter.getBlockHistory().grid;
    publishedBlocks.setGrid (UnitSupport::publishedGridOf (grid));
    UnitSupport::mirrorAllBlocks (list, publishedBlocks, [] (float v) { return v; });

    // Zero matches the value updateHistory sets when the copy starts over, so the first read after
    // a restore does not take the restored blocks for a jump back.
    lastModificationTimeInMs.store (0);
    UnitSupport::rebuildModifiedRanges (list, grid, { blockTime.load().samples, static_cast<double> (description.sampleRate) }, modifiedRanges);
}

std::int64_t LoudnessMeasuringWithHistoryUnit::blockEndInSamples (const PublishedBlockHistory::Grid& grid, std::int64_t index) const
{
    // The grid gives the start of a block and its end lies one block length later: a start at 4800
    // with blocks of 19200 samples ends at 24000.
    return std::llround (grid.getTimeInSamples (index)) + blockTime.load().samples;
}

//==================================================================================================
LoudnessHistorySlice LoudnessMeasuringWithHistoryUnit::readHistory (const TimeRange& range)
{
    // The slice runs from the first entry at or after the start and includes entries exactly at
    // the end. The question is a constant 0, so an unchanged copy reuses its last answer whenever
    // the range is the same.
    return historyCopy.read (
        range, 0.0f, [this] (auto& history, bool startedOver) { return updateHistory (history, startedOver); },
        [&range] (const LoudnessHistoryEntry& e) { return atOrAfter (e.time, range.start); },
        [&range] (const LoudnessHistoryEntry& e) { return e.time.samples > range.end.samples; });
}

// Runs on the reading thread inside HistoryCopy::read, whose write lock also guards
// historyUpdateTimeInMs. It first drops entries that no longer hold, then appends blocks that end
// after the last one kept; the result tells read whether its last answer may still stand.
bool LoudnessMeasuringWithHistoryUnit::updateHistory (std::vector<LoudnessHistoryEntry>& history, bool startedOver)
{
    bool changed = false;

    if (startedOver)
    {
        // One entry per hop: a day's worth at once, so the copy does not grow by reallocation.
        history.reserve (entriesPerDay (hopTime.load()));
        historyUpdateTimeInMs = 0;
    }

    if (getInstance() != nullptr)
    {
        const auto enclosing = modifiedRanges.getEnclosingRange();
        const auto sampleRate = static_cast<double> (publishedSampleRate.load());
        const auto block = blockTime.load();
        const auto hop = hopTime.load();

        // The rate in which entry times are kept: that of the measured span if there is one, else
        // that of the first entry, else the stream's.
        auto h = history.empty() ? sampleRate : history.front().time.sampleRate;

        if (enclosing.has_value())
            h = enclosing->start.sampleRate;

        const auto c = getCurrentTime().value_or (Time { 0, sampleRate });
        // f is the end of a block that starts at the current position: at 96000 with blocks of
        // 19200 samples it is 115200. Measuring forward, the measured span normally ends before
        // that, so a span that already contains f points to a jump back.
        const auto f = Time { c.samples + std::llround (block.getSeconds() * c.sampleRate), c.sampleRate }.convertedTo (h);
        const auto modification = lastModificationTimeInMs.load();

        // The meter re-measured the block being written (a jump back): the copy starts over.
        if (enclosing.has_value() && enclosing->contains (f.samples) && historyUpdateTimeInMs != modification)
        {
            history.clear();
            history.reserve (entriesPerDay (hop));
            changed = true;
        }

        auto t = Time { 0, h };

        if (! history.empty())
        {
            // With f at 115200 the limit is 134400, and entries from there on are cut off as too
            // far ahead of the current position. Erasing through to the end relies on the entries
            // being in time order.
            const auto limit = f.samples + std::llround (block.getSeconds() * h);
            const auto firstDropped = std::find_if (history.begin(), history.end(),
                                                    [limit] (const LoudnessHistoryEntry& e) { return e.time.samples >= limit; });

            if (firstDropped != history.end())
            {
                history.erase (firstDropped, history.end());
                changed = true;
            }

            // t marks how far the copy reaches; it stays 0 if nothing is left, so the search below
            // begins at the start of the time line.
            if (! history.empty())
                t = history.back().time;
        }

        historyUpdateTimeInMs = modification;

        if (enclosing.has_value() && t.samples < enclosing->end.samples)
        {
            const auto grid = publishedBlocks.getGrid();
            const auto gridRate = grid.sampleRate > 0.0 ? grid.sampleRate : sampleRate;
            const auto tAtGrid = t.convertedTo (gridRate).samples;
            const auto endAtGrid = enclosing->end.convertedTo (gridRate).samples;
            // True when more than one hop is missing. With t at 96000 and a hop of 4800, a span
            // ending at 100800 gives false and one ending at 110400 gives true.
            const bool severalHops = enclosing->end.samples > t.samples + hop.convertedTo (h).samples;

            // The first block that ends after t, then every block up to the end of the measured span.
            auto index = grid.getBlockIndex (static_cast<double> (tAtGrid - block.samples)) - 1;
            // The grid is indexed by block start, hence the block length taken off each end. The
            // extra index on both sides leaves a margin; blocks that do not fit are sorted out in
            // the loop.
            const auto lastIndex = grid.getBlockIndex (static_cast<double> (endAtGrid - block.samples)) + 1;
            bool first = true;

            while (index <= lastIndex)
            {
                const auto found = publishedBlocks.findFirst (index, lastIndex);

                if (! found.has_value())
                    break;

                index = *found + 1;
                const auto end = blockEndInSamples (grid, *found);

                // Already in the copy: with t at 96000, a block ending at 96000 is skipped and the
                // one ending at 100800 is the first added.
                if (end <= tAtGrid)
                    continue;

                // The first new block is taken even if it ends past the span; further ones need a
                // gap of several hops and an end inside the span. For t at 96000 and a span up to
                // 110400, that adds 100800, 105600 and 110400.
                if (! first && (! severalHops || end > endAtGrid))
                    break;

                // Looked up again because the worker may have changed the entry since findFirst;
                // an empty result adds nothing.
                if (const auto value = publishedBlocks.get (*found))
                {
                    history.push_back ({ *value, Time { end, gridRate }.convertedTo (h) });
                    changed = true;
                }

                first = false;
            }
        }
    }

    return changed;
}

//==================================================================================================
void LoudnessMeasuringWithHistoryUnit::mirrorRestoredHistory (Meter& meter)
{
    // The restored history replaces whatever the copy held.
    mirrorAllBlocksAndRebuildRanges (meter);
    // Comes last, so that a reader that empties its copy already finds the restored blocks.
    historyCopy.startOver();
}

} // namespace Audio
