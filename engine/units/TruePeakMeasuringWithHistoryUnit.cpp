/*
 * Measures true peak with a per-block history for audio that can pause and resume. onProcess
 * primes or resumes the meter, measures the block and lets takeResults copy the changed blocks
 * into tables and merge their time range. passUnmeasured supplies the audio around a gap, so that
 * the filters run out and start up on real samples. Readers work from the tables, the merged
 * ranges and the over list built from both, not from the meter's own history. onInit has to size
 * the buffers before any block can be measured.
 */
#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeasurableSamples.h"
#include "dsp/metering/MeteringKeys.h"
#include "engine/units/UnitSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Audio
{

namespace
{
namespace Keys = tulmar::Metering::Keys;
namespace FrameworkKeys = tulmar::Keys;
using UnitSupport::auxOutputOr;
using TruePeaks = std::vector<tulmar::Metering::TruePeakMeterWithHistory::TruePeak>;

constexpr float lowestFloat = -std::numeric_limits<float>::max();

// Keys read or set for every block, made once.
const std::string startTimeKey (FrameworkKeys::startTimeOfNextInputInSamples);
const std::string modifiedRangeKey (Keys::timeStampRangeOfContinuousModifiedTruePeakOversInS);

/** The largest channel true peak of one history block; the lowest float when it has none. */
float blockMaximum (const TruePeaks& peaks)
{
    // A block without peaks yields the lowest float, not NaN, so the overall table still holds it
    // as present. Reads with the lowest threshold therefore list it.
    auto maximum = lowestFloat;

    for (const auto& p : peaks)
        maximum = std::max (maximum, p.valueInDBTP);

    return maximum;
}

/** One channel's true peak in a history block; absent (NaN) when the block lists none for it. */
auto channelValue (std::uint32_t channel)
{
    // The channel is captured by value, so the returned function can be handed on after this call
    // has ended.
    return [channel] (const TruePeaks& peaks)
    {
        for (const auto& p : peaks)
            if (p.channel == channel)
                return p.valueInDBTP;

        return std::numeric_limits<float>::quiet_NaN();
    };
}

const auto& overHistoryOf (const tulmar::Metering::TruePeakMeterWithHistory& meter) { return meter.getBlockHistory().getOverHistory(); }
const auto& gridOf (const tulmar::Metering::TruePeakMeterWithHistory& meter) { return meter.getBlockHistory().getTimeGrid(); }
} // namespace

TruePeakMeasuringWithHistoryUnit::TruePeakMeasuringWithHistoryUnit()
    : UnitWithHistoryBase ({ [] (Meter& meter, tulmar::BinaryData::Stream& stream) { return meter.saveState (stream); },
                             [this] (Meter& meter, const tulmar::BinaryData::Stream& reader)
                             {
                                 // The layout for restoring comes from the current description,
                                 // with at least one channel even when the description has none
                                 // yet.
                                 const auto numChannels = static_cast<unsigned int> (std::max (1, description.getNumChannels()));
                                 return meter.restoreState (reader, tulmar::MultiChannelLayout::getGenericLayout (numChannels));
                             },
                             "The saved true-peak measurement could not be restored." }),
      channelBlocks (std::make_unique<std::array<PublishedBlockHistory, maxNumChannels>>())
{
    // Each key string is made once and lives in its closure, so refreshing the values builds no
    // strings.
    latestBlockTruePeaks.setSource ([this, key = std::string (Keys::truePeaksOfLatestBlockInDBTP)] { return linearTruePeaks (key); });
    maxTruePeaks.setSource ([this, key = std::string (Keys::maxTruePeakInDBTP)] { return linearTruePeaks (key); });

    // Readers on other threads must never ask a source (only the meter's owner may).
    publish ({ &latestBlockTruePeaks, &maxTruePeaks });
}

TruePeakMeasuringWithHistoryUnit::~TruePeakMeasuringWithHistoryUnit() = default;

std::vector<float> TruePeakMeasuringWithHistoryUnit::linearTruePeaks (const std::string& auxOutputKey)
{
    // Channels the meter lists no peak for stay at 0, and peaks of channels beyond the description
    // are dropped.
    std::vector<float> linear (static_cast<std::size_t> (std::max (0, description.getNumChannels())), 0.0f);

    if (auto* meter = getInstance())
    {
        for (const auto& peak : auxOutputOr<TruePeaks> (*meter, auxOutputKey, {}))
            if (peak.channel < linear.size())
                linear[peak.channel] = UnitSupport::decibelsToLinear (peak.valueInDBTP);
    }

    return linear;
}

// These belong together: updateOverList fills the list from the ranges and the overall table, and
// a leftover in either would bring old blocks back into a new measurement.
void TruePeakMeasuringWithHistoryUnit::clearHistory()
{
    modifiedRanges.clear();
    publishedBlocks.clear();

    for (auto& channel : *channelBlocks)
        channel.clear();

    overListCopy.startOver();
}

//==================================================================================================
bool TruePeakMeasuringWithHistoryUnit::onInit (const tulmar::AudioStreamDescription& d, const juce::NamedValueSet&)
{
    auto* meter = getInstance();

    if (meter == nullptr)
        return false;

    meter->unprepare();

    const auto numChannels = d.getNumChannels();
    const auto sampleRate = static_cast<double> (d.sampleRate);
    // The fraction of the rate is dropped first and the tenth is then rounded: 44100 gives 4410,
    // and 11025 gives 1102.5 and so 1103.
    const auto internalBlockSize = std::llround (std::trunc (sampleRate) * 0.1);
    internalBlockTime.store ({ internalBlockSize, sampleRate });
    publishedSampleRate.store (d.sampleRate);

    // The upper bound of 2^30 keeps the addition in the next step within int.
    const auto blockLength = static_cast<int> (juce::jlimit<long long> (0, 1 << 30, internalBlockSize));
    // Rounds up to a multiple of four: 1103 becomes 1104 and 4800 stays 4800.
    const auto roundedUp = (blockLength + 3) / 4 * 4;

    if (primingBuffer.getNumChannels() != numChannels || primingBuffer.getNumSamples() < roundedUp)
        primingBuffer.setSize (std::max (0, numChannels), roundedUp);

    // feedSilence passes this buffer on as silence, and a resized buffer has undefined contents
    // until it is cleared.
    primingBuffer.clear();
    neighbourPointers.assign (static_cast<std::size_t> (std::max (0, numChannels)), nullptr);
    // Samples collected around the previous measurement must not reach the filters of the new one.
    numFollowing = numPreceding = 0;
    pauseDue = false;
    sampleCache.resize (numChannels, blockLength);
    channelPointers.assign (static_cast<std::size_t> (std::max (0, numChannels)), nullptr);

    storeCurrentTime ({ 0, sampleRate });
    startMeasurement();

    // A new meter starts a new history: nothing of the previous one may survive.
    clearHistory();

    if (meter->isPrepared())
    {
        sizeNeighbours (*meter, numChannels);
        return true;
    }

    tulmar::ParameterMap map;
    map[FrameworkKeys::sampleRate] = tulmar::any (d.sampleRate);
    map[FrameworkKeys::channelLayout] = tulmar::any (tulmar::ReferenceWrapper<const tulmar::MultiChannelLayout> (
        tulmar::MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels))));
    map[Keys::maxInputBlockSize] = tulmar::any (static_cast<unsigned int> (std::max (0, d.maxBlockSize)));
    map[Keys::internalBlockSize] = tulmar::any (static_cast<unsigned int> (blockLength));
    // The reader's threshold is applied later, in updateOverList, so the meter itself is given a
    // very low one.
    map[Keys::truePeakThresholdInDb] = tulmar::any (-120.0f);

    if (! UnitSupport::prepareMeter (*meter, map))
        return false;

    refreshValues();
    // Comes after preparation because the buffers are as long as the latency the meter reports.
    sizeNeighbours (*meter, numChannels);
    return true;
}

void TruePeakMeasuringWithHistoryUnit::sizeNeighbours (const Meter& meter, int numChannels)
{
    // The filters' look-ahead after the measured audio and look-behind before it: the latency.
    for (auto* neighbours : { &followingAudio, &precedingAudio })
        neighbours->setSize (std::max (0, numChannels), std::max (0, meter.getLatency()));
}

// The unit's time, the sample cache and the meter each keep a position. They are moved together
// here, so that the same sample has the same time in all three.
void TruePeakMeasuringWithHistoryUnit::applyCurrentTime (std::int64_t position, double sampleRate)
{
    storeCurrentTime ({ position, sampleRate });

    // Like the loudness units' caches, this one only ever holds audio contiguous on the time line.
    sampleCache.setPosition (position);

    if (auto* meter = getInstance())
        meter->setRuntimeParameter (startTimeKey, tulmar::any (static_cast<tulmar::Keys::SampleTime> (position)));
}

// Measures numSamples of silence that end exactly at endTime: 600 samples up to 48000 start at
// 47400. The silence goes through measure like real audio, so its blocks reach the tables too.
void TruePeakMeasuringWithHistoryUnit::feedSilence (int numSamples, std::int64_t endTime, double sampleRate)
{
    if (numSamples <= 0)
        return;

    applyCurrentTime (endTime - numSamples, sampleRate);

    // The latency can exceed the internal block the buffer was sized for; after growing, the
    // contents are undefined and have to be zeroed again.
    if (primingBuffer.getNumSamples() < numSamples)
    {
        primingBuffer.setSize (primingBuffer.getNumChannels(), numSamples);
        primingBuffer.clear();
    }

    // The meter was prepared for inputs up to maxBlockSize, so longer silence is cut: 1200 samples
    // with a limit of 512 go in as 512, 512 and 176. The minimum of 1 keeps the loop below
    // advancing.
    const auto pieceLength = std::max (1, description.maxBlockSize);

    if (auto* meter = getInstance())
        for (int offset = 0; offset < numSamples; offset += pieceLength)
            measure (*meter, { &primingBuffer, offset, std::min (pieceLength, numSamples - offset) });
}

int TruePeakMeasuringWithHistoryUnit::onProcess (const ProcessingBlock& block)
{
    auto* meter = getInstance();

    if (meter == nullptr || block.buffer == nullptr || block.numSamples <= 0)
        return block.numSamples;

    const bool prime = takePriming();

    try
    {
        // Priming or resuming has to come before the block is measured, since it feeds the meter
        // the audio that precedes the block.
        startOrResume (*meter, prime);

        if (block.buffer->getNumChannels() < description.getNumChannels())
            return block.numSamples; // the meter measures exactly the prepared channels

        measure (*meter, block);
    }
    catch (const std::exception& e)
    {
        UnitSupport::reportError (e.what());
    }

    // The audio that follows belongs to this block's filters; what preceded it is used up.
    pauseDue = true;
    // Also reached after a reported error, so the next gap collects its neighbours from empty
    // buffers.
    numFollowing = numPreceding = 0;
    return block.numSamples;
}

// Brings the meter to where the block can follow. A primed start feeds silence first. Otherwise a
// pause still waiting for its look-ahead is completed with the samples at hand, and a paused meter
// is resumed. When no unmeasured audio came since the last block, numFollowing is 0 and the meter
// simply runs on.
void TruePeakMeasuringWithHistoryUnit::startOrResume (Meter& meter, bool prime)
{
    const auto fs = static_cast<double> (description.sampleRate);

    if (prime)
    {
        // Silence up to time 0 anchors the meter's grid at the start of the time line; silence
        // up to the first block's time fills the meter's latency before it. When the audio that
        // came before the first block is known, the filters start from it instead of silence.
        const auto c = getCurrentTime().value_or (Time { 0, fs }).samples;
        // Each call ends at its given time. With c = 96000 and a latency of 600 the second one
        // covers 95400 to 96000, so the first block follows without a gap.
        feedSilence (meter.getCurrentLatency (0), 0, fs);
        feedSilence (meter.getCurrentLatency (c), c, fs);

        if (numPreceding > 0)
            meter.resumeInput (viewOf (precedingAudio, numPreceding));
        return;
    }

    // A pause shorter than the filters' look-ahead ends it with what there was.
    if (pauseDue && numFollowing > 0)
        pauseMeter (meter);

    // The time line went on where it paused: the block continues the measured audio.
    if (meter.isInputPaused())
        meter.resumeInput (viewOf (precedingAudio, numPreceding));
}

// Common path of host blocks and priming silence. The caller makes sure that the buffer has at
// least the described number of channels and catches what the meter throws.
void TruePeakMeasuringWithHistoryUnit::measure (Meter& meter, const ProcessingBlock& block)
{
    const auto numChannels = description.getNumChannels();

    // The view needs writable pointers although the block's samples are only read pointers here,
    // hence the cast.
    for (int c = 0; c < numChannels; ++c)
        channelPointers[static_cast<std::size_t> (c)] = const_cast<float*> (block.buffer->getReadPointer (c, block.startSample));

    const auto& layout = tulmar::MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels));
    inputView.referTo (layout, block.numSamples, channelPointers.data(), false);
    // Written before the meter runs, so a meter error does not leave a hole in the cached audio.
    sampleCache.write (block);

    tulmar::NoInputOrOutput_t noOutput;
    meter.processOrThrow (inputView, noOutput);
    // The block length tells the mirroring how far back it has to look for changes.
    takeResults (meter, block.numSamples);
}

void TruePeakMeasuringWithHistoryUnit::passUnmeasured (const ProcessingBlock& block)
{
    // Runs as the meter's owner, because it may pause the meter and it fills the neighbour buffers
    // that onProcess reads.
    this->runAsOwner ([&] { takeUnmeasured (block); });
}

// Does two jobs with skipped audio: until the look-ahead is full it completes the last measured
// block, and it always keeps the newest samples for a later resume. With a latency of 100 and two
// blocks of 60, the first leaves 60 samples in both buffers. The second adds 40 to the following
// audio, which pauses the meter, and leaves the newest 100 as preceding audio.
void TruePeakMeasuringWithHistoryUnit::takeUnmeasured (const ProcessingBlock& block)
{
    auto* meter = getInstance();
    const int numChannels = description.getNumChannels();

    // The last test stops here while the neighbour buffers do not match the description, as when
    // the meter could not be prepared and they were not sized.
    if (meter == nullptr || block.buffer == nullptr || block.numSamples <= 0 || block.buffer->getNumChannels() < numChannels
        || followingAudio.getNumChannels() != numChannels)
        return;

    // Bounded by the buffer as well, since every write position below is derived from this number.
    const int latency = std::min (meter->getLatency(), followingAudio.getNumSamples());

    if (pauseDue)
    {
        const int n = std::min (latency - numFollowing, block.numSamples);
        copyMeasurable (block, 0, n, followingAudio, numFollowing);
        numFollowing += n;

        // With a latency of 0 this holds at once and the meter pauses without any look-ahead.
        // Afterwards pauseDue is false, so the rest of the gap only updates the preceding audio.
        if (numFollowing >= latency)
            pauseMeter (*meter);
    }

    // The latest `latency` samples, the older ones moved to the front.
    const int kept = std::min (latency, block.numSamples);
    // In the example above kept is 60, so min (60, 100 - 60) = 40 of the earlier samples still
    // fit.
    const int older = std::min (numPreceding, latency - kept);
    // Source and target can overlap, as when 40 samples move from position 20 to 0, so memcpy
    // would not do. The move must precede the copy below, which overwrites everything from
    // position older on.
    for (int c = 0; c < numChannels; ++c)
        std::memmove (precedingAudio.getWritePointer (c), precedingAudio.getReadPointer (c, numPreceding - older), sizeof (float) * (std::size_t) older);
    copyMeasurable (block, block.numSamples - kept, kept, precedingAudio, older);
    numPreceding = older + kept;
}

// Copies part of the block into a neighbour buffer and conditions the copy there, so the caller's
// audio stays unchanged. The target needs room for at + numSamples samples.
void TruePeakMeasuringWithHistoryUnit::copyMeasurable (const ProcessingBlock& block, int from, int numSamples,
                                                        juce::AudioBuffer<float>& target, int at)
{
    if (numSamples <= 0)
        return;

    for (int c = 0; c < target.getNumChannels(); ++c)
    {
        target.copyFrom (c, at, *block.buffer, c, block.startSample + from, numSamples);
        tulmar::Metering::MeasurableSamples::makeMeasurable (target.getWritePointer (c, at), numSamples);
    }
}

// Ends the measured stretch with the look-ahead collected so far, which may be shorter than the
// latency. The flag is cleared before the attempt and the count after it, so a meter error does
// not cause a second pause with the same samples.
void TruePeakMeasuringWithHistoryUnit::pauseMeter (Meter& meter)
{
    pauseDue = false;

    try
    {
        meter.pauseInput (viewOf (followingAudio, numFollowing));
        // Pausing lets the meter finish audio it was still holding back, so the recent blocks are
        // mirrored once more, looking back one internal block.
        takeResults (meter, static_cast<int> (internalBlockTime.load().samples));
    }
    catch (const std::exception& e)
    {
        UnitSupport::reportError (e.what());
    }

    numFollowing = 0;
}

// Both neighbour buffers share one view and one pointer array, so a returned view is valid only
// until the next call. The samples are taken from the start of the buffer.
const tulmar::MultiChannel<Vector<float>>& TruePeakMeasuringWithHistoryUnit::viewOf (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();

    for (int c = 0; c < numChannels; ++c)
        neighbourPointers[static_cast<std::size_t> (c)] = buffer.getWritePointer (c);

    neighbourView.referTo (tulmar::MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels)), numSamples,
                           neighbourPointers.data(), false);
    return neighbourView;
}

void TruePeakMeasuringWithHistoryUnit::flush()
{
    this->runAsOwner ([this]
    {
        auto* meter = getInstance();

        if (meter == nullptr)
            return;

        try
        {
            // Lets the meter finish its pending audio. With internal blocks of 4800 the results
            // are then taken for 14400 samples, which gives mirrorRecentBlocks a span of 3 + 3 = 6
            // blocks.
            meter->flush();
            // The meter measured at most two internal blocks and its latency more.
            takeResults (*meter, 3 * (int) internalBlockTime.load().samples);
        }
        catch (const std::exception& e)
        {
            UnitSupport::reportError (e.what());
        }
    });
}

void TruePeakMeasuringWithHistoryUnit::takeResults (Meter& meter, int numSamples)
{
    // The tables are filled before the range is merged: a reader that finds a block's time in
    // modifiedRanges must find its value in the table, or the block would be missing from that
    // read.
    mirrorRecentBlocks (meter, numSamples);

    const auto modified = auxOutputOr<tulmar::optional<tulmar::Range<double>>> (meter, modifiedRangeKey, {});

    // Without a modified range no block has changed, so neither the published values nor the
    // ranges need an update.
    if (modified.hasValue())
    {
        refreshValues();

        modifiedRanges.merge (UnitSupport::modifiedBlockEnds (*modified, static_cast<double> (description.sampleRate),
                                                              internalBlockTime.load().samples));
    }
}

void TruePeakMeasuringWithHistoryUnit::discardMeasurement()
{
    forgetCurrentTime();
    // A pause still due belongs to the discarded audio and must not be carried out when the next
    // block starts.
    pauseDue = false;

    // No over of the discarded measurement survives the reset.
    clearHistory();
}

//==================================================================================================
void TruePeakMeasuringWithHistoryUnit::mirrorRecentBlocks (Meter& meter, int numSamples)
{
    const auto& list = overHistoryOf (meter);
    const auto& grid = gridOf (meter);
    // The grid is set before the values, because readers need it to turn a block index into a
    // time.
    publishedBlocks.setGrid (UnitSupport::publishedGridOf (grid));

    // The lower bound of 1 avoids a division by zero when the grid has no block length yet.
    const auto blockLength = std::max (1.0, grid.getBlockLength());
    // Blocks touched by the input, rounded up, plus three to spare: 512 samples with blocks of
    // 4800 give 1 + 3 = 4.
    const auto span = static_cast<std::int64_t> (std::ceil (numSamples / blockLength)) + 3;
    const auto high = static_cast<std::int64_t> (list.getNextTimeIndex());
    UnitSupport::mirrorBlocks (list, high - span, high, publishedBlocks, blockMaximum);

    // Only the first maxNumChannels channels have a table of their own; peaks of further channels
    // still count in the overall maximum.
    for (int c = 0; c < std::min (description.getNumChannels(), maxNumChannels); ++c)
    {
        auto& mirror = (*channelBlocks)[(std::size_t) c];
        mirror.setGrid (publishedBlocks.getGrid());
        UnitSupport::mirrorBlocks (list, high - span, high, mirror, channelValue ((std::uint32_t) c));
    }
}

// Counterpart of mirrorRecentBlocks for a restored history, where every block can be new and a
// span near the end would not do. The ranges are rebuilt from the list, after the tables, for the
// same reason as in takeResults.
void TruePeakMeasuringWithHistoryUnit::mirrorAllBlocksAndRebuildRanges (Meter& meter)
{
    const auto& list = overHistoryOf (meter);
    const auto& grid = gridOf (meter);

    publishedBlocks.setGrid (UnitSupport::publishedGridOf (grid));
    UnitSupport::mirrorAllBlocks (list, publishedBlocks, blockMaximum);

    for (int c = 0; c < std::min (description.getNumChannels(), maxNumChannels); ++c)
    {
        auto& mirror = (*channelBlocks)[(std::size_t) c];
        mirror.setGrid (publishedBlocks.getGrid());
        UnitSupport::mirrorAllBlocks (list, mirror, channelValue ((std::uint32_t) c));
    }

    UnitSupport::rebuildModifiedRanges (list, grid, internalBlockTime.load(), modifiedRanges);
}

// Walks one channel's table and keeps the largest value among the blocks whose end lies in [start,
// end). It returns nothing for a channel without a table, an invalid time or an unset grid, and
// when no block with a value ends in the range. It takes no lock and does not touch the meter.
std::optional<double> TruePeakMeasuringWithHistoryUnit::getChannelMaximum (const TimeRange& range, int channel) const
{
    if (channel < 0 || channel >= maxNumChannels || ! range.start.isValid() || ! range.end.isValid())
        return std::nullopt;

    const auto& mirror = (*channelBlocks)[(std::size_t) channel];
    const auto grid = mirror.getGrid();

    // Written as a negated condition so that a NaN rate or length is turned away as well.
    if (! (grid.sampleRate >= 1.0 && grid.blockLength > 0.0))
        return std::nullopt;

    const auto l = internalBlockTime.load();

    if (! l.isValid())
        return std::nullopt;

    const auto lAtGrid = l.convertedTo (grid.sampleRate).samples;
    const auto from = range.start.convertedTo (grid.sampleRate).samples;
    const auto to = range.end.convertedTo (grid.sampleRate).samples;
    // Blocks are indexed by their start but selected by their end, so the search begins one block
    // length earlier. With blocks of 4800, offset 0 and a range of 48000 to 96000, the indices run
    // from 43200 / 4800 = 9 to 91200 / 4800 = 19. Block 9 ends at 48000 and counts, while block 19
    // ends at 96000 and belongs to the next range.
    auto index = grid.getBlockIndex (static_cast<double> (from - lAtGrid));
    const auto lastIndex = grid.getBlockIndex (static_cast<double> (to - lAtGrid));
    std::optional<double> maximum;

    while (index <= lastIndex)
    {
        const auto found = mirror.findFirst (index, lastIndex);

        if (! found.has_value())
            break;

        // Advanced before the checks below, so that a skipped block cannot hold up the loop; the
        // 64-bit sum cannot overflow at the highest index.
        index = static_cast<std::int64_t> (*found) + 1;
        const auto end = std::llround (grid.getTimeInSamples (*found)) + lAtGrid;

        // A fractional block length makes the index limits approximate, so the rounded end
        // decides.
        if (end < from || end >= to)
            continue;

        // The owner may erase the block between findFirst and get, so the value can be gone by
        // now.
        if (const auto value = mirror.get (*found))
            maximum = std::max (maximum.value_or (static_cast<double> (lowestFloat)), static_cast<double> (*value));
    }

    return maximum;
}

//==================================================================================================
TruePeakOverSlice TruePeakMeasuringWithHistoryUnit::readHistory (const TimeRange& range, float threshold)
{
    // The threshold is remembered as the question the list was built for. The two conditions cut
    // out the entries from start up to but not including end, which relies on the list being in
    // time order.
    return overListCopy.read (
        range, threshold, [this, threshold] (auto& overList, bool) { return updateOverList (overList, threshold); },
        [&range] (const TruePeakOver& o) { return o.time.samples >= range.start.samples; },
        [&range] (const TruePeakOver& o) { return o.time.samples >= range.end.samples; });
}

// Brings the list up to date in steps: it empties the list when it no longer fits, drops entries
// beyond the current time, then appends the blocks that end after the last entry. Returns whether
// any of this changed the list.
bool TruePeakMeasuringWithHistoryUnit::updateOverList (std::vector<TruePeakOver>& overList, float threshold)
{
    bool changed = false;

    // One entry per block: a day's worth reserved at once spares a long history the copies (and
    // the memory of old and new) of every growth step.
    if (overList.capacity() == 0)
        overList.reserve (UnitSupport::entriesPerDay (internalBlockTime.load()));

    if (getInstance() != nullptr)
    {
        const auto enclosing = modifiedRanges.getEnclosingRange();
        const auto sampleRate = static_cast<double> (publishedSampleRate.load());
        const auto l = internalBlockTime.load();
        const auto rate = enclosing.has_value() ? enclosing->start.sampleRate : sampleRate;
        const auto c = getCurrentTime().value_or (Time { 0, sampleRate });
        // The end of a block that starts at the current time, in the rate of the ranges: with c =
        // 96000 and blocks of 4800 this is 100800. If it lies inside the measured span, the meter
        // has gone back to audio that was already listed.
        const auto f = Time { c.samples + l.convertedTo (c.sampleRate).samples, c.sampleRate }.convertedTo (rate);

        // Another threshold, or the meter re-measures blocks of the list (a jump back): start over.
        if (threshold != overListCopy.getLastQuestion() || (enclosing.has_value() && enclosing->contains (f.samples)))
        {
            // clear keeps the capacity, so reserving again costs something only when the block
            // length now asks for more entries per day.
            overList.clear();
            overList.reserve (UnitSupport::entriesPerDay (l));
            changed = true;
        }

        // One block beyond f, 105600 in the example above. The list is in time order, so
        // everything from the first entry at or past this limit can be cut off at once.
        const auto limit = f.samples + l.convertedTo (rate).samples;
        const auto firstDropped = std::find_if (overList.begin(), overList.end(),
                                                [limit] (const TruePeakOver& o) { return o.time.samples >= limit; });

        if (firstDropped != overList.end())
        {
            overList.erase (firstDropped, overList.end());
            changed = true;
        }

        // Without an enclosing range nothing has been measured, so there is nothing to append.
        if (enclosing.has_value())
        {
            const auto grid = publishedBlocks.getGrid();
            const auto gridRate = grid.sampleRate > 0.0 ? grid.sampleRate : sampleRate;
            // An empty list starts from time 0. A block has to end after this point, so silence
            // fed up to time 0 is not listed.
            const auto from = overList.empty() ? std::int64_t { 0 } : overList.back().time.convertedTo (gridRate).samples;
            const auto to = enclosing->end.convertedTo (gridRate).samples;
            const auto lAtGrid = l.convertedTo (gridRate).samples;

            // Blocks whose end lies after the last listed entry and not after the measured span.
            auto index = grid.getBlockIndex (static_cast<double> (from - lAtGrid));
            // One index more than computed allows for rounding, and the end test removes the
            // surplus. With blocks of 4800, a last entry at 48000 and a span up to 52800, indices
            // 9 to 11 are searched. Block 9 is listed already, block 10 ends at 52800 and is
            // added, and block 11 ends too late.
            const auto lastIndex = grid.getBlockIndex (static_cast<double> (to - lAtGrid)) + 1;

            while (index <= lastIndex)
            {
                const auto found = publishedBlocks.findFirst (index, lastIndex);

                if (! found.has_value())
                    break;

                index = *found + 1;
                const auto end = std::llround (grid.getTimeInSamples (*found)) + lAtGrid;

                // Here the start is excluded and the end included, the reverse of
                // getChannelMaximum, because the block that ends at from is the last entry itself.
                if (end <= from || end > to)
                    continue;

                const auto value = publishedBlocks.get (*found);

                // The value may have been erased since findFirst. A block exactly at the threshold
                // is listed.
                if (value.has_value() && *value >= threshold)
                {
                    // The end is converted back from the grid's rate, so that all entries appended
                    // in this pass carry the rate of the ranges.
                    overList.push_back ({ Time { end, gridRate }.convertedTo (rate), static_cast<double> (*value) });
                    changed = true;
                }
            }
        }
    }

    return changed;
}

//==================================================================================================
void TruePeakMeasuringWithHistoryUnit::mirrorRestoredHistory (Meter& meter)
{
    // The restored history replaces whatever the list held.
    mirrorAllBlocksAndRebuildRanges (meter);
    // Comes last, so that the next read refills the list from tables and ranges that already hold
    // the restored blocks.
    overListCopy.startOver();
}

} // namespace Audio
