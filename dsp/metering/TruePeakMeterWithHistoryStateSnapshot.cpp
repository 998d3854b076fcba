// TruePeakMeterWithHistory::StateSnapshot: the "TpMtrWHs" payload.
//
//  #  field                                   encoding
//  1  sampleRate                              float
//  2  maxInputBlockSize                       unsigned 32-bit
//  3  internalBlockSize                       unsigned 32-bit
//  4  truePeakThresholdInDb                   float
//  5  grid offset                             double
//  6  firstInputPending                       8-bit integer, 0 or 1
//  7  startTimeOfNextInputInSamples           unsigned 64-bit (two's complement bits)
//  8  nextBlockIndex, samplesToSkip,          unsigned 32-bit each (two's complement bits)
//     warmUpSamplesLeft, delaySamplesLeft
//  12 over history                            size P, P x (index u32, size m, m records),
//                                             nextTimeIndex as signed 32-bit
//  13 latest block, 14 overs, 15 maxima       8-bit flag, then (when 1) size m and m records
//  A record is channel (u32), valueInDBTP (float), reserved (u32): 12 bytes.

#include "dsp/metering/TruePeakMeterWithHistory.h"

#include <cmath>

namespace tulmar::Metering
{

namespace
{
    using Stream = BinaryData::Stream;
    using TruePeaks = TruePeakMeterWithHistory::TruePeaks;

    // Has to match writeVector byte for byte, since getPayloadSize adds these sizes up. Two
    // records take the size field plus 2 x 12 = 24 bytes; an empty vector still takes the size
    // field.
    std::uint64_t sizeOfVector (const TruePeaks& v)
    {
        return Stream::sizeOfSize() + TruePeakMeterWithHistory::StateSnapshot::truePeakRecordSize * v.size();
    }

    // The flag byte counts even without a value. An optional holding an empty vector takes the
    // flag and a size field, so it stays distinct from one without a value.
    std::uint64_t sizeOfOptional (const optional<TruePeaks>& v)
    {
        return Stream::sizeOfInt8() + (v.hasValue() ? sizeOfVector (*v) : 0);
    }

    bool writeVector (Stream& stream, const TruePeaks& v)
    {
        if (! stream.writeSize (v.size()))
            return false;
        for (const auto& peak : v)
            if (! (stream.writeUInt32 (peak.channel) && stream.writeFloat (peak.valueInDBTP) && stream.writeUInt32 (peak.reserved)))
                return false;
        return true;
    }

    bool readVector (Stream& stream, TruePeaks& v)
    {
        std::uint64_t count = 0;
        // The count comes from the stream, so it is checked against the bytes left before anything
        // is allocated. A count of 1000 needs 12000 more bytes; otherwise the read fails here with
        // v untouched.
        if (! stream.readSize (count) || ! stream.hasBytesFor (count, TruePeakMeterWithHistory::StateSnapshot::truePeakRecordSize))
            return false;
        v.assign ((std::size_t) count, {});
        // Fills the records in place, so a failure in this loop leaves v partly read and the
        // caller has to drop it.
        for (auto& peak : v)
            if (! (stream.readUInt32 (peak.channel) && stream.readFloat (peak.valueInDBTP) && stream.readUInt32 (peak.reserved)))
                return false;
        return true;
    }

    bool writeOptional (Stream& stream, const optional<TruePeaks>& v)
    {
        return stream.writeInt8 (v.hasValue() ? 1 : 0) && (! v.hasValue() || writeVector (stream, *v));
    }

    bool readOptional (Stream& stream, optional<TruePeaks>& v)
    {
        std::int8_t flag = 0;
        if (! stream.readInt8 (flag))
            return false;
        // Any flag other than 0 means a vector follows, although writeOptional writes only 0 or 1.
        if (flag == 0)
        {
            v.reset();
            return true;
        }
        // Reading into a local vector keeps the old content of v when the read fails halfway.
        TruePeaks values;
        if (! readVector (stream, values))
            return false;
        v = std::move (values);
        return true;
    }

    // The cast wraps modulo 2^32, so -1 goes out as 0xFFFFFFFF and readSigned32 turns the same
    // bits back into -1.
    bool writeSigned32 (Stream& stream, std::int32_t value) { return stream.writeUInt32 ((std::uint32_t) value); }

    bool readSigned32 (Stream& stream, std::int32_t& value)
    {
        std::uint32_t bits = 0;
        if (! stream.readUInt32 (bits))
            return false;
        value = (std::int32_t) bits;
        return true;
    }

    /** One record per channel, in channel order. */
    bool isPerChannel (const optional<TruePeaks>& v, int numChannels)
    {
        if (! v.hasValue())
            return true;
        if ((int) v->size() != numChannels)
            return false;
        for (int c = 0; c < numChannels; ++c)
            if ((*v)[(std::size_t) c].channel != (std::uint32_t) c)
                return false;
        return true;
    }

    /** Ascending channels below numChannels. */
    bool isChannelSubset (const TruePeaks& v, int numChannels)
    {
        // Starting at -1 lets channel 0 pass, and the 64-bit type holds every unsigned 32-bit
        // channel without wrapping. With three channels, {0, 2} passes, while {2, 0}, {1, 1} and
        // {3} fail; an empty list passes.
        long long previous = -1;
        for (const auto& peak : v)
        {
            if ((long long) peak.channel <= previous || (long long) peak.channel >= numChannels)
                return false;
            previous = peak.channel;
        }
        return true;
    }
} // namespace

TruePeakMeterWithHistory::StateSnapshot::StateSnapshot() = default;

// Copies the settings and the running state out of the meter. It takes no lock, so the meter must
// not be processing meanwhile. The channel layout is not captured; makeParameters gets it from its
// caller.
TruePeakMeterWithHistory::StateSnapshot::StateSnapshot (const TruePeakMeterWithHistory& meter)
{
    const auto& parameters = meter.getParameters();
    sampleRate = getParameterValue (parameters, getSampleRateParameter(), &meter);
    maxInputBlockSize = getParameterValue (parameters, getMaxInputBlockSizeParameter(), &meter);
    internalBlockSize = getParameterValue (parameters, getInternalBlockSizeParameter(), &meter);
    truePeakThresholdInDb = getParameterValue (parameters, getTruePeakThresholdParameter(), &meter);
    gridOffset = meter.blockTimeGrid.getOffset();
    firstInputPending = meter.firstInputPending;
    startTimeOfNextInputInSamples = meter.startTimeOfNextInputInSamples;
    nextBlockIndex = meter.nextBlockIndex;
    samplesToSkip = meter.samplesToSkip;
    warmUpSamplesLeft = meter.warmUpSamplesLeft;
    delaySamplesLeft = meter.delaySamplesLeft;
    overHistory = meter.overHistory;
    // Clears the change marks in the copy only, the meter keeps its own. readPayload does the
    // same, so a captured and a restored history both start without marks.
    overHistory.clearModifiedRange();
    overHistory.clearContinuousModifiedRange();
    truePeaksOfLatestBlock = meter.truePeaksOfLatestBlock;
    truePeakOversOfLatestBlock = meter.truePeakOversOfLatestBlock;
    maxTruePeaks = meter.maxTruePeaks;
}

std::uint64_t TruePeakMeterWithHistory::StateSnapshot::getId()
{
    return BinaryData::makeId ("TpMtrWHs");
}

std::uint16_t TruePeakMeterWithHistory::StateSnapshot::getVersion()
{
    return 1;
}

// Must follow writePayload field by field. Here the history is its entry count, the entries and
// the closing next time index. The fields ahead of it take 4 + 4 + 4 + 4 + 8 + 1 + 8 + 4 x 4 = 49
// bytes, which fixedPayloadSize has to cover without the entry count.
std::uint64_t TruePeakMeterWithHistory::StateSnapshot::getPayloadSize()
{
    std::uint64_t history = Stream::sizeOfSize() + Stream::sizeOfInt32();
    for (const auto& entry : overHistory)
        history += Stream::sizeOfUInt32() + sizeOfVector (entry.value);

    return fixedPayloadSize + history + sizeOfOptional (truePeaksOfLatestBlock) + sizeOfOptional (truePeakOversOfLatestBlock)
           + sizeOfOptional (maxTruePeaks);
}

bool TruePeakMeterWithHistory::StateSnapshot::writePayload (Stream& stream)
{
    // An invalid snapshot fails before the first byte is written.
    if (! valid)
        return false;

    // The && chain fixes the field order and stops at the first failed write. readPayload reads in
    // the same order, so a change here needs the same change there and in getPayloadSize.
    bool ok = stream.writeFloat (sampleRate) && stream.writeUInt32 (maxInputBlockSize) && stream.writeUInt32 (internalBlockSize)
              && stream.writeFloat (truePeakThresholdInDb) && stream.writeDouble (gridOffset)
              && stream.writeInt8 (firstInputPending ? 1 : 0) && stream.writeUInt64 ((std::uint64_t) startTimeOfNextInputInSamples)
              && writeSigned32 (stream, nextBlockIndex) && writeSigned32 (stream, samplesToSkip)
              && writeSigned32 (stream, warmUpSamplesLeft) && writeSigned32 (stream, delaySamplesLeft)
              && stream.writeSize (overHistory.size());

    // Testing ok in the loop condition ends the loop at the first entry that fails, and the return
    // below then skips the remaining fields.
    for (auto entry = overHistory.begin(); ok && entry != overHistory.end(); ++entry)
        ok = writeSigned32 (stream, entry->timeIndex) && writeVector (stream, entry->value);

    return ok && stream.writeInt32 (overHistory.getNextTimeIndex()) && writeOptional (stream, truePeaksOfLatestBlock)
           && writeOptional (stream, truePeakOversOfLatestBlock) && writeOptional (stream, maxTruePeaks);
}

// Reads straight into the members, so after a false result some hold new values and others old
// ones, and the snapshot should not be used. A true result only means the bytes could be read;
// fitsChannels judges whether the values suit a meter.
bool TruePeakMeterWithHistory::StateSnapshot::readPayload (std::uint16_t, Stream& stream)
{
    stream.setPosition (0);

    std::int8_t pending = 0;
    std::uint64_t startTimeBits = 0;
    std::uint64_t numEntries = 0;
    if (! (stream.readFloat (sampleRate) && stream.readUInt32 (maxInputBlockSize) && stream.readUInt32 (internalBlockSize)
           && stream.readFloat (truePeakThresholdInDb) && stream.readDouble (gridOffset) && stream.readInt8 (pending)
           && stream.readUInt64 (startTimeBits) && readSigned32 (stream, nextBlockIndex) && readSigned32 (stream, samplesToSkip)
           && readSigned32 (stream, warmUpSamplesLeft) && readSigned32 (stream, delaySamplesLeft) && stream.readSize (numEntries)))
        return false;
    firstInputPending = pending != 0;
    startTimeOfNextInputInSamples = (long long) startTimeBits;

    // Each entry takes at least an index and a size field.
    if (! stream.hasBytesFor (numEntries, Stream::sizeOfUInt32() + Stream::sizeOfSize()))
        return false;

    // Built apart from the member, so overHistory is replaced only once all entries and the next
    // time index have been read.
    OverHistory history;
    for (std::uint64_t i = 0; i < numEntries; ++i)
    {
        std::int32_t index = 0;
        TruePeaks values;
        if (! (readSigned32 (stream, index) && readVector (stream, values)))
            return false;
        // Setting the index before each write puts the entry back at its stored time. Entries at 3
        // and 7 return to 3 and 7; plain writes in a row would close the gap.
        history.setNextTimeIndex (index);
        history.write (std::move (values));
    }

    std::int32_t nextTimeIndex = 0;
    if (! stream.readInt32 (nextTimeIndex))
        return false;
    // Stored separately because it need not follow the last entry: with the last entry at 7 and a
    // stored index of 12, writing goes on at 12. It also restores the position of an empty
    // history.
    history.setNextTimeIndex (nextTimeIndex);
    // The writes above were a rebuild, not new measurements, so they must not show up as
    // modifications.
    history.clearModifiedRange();
    history.clearContinuousModifiedRange();
    overHistory = std::move (history);

    return readOptional (stream, truePeaksOfLatestBlock) && readOptional (stream, truePeakOversOfLatestBlock)
           && readOptional (stream, maxTruePeaks);
}

// Turns the stored settings back into a parameter map. The payload holds no channel layout, so the
// caller has to supply the one that belongs to the meter.
ParameterMap TruePeakMeterWithHistory::StateSnapshot::makeParameters (const MultiChannelLayout& channelLayout) const
{
    ParameterMap map;
    getSampleRateParameter().setValue (map, sampleRate);
    getMaxInputBlockSizeParameter().setValue (map, maxInputBlockSize);
    getChannelLayoutParameter().setValue (map, LayoutReference (channelLayout));
    getInternalBlockSizeParameter().setValue (map, internalBlockSize);
    getTruePeakThresholdParameter().setValue (map, truePeakThresholdInDb);
    return map;
}

// Checks the values against the channel count and latency of the meter that would take them over.
// Nothing is changed or corrected: the first value out of range gives false.
bool TruePeakMeterWithHistory::StateSnapshot::fitsChannels (int numChannels, int latency) const
{
    // Positions far enough from the ends of the 64-bit range that counting samples on cannot overflow.
    constexpr long long farthestTime = 1LL << 62;
    // isfinite rejects both NaN and the infinities, which a double read from raw bytes can hold.
    if (! std::isfinite (gridOffset) || startTimeOfNextInputInSamples > farthestTime || startTimeOfNextInputInSamples < -farthestTime)
        return false;
    // The negative test comes first, so the unsigned cast only sees values from 0 up; -1 would
    // otherwise turn into 4294967295. The limits are inclusive: with an internal block size of
    // 512, skipping 512 samples passes and 513 fails.
    if (samplesToSkip < 0 || (std::uint32_t) samplesToSkip > internalBlockSize || warmUpSamplesLeft < 0
        || warmUpSamplesLeft > latency || delaySamplesLeft < 0 || delaySamplesLeft > latency)
        return false;
    // Peaks and maxima need a record for each channel, while overs, checked below, may list just
    // some of them. A missing optional passes in both cases.
    if (! isPerChannel (truePeaksOfLatestBlock, numChannels) || ! isPerChannel (maxTruePeaks, numChannels))
        return false;
    if (truePeakOversOfLatestBlock.hasValue() && ! isChannelSubset (*truePeakOversOfLatestBlock, numChannels))
        return false;
    for (const auto& entry : overHistory)
        if (! isChannelSubset (entry.value, numChannels))
            return false;
    return true;
}

} // namespace tulmar::Metering
