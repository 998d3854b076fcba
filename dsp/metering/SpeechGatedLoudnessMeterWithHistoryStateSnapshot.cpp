// The speech-gated meter's state snapshot ("SpGtMWHs") and the meter's save and restore.

#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "dsp/framework/Keys.h"
#include "dsp/metering/ChildProgressChangeCallback.h"
#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/ProgressStepper.h"
#include "dsp/metering/RestoreLimits.h"

namespace tulmar::Metering
{
namespace
{

using Stream = BinaryData::Stream;

constexpr std::uint64_t snapshotId = BinaryData::makeId ("SpGtMWHs");
constexpr std::uint16_t snapshotVersion = 1;

// Payload bytes besides the mask bytes, the two child states and the history entries.
constexpr std::uint64_t fixedPayloadBytes = 84;
// Four bytes of block index plus one flag byte, as writePayload stores an entry. readPayload tests
// the announced entry count against the remaining bytes with the same figure, so a change to the
// entry layout must change this too.
constexpr std::uint64_t bytesPerHistoryEntry = 5;

// Limits of what a restore accepts from untrusted bytes: sizes that keep the buffers sane, and
// time line positions whose grid indices fit comfortably.
constexpr float minRestorableSampleRate = 1000.0f;    // the classifiers' 16 kHz is at most 16 times as fast
constexpr float maxRestorableSampleRate = 1536000.0f;
// isRestorable raises 10 to this power to get bins per LU, so each further decimal place makes the
// histograms ten times larger; 6 already means a million bins per LU.
constexpr std::uint32_t maxRestorableResolution = 6;
constexpr float minRestorableGate = -1000.0f;
// Counted in classifier blocks, not samples: 2^30 = 1,073,741,824, half the positive range of the
// 32-bit indices the history is stored with, which leaves room to go on measuring after a restore.
constexpr double maxRestorableBlockIndex = 1 << 30;

bool writeFlag (Stream& stream, bool value)
{
    return stream.writeInt8 (value ? 1 : 0);
}

// Nonzero counts as true, so a byte of 2 or -1 also reads as set. When the read fails, value keeps
// what it had and the caller has to give up on the payload.
bool readFlag (Stream& stream, bool& value)
{
    std::int8_t byte = 0;
    if (! stream.readInt8 (byte))
        return false;
    value = byte != 0;
    return true;
}

} // namespace

//==================================================================================================
SpeechGatedLoudnessMeterWithHistory::StateSnapshot::StateSnapshot (ProgressChangeCallback* progressListener)
    : listener (progressListener)
{
}

// The parameters are read first, so an unprepared meter throws before either child meter is asked
// for anything. valid starts as withState: a snapshot taken only for its size stays invalid and
// writePayload refuses it, while getPayloadSize still works, because it needs the two state sizes
// and not their bytes.
SpeechGatedLoudnessMeterWithHistory::StateSnapshot::StateSnapshot (SpeechGatedLoudnessMeterWithHistory& meter, bool withState,
                                                                   ProgressChangeCallback* progressListener)
    : progressSteps (6), listener (progressListener), valid (withState)
{
    const auto& parameters = meter.getParameters();
    sampleRate = getParameterValue (parameters, getSampleRateParameter(), &meter);
    speechChannelMask = getParameterValue (parameters, getSpeechChannelMaskParameter(), &meter);
    maxInputBlockSize = getParameterValue (parameters, getMaxInputBlockSizeParameter(), &meter);
    absoluteGatingThresholdInLUFS = getParameterValue (parameters, getAbsoluteGateParameter(), &meter);
    resultResolutionInDecimalPlaces = getParameterValue (parameters, getResolutionParameter(), &meter);
    disableKFilter = getParameterValue (parameters, getDisableKFilterParameter(), &meter);
    disableSpeechClassifier = meter.speechClassifierDisabled;
    // These two sizes are fixed before a state is saved and then used three times: for the payload
    // size, for the buffers below and for the byte counts in writePayload. The meter must not
    // process between these steps, or the numbers could disagree.
    integratedStateSize = meter.integratedMeter.getStateSize();
    loudnessRangeStateSize = meter.loudnessRangeMeter.getStateSnapshotSize();
    processed = meter.wasProcessed();
    firstBlockPending = meter.firstBlockPending;
    gridOffset = meter.grid.getOffset();
    startTimeOfNextInput = meter.startTimeOfNextInput;
    speechHistory = meter.speechHistory;
    // Clears the change tracking of the snapshot's copy only; the meter's own history keeps its
    // modified ranges for whoever is following them.
    speechHistory.clearModifiedRange();
    speechHistory.clearContinuousModifiedRange();
    storedNextTimeIndex = speechHistory.getNextTimeIndex();
    measuredBlocks = meter.measuredBlocks;
    speechBlocks = meter.speechBlocks;

    // With withState, this step and the two child saves take a sixth of the progress each, 0.5
    // together; writePayload reports the other half.
    ProgressStepper stepper (listener, 1, &progress, 1.0f / 6.0f);
    stepper.advance (1, false);

    if (withState)
    {
        integratedState.resize (integratedStateSize);
        ChildProgressChangeCallback integratedProgress (listener, &progress, 1.0f / 6.0f);
        valid = meter.integratedMeter.saveState (integratedState, &integratedProgress) && valid;

        loudnessRangeState.resize (loudnessRangeStateSize);
        ChildProgressChangeCallback loudnessRangeProgress (listener, &progress, 1.0f / 6.0f);
        // The save stands left of &&, so it runs even when the integrated meter's save has failed.
        // One failure is enough to make the snapshot invalid.
        valid = meter.loudnessRangeMeter.saveState (loudnessRangeState, &loudnessRangeProgress) && valid;
    }
}

std::uint64_t SpeechGatedLoudnessMeterWithHistory::StateSnapshot::getId()
{
    return snapshotId;
}

std::uint16_t SpeechGatedLoudnessMeterWithHistory::StateSnapshot::getVersion()
{
    return snapshotVersion;
}

// With 6 flags the announced and the written mask size are both 1 byte; with 8 flags 2 are
// announced and 1 is written.
std::uint64_t SpeechGatedLoudnessMeterWithHistory::StateSnapshot::getPayloadSize()
{
    // The stored format announces floor (n / 8) + 1 mask bytes: one more than are written when n
    // is a multiple of 8. Readers skip the spare byte.
    return fixedPayloadBytes + 1 + speechChannelMask.size() / 8 + integratedStateSize + loudnessRangeStateSize
           + bytesPerHistoryEntry * speechHistory.size();
}

// The order of the writes is the format, and readPayload must follow it field by field. A failure
// part way leaves the earlier fields in the stream; saveState then moves the position back to
// where the frame began.
bool SpeechGatedLoudnessMeterWithHistory::StateSnapshot::writePayload (Stream& stream)
{
    // Progress is counted on a local copy, so writing leaves the snapshot's own value as the
    // constructor left it.
    float progressCopy = progress;
    ProgressStepper stepper (listener, progressSteps / 2, &progressCopy, 0.5f);

    if (! valid)
        return false;

    if (! stream.writeFloat (sampleRate))
        return false;

    const std::uint64_t maskStart = stream.getPosition();
    // Rounded up to whole bytes: 0 flags take none, 8 take one, 9 take two.
    const std::uint64_t maskBytes = (speechChannelMask.size() + 7) / 8;
    bool maskWritten = stream.writeSize (speechChannelMask.size());
    for (std::uint64_t k = 0; maskWritten && k < maskBytes; ++k)
    {
        std::uint8_t byte = 0;
        // Flag 8k + j becomes bit j of byte k, lowest bit first. The six flags 1, 1, 1, 0, 1, 1
        // give 1 + 2 + 4 + 16 + 32 = 55; unused high bits stay 0.
        for (std::uint64_t j = 0; j < 8 && 8 * k + j < speechChannelMask.size(); ++j)
            if (speechChannelMask[8 * k + j])
                byte = (std::uint8_t) (byte | (1u << j));
        maskWritten = stream.writeInt8 ((std::int8_t) byte);
    }
    if (! maskWritten)
    {
        stream.setPosition (maskStart);
        return false;
    }

    if (! stream.writeUInt32 (maxInputBlockSize) || ! stream.writeFloat (absoluteGatingThresholdInLUFS)
        || ! stream.writeUInt32 (resultResolutionInDecimalPlaces) || ! writeFlag (stream, disableKFilter)
        || ! writeFlag (stream, disableSpeechClassifier))
        return false;

    // The size serves both as the tag and as the number of bytes copied, so the buffer must hold
    // at least that many; the constructor resized it to exactly this.
    if (! stream.writeSize (integratedStateSize) || ! stream.writeBytes (integratedState.getData(), integratedStateSize))
        return false;
    stepper.advance (1, false);

    if (! stream.writeSize (loudnessRangeStateSize)
        || ! stream.writeBytes (loudnessRangeState.getData(), loudnessRangeStateSize))
        return false;
    stepper.advance (1, false);

    // The time line position can be negative. The cast keeps its bit pattern, and the opposite
    // cast in readPayload brings the same value back.
    if (! writeFlag (stream, processed) || ! writeFlag (stream, firstBlockPending) || ! stream.writeDouble (gridOffset)
        || ! stream.writeUInt64 ((std::uint64_t) startTimeOfNextInput))
        return false;

    const std::uint64_t historyStart = stream.getPosition();
    bool historyWritten = stream.writeSize (speechHistory.size());
    // Each flag travels with its block index, so gaps in the history, such as those left by a jump
    // on the time line, survive the round trip.
    for (auto entry = speechHistory.begin(); historyWritten && entry != speechHistory.end(); ++entry)
        historyWritten = stream.writeUInt32 ((std::uint32_t) entry->timeIndex) && stream.writeByte (entry->value ? 1 : 0);
    historyWritten = historyWritten && stream.writeInt32 (speechHistory.getNextTimeIndex());
    if (! historyWritten)
    {
        stream.setPosition (historyStart);
        return false;
    }

    if (! stream.writeUInt32 ((std::uint32_t) measuredBlocks) || ! stream.writeUInt32 ((std::uint32_t) speechBlocks))
        return false;
    stepper.advance (1, false);
    return true;
}

// Reads from position 0 of the given stream, wherever it stood, and treats the layout the same for
// any version number. A failure leaves the fields partly filled, so the object must then be
// discarded, as restoreState does with its local snapshot.
bool SpeechGatedLoudnessMeterWithHistory::StateSnapshot::readPayload (std::uint16_t, Stream& stream)
{
    ProgressStepper stepper (listener, progressSteps, nullptr, 1.0f);
    stream.setPosition (0);

    if (! stream.readFloat (sampleRate))
        return false;

    // Every count is checked against the bytes that remain before anything is allocated.
    const std::uint64_t maskStart = stream.getPosition();
    std::uint64_t numFlags = 0;
    // Without the UINT64_MAX - 7 test the rounding could wrap: numFlags = UINT64_MAX gives
    // (numFlags + 7) / 8 = 6 / 8 = 0 bytes, which would pass the byte check and leave a gigantic
    // mask to allocate.
    if (! stream.readSize (numFlags) || numFlags > UINT64_MAX - 7 || ! stream.hasBytesFor ((numFlags + 7) / 8, 1))
    {
        stream.setPosition (maskStart);
        return false;
    }
    speechChannelMask.assign ((size_t) numFlags, false);
    for (std::uint64_t k = 0; k < (numFlags + 7) / 8; ++k)
    {
        std::int8_t byte = 0;
        if (! stream.readInt8 (byte))
        {
            stream.setPosition (maskStart);
            return false;
        }
        for (std::uint64_t j = 0; j < 8 && 8 * k + j < numFlags; ++j)
            speechChannelMask[(size_t) (8 * k + j)] = (((std::uint8_t) byte >> j) & 1u) != 0;
    }

    if (! stream.readUInt32 (maxInputBlockSize) || ! stream.readFloat (absoluteGatingThresholdInLUFS)
        || ! stream.readUInt32 (resultResolutionInDecimalPlaces) || ! readFlag (stream, disableKFilter)
        || ! readFlag (stream, disableSpeechClassifier))
        return false;

    // Reads one size-tagged child state. The order matters: the size is compared with the bytes
    // left before resize allocates, so a corrupt size costs no memory.
    auto readState = [&] (std::uint64_t& size, Stream& state) {
        if (! stream.readSize (size) || ! stream.hasBytesFor (size, 1))
            return false;
        state.resize (size);
        return stream.readBytes (state.getData(), size);
    };
    if (! readState (integratedStateSize, integratedState))
        return false;
    stepper.advance (1, false);
    if (! readState (loudnessRangeStateSize, loudnessRangeState))
        return false;
    stepper.advance (1, false);

    std::uint64_t startTime = 0;
    if (! readFlag (stream, processed) || ! readFlag (stream, firstBlockPending) || ! stream.readDouble (gridOffset)
        || ! stream.readUInt64 (startTime))
        return false;
    startTimeOfNextInput = (long long) startTime;

    const std::uint64_t historyStart = stream.getPosition();
    std::uint64_t numEntries = 0;
    if (! stream.readSize (numEntries) || ! stream.hasBytesFor (numEntries, bytesPerHistoryEntry))
    {
        stream.setPosition (historyStart);
        return false;
    }
    speechHistory.clear();
    for (std::uint64_t e = 0; e < numEntries; ++e)
    {
        std::uint32_t index = 0;
        std::uint8_t flag = 0;
        if (! stream.readUInt32 (index) || ! stream.readByte (flag))
        {
            stream.setPosition (historyStart);
            return false;
        }
        // Setting the index before each write puts the flag on its stored block instead of on the
        // one after the previous entry: indices 4, 5, 9 come back as 4, 5, 9 and not as 4, 5, 6.
        speechHistory.setNextTimeIndex ((std::int32_t) index);
        speechHistory.write (flag != 0);
    }
    if (! stream.readInt32 (storedNextTimeIndex))
    {
        stream.setPosition (historyStart);
        return false;
    }

    std::uint32_t measured = 0, speech = 0;
    if (! stream.readUInt32 (measured) || ! stream.readUInt32 (speech))
        return false;
    measuredBlocks = (std::int32_t) measured;
    speechBlocks = (std::int32_t) speech;
    stepper.advance (1, false);
    return true;
}

// Judges the stored values against the caller's layout without touching a meter. The float ranges
// are written as negated conditions, so a NaN, for which every comparison is false, is refused
// too.
bool SpeechGatedLoudnessMeterWithHistory::StateSnapshot::isRestorable (const SurroundChannelLayout& channelLayout) const
{
    if (! (std::isfinite (sampleRate) && sampleRate >= minRestorableSampleRate && sampleRate <= maxRestorableSampleRate))
        return false;
    if (maxInputBlockSize == 0 || maxInputBlockSize > RestoreLimits::maxBlockSize)
        return false;
    if (! (absoluteGatingThresholdInLUFS <= 0.0f && absoluteGatingThresholdInLUFS >= minRestorableGate))
        return false;
    if (resultResolutionInDecimalPlaces == 0 || resultResolutionInDecimalPlaces > maxRestorableResolution)
        return false;
    // Histograms of sane size for both loudness meters (bins of 10^-resolution LU over twice the
    // gated span; the range meter gates at -70 LUFS and -20 LU).
    const double binsPerLU = std::pow (10.0, (double) resultResolutionInDecimalPlaces);
    const double widestSpan = std::max (-2.0 * absoluteGatingThresholdInLUFS, 180.0) + resultResolutionInDecimalPlaces;
    // For a gate of -70 LUFS and one decimal place the span is max (140, 180) + 1 = 181 LU, times
    // 10 bins per LU = 1810 bins. The gate and resolution limits above do not bound this product
    // tightly enough on their own.
    if (widestSpan * binsPerLU > RestoreLimits::maxHistogramBins)
        return false;
    if (channelLayout.getNumChannels() < 1)
        return false;

    // The Stereo layout object measures both channels; any other layout needs its flags, and at
    // least one speech channel.
    if (&channelLayout != &SurroundChannelLayout::Stereo)
    {
        // A longer mask is accepted, but only the flags of the layout's own channels count below.
        // A copy of the Stereo layout also comes through here, since the exception goes by the
        // object's address.
        if (speechChannelMask.size() < (size_t) channelLayout.getNumChannels())
            return false;
        bool anySpeechChannel = false;
        for (int c = 0; c < channelLayout.getNumChannels(); ++c)
            anySpeechChannel = anySpeechChannel || speechChannelMask[(size_t) c];
        if (! anySpeechChannel)
            return false;
    }

    // Checked here because a refusal at this point leaves the meter unprepared, whereas a child
    // that fails later in restoreState leaves it prepared.
    if (! TimeAlignedLoudnessMeter::isValidState (integratedState))
        return false;

    // Time line positions a double holds exactly (their grid indices are checked once the
    // classifier's block length is known).
    return std::fabs (gridOffset) <= RestoreLimits::maxTimeInSamples
           && std::fabs ((double) startTimeOfNextInput) <= RestoreLimits::maxTimeInSamples;
}

//==================================================================================================
std::uint64_t SpeechGatedLoudnessMeterWithHistory::getStateSnapshotSize()
{
    // Built without the child states, so asking for the size does not serialise either loudness
    // meter.
    StateSnapshot snapshot (*this, false, nullptr);
    return snapshot.getSerializedSize();
}

bool SpeechGatedLoudnessMeterWithHistory::saveState (BinaryData::Stream& stream, ProgressChangeCallback* progress)
{
    const std::uint64_t start = stream.getPosition();
    // If this throws for an unprepared meter, nothing has been written yet and the stream still
    // stands at start.
    StateSnapshot snapshot (*this, true, progress);
    const bool written = stream.writeObject (snapshot);
    if (! written)
        stream.setPosition (start);
    return written;
}

// Works in two phases. Up to prepare only local objects change, so a refusal leaves the meter as
// it was; after that the children, the history and the counters are filled in a fixed order. The
// progress shares add up to one: a third for opening, a third for reading, a sixth for the two
// steps around the children and a twelfth for each child.
bool SpeechGatedLoudnessMeterWithHistory::restoreState (const BinaryData::Stream& stream,
                                                        const SurroundChannelLayout& channelLayout,
                                                        SpeechClassifierBase::Factory classifierFactory,
                                                        ProgressChangeCallback* progress)
{
    // A prepared meter holds a measurement: refuse rather than lose it.
    if (isPrepared())
        return false;

    float progressValue = 0.0f;
    ProgressStepper opening (progress, 1, &progressValue, 1.0f / 3.0f);
    opening.advance (1, false);

    ChildProgressChangeCallback readingProgress (progress, &progressValue, 1.0f / 3.0f);
    StateSnapshot snapshot (&readingProgress);
    // Reading moves a stream's position, so a copy is read and the caller's const stream stays
    // where it is.
    BinaryData::Stream reader (stream);
    if (! reader.readObject (snapshot) || ! snapshot.isRestorable (channelLayout) || classifierFactory == nullptr)
        return false;

    ParameterMap parameters;
    parameters[tulmar::Keys::sampleRate] = any (snapshot.sampleRate);
    // Handed on as a reference, not a copy: the caller's layout must outlive the preparation, and
    // the Stereo object keeps the address by which it is recognised.
    parameters[tulmar::Keys::channelLayout] = any (LayoutReference (channelLayout));
    getSpeechChannelMaskParameter().setValue (parameters, snapshot.speechChannelMask);
    parameters[Keys::classifierFactory] = any (classifierFactory);
    parameters[Keys::maxInputBlockSize] = any ((unsigned int) snapshot.maxInputBlockSize);
    parameters[Keys::absoluteGatingThresholdInLUFS] = any (snapshot.absoluteGatingThresholdInLUFS);
    parameters[Keys::resultResolutionInDecimalPlaces] = any ((unsigned int) snapshot.resultResolutionInDecimalPlaces);
    parameters[Keys::disableKFilter] = any (snapshot.disableKFilter);
    parameters[Keys::disableSpeechClassifier] = any (snapshot.disableSpeechClassifier);

    // The stored values were checked above; what can still refuse is the caller's classifier.
    try
    {
        prepare (parameters, true);
    }
    catch (const std::exception&)
    {
        return false;
    }

    // The stored position must lie within the grid's index range for this classifier's blocks.
    const double storedBlocks = ((double) snapshot.startTimeOfNextInput - snapshot.gridOffset) / grid.getBlockLength();
    // Possible only after prepare, since the block length depends on the classifier. With blocks
    // of 24576 samples and offset 0, position 491520 is block 20. The negated test also refuses a
    // NaN, and unprepare lets the caller try another restore.
    if (! (std::fabs (storedBlocks) < maxRestorableBlockIndex))
    {
        unprepare();
        return false;
    }

    ProgressStepper children (progress, 2, &progressValue, 1.0f / 6.0f);
    children.advance (1, false);

    ChildProgressChangeCallback integratedProgress (progress, &progressValue, 1.0f / 12.0f);
    snapshot.integratedState.setPosition (0);
    if (! integratedMeter.restoreState (snapshot.integratedState, &integratedProgress))
        return false;

    ChildProgressChangeCallback loudnessRangeProgress (progress, &progressValue, 1.0f / 12.0f);
    // Gets the layout of the speech channels, not the caller's full layout, because this meter
    // measures only the gated speech channels.
    if (! loudnessRangeMeter.restoreState (snapshot.loudnessRangeState, speechLayout, &loudnessRangeProgress))
        return false;

    // The loudness range meter prepares itself from its own stored values: it must still take
    // one classifier block per call.
    const auto rangeInput = loudnessRangeMeter.getMaxInputSpecification().elementSpecification.getNumElementsSpecification();
    // A missing maximum is refused like one that is too small, since neither shows that a block of
    // hopSize samples would be accepted.
    if (! rangeInput.maximum.hasValue() || rangeInput.maximum.value() < hopSize)
        return false;

    // The offset has to be in place before the stored position is set below, because block indices
    // are counted from it.
    grid.setOffset (snapshot.gridOffset);
    speechHistory.takeEntriesOf (snapshot.speechHistory);
    children.advance (1, false);

    firstBlockPending = snapshot.firstBlockPending;
    setProcessed (snapshot.processed);
    try
    {
        setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (snapshot.startTimeOfNextInput));
        // Assigned after the position, so the stored counts stand even if setting the position
        // restarts the meter.
        measuredBlocks = snapshot.measuredBlocks;
        speechBlocks = snapshot.speechBlocks;
        // Comes last: it puts the meter in the state where blocks are refused until a start time
        // arrives, and the position set above must not count as that start time.
        flush();
    }
    catch (const std::exception&)
    {
        unprepare();
        return false;
    }
    return true;
}

} // namespace tulmar::Metering
