/*
 * Feeds host blocks of varying length to an inner time-aligned loudness meter in whole hops, and
 * translates between sample positions on a time line and the inner meter's hop indices. A start
 * position set before a block passes through moveToTime, which fixes the hop grid or skips ahead
 * to its next boundary. doProcess then measures hops in the ring buffer or directly in the input.
 * Aux output requests go through one key table to the inner meter, with index ranges turned into
 * seconds by the same grid. Snapshots carry the parameters, the inner state and the grid position,
 * and are checked before the running meter is given up.
 */
#include "dsp/metering/LoudnessMeterWithHistory.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/ChildProgressChangeCallback.h"
#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/ProgressStepper.h"
#include "dsp/metering/RestoreLimits.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tulmar::Metering
{

namespace
{
    using Inner = TimeAlignedLoudnessMeter;

    /** The aux outputs passed on from the inner meter: own key, inner key. */
    struct ForwardedOutput
    {
        const char* key;
        const char* innerKey;
    };

    // Own keys and inner keys differ for the gating threshold and the two modified ranges; the
    // ranges also change unit on the way out, from hop indices to seconds. An aux output without a
    // row here is left to the base class by findForwarded's callers.
    constexpr ForwardedOutput forwardedOutputs[] = {
        { Keys::integratedLoudnessInLUFS, Keys::integratedLoudnessInLUFS },
        { Keys::gatingThresholdInLUFS, Keys::gatingThesholdInLUFS },
        { Keys::loudnessRangeInLUFS, Keys::loudnessRangeInLUFS },
        { Keys::latestInstantaneousLoudnessInLUFS, Keys::latestInstantaneousLoudnessInLUFS },
        { Keys::maxInstantaneousLoudnessInLUFS, Keys::maxInstantaneousLoudnessInLUFS },
        { Keys::loudnessHistogram, Keys::loudnessHistogram },
        { Keys::timeStampRangeOfModifiedInstantaneousLoudnessInS, Keys::timeIndexRangeOfModifiedInstantaneousLoudness },
        { Keys::timeStampRangeOfContinuousModifiedInstantaneousLoudnessInS,
          Keys::timeIndexRangeOfContiniousModifiedInstantaneousLoudness },
    };

    /** `forwardedOutputs` as strings, made once: the values are read after every hop. */
    struct ForwardedKeys
    {
        std::string key, innerKey;
    };

    // Returns null for a key that is not in the table, which callers take as the sign to use the
    // base class. A returned pointer stays valid because the vector behind it is not changed after
    // it is built.
    const ForwardedKeys* findForwarded (const std::string& key)
    {
        static const std::vector<ForwardedKeys> keys = [] {
            std::vector<ForwardedKeys> made;
            for (const auto& output : forwardedOutputs)
                made.push_back ({ output.key, output.innerKey });
            return made;
        }();

        for (const auto& output : keys)
            if (key == output.key)
                return &output;
        return nullptr;
    }

    // The type the inner meter holds for an inner key, used both to ask for the output and to
    // check the value it returns. Keys not listed count as float, so a new forwarded output of
    // another type needs its own case here, or computeAuxOutput throws bad_any_cast for it.
    const std::type_info& innerTypeOf (const std::string& innerKey)
    {
        const std::string_view name (innerKey); // compared by length first
        if (name == Keys::loudnessRangeInLUFS)
            return typeid (Range<float>);
        if (name == Keys::loudnessHistogram)
            return typeid (ReferenceWrapper<LoudnessHistogram const>);
        if (name == Keys::timeIndexRangeOfModifiedInstantaneousLoudness
            || name == Keys::timeIndexRangeOfContiniousModifiedInstantaneousLoudness)
            return typeid (optional<Range<int>>);
        return typeid (float);
    }
} // namespace

//==================================================================================================
const Parameter<float>& LoudnessMeterWithHistory::getAbsoluteGateParameter()
{
    // Built on first use and kept for the rest of the program, so the returned reference can be
    // held without a lifetime concern. The other parameter getters below work the same way.
    static const Parameter<float> p (Keys::absoluteGatingThresholdInLUFS);
    return p;
}

const Parameter<float>& LoudnessMeterWithHistory::getGatingThresholdOutput()
{
    static const Parameter<float> p (Keys::gatingThresholdInLUFS);
    return p;
}

// Seconds as double, where the inner meter has a range of int hop indices under a different key.
// An empty optional means that there is no modified range.
const Parameter<optional<Range<double>>>& LoudnessMeterWithHistory::getModifiedTimeRangeOutput()
{
    static const Parameter<optional<Range<double>>> p (Keys::timeStampRangeOfModifiedInstantaneousLoudnessInS);
    return p;
}

const Parameter<optional<Range<double>>>& LoudnessMeterWithHistory::getContinuousModifiedTimeRangeOutput()
{
    static const Parameter<optional<Range<double>>> p (Keys::timeStampRangeOfContinuousModifiedInstantaneousLoudnessInS);
    return p;
}

//==================================================================================================
LoudnessMeterWithHistory::LoudnessMeterWithHistory (std::string instanceName)
    : Algorithm ("LoudnessMeterWithHistory", std::move (instanceName)),
      blockHistory { &inner.getBlockLoudnessList(), &grid }
{
    // Registering the inner meter as a child is what lets prepareChild recognise it by address and
    // give it a parameter map of its own.
    addChild (&inner, ChildOptions::none);

    registerRuntimeParameter (getSampleRateParameter());
    registerRuntimeParameter (getChannelLayoutParameter());
    registerRuntimeParameter (getHopSizeParameter());
    registerRuntimeParameter (getNumHopsPerBlockParameter());
    registerRuntimeParameter (getMaxInputBlockSizeParameter());
    registerRuntimeParameter (getAbsoluteGateParameter());
    registerRuntimeParameter (getRelativeGateParameter());
    registerParameter (getResolutionParameter());

    // These reset keys speak of time stamps, while the inner meter's own speak of time indices;
    // onRuntimeParameterChange maps one to the other.
    static const Parameter<bool> resetModified (Keys::resetTimeStampRangeOfModifiedInstantaneousLoudness);
    static const Parameter<bool> resetContinuous (Keys::resetTimeStampRangeOfContinuousModifiedInstantaneousLoudness);
    registerRuntimeParameter (getStartTimeParameter());
    registerRuntimeParameter (resetModified);
    registerRuntimeParameter (resetContinuous);

    // An output registered here is answered by the inner meter when its key has a row in
    // forwardedOutputs.
    registerAuxOutput (getIntegratedLoudnessOutput());
    registerAuxOutput (getGatingThresholdOutput());
    registerAuxOutput (getLoudnessRangeOutput());
    registerAuxOutput (getLatestLoudnessOutput());
    registerAuxOutput (getMaxLoudnessOutput());
    registerAuxOutput (getHistogramOutput());
    registerAuxOutput (getModifiedTimeRangeOutput());
    registerAuxOutput (getContinuousModifiedTimeRangeOutput());
}

//==================================================================================================
void LoudnessMeterWithHistory::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    // Only the inner meter needs a translated map; another child would get the default treatment.
    if (&child != &inner)
    {
        Algorithm::prepareChild (parameters, child);
        return;
    }

    // The inner meter gets a map built from scratch, with optional parameters resolved to concrete
    // values. maxInputBlockSize is left out since the inner meter is handed one whole hop at a
    // time, whatever the host's block length.
    ParameterMap innerParameters;
    innerParameters[tulmar::Keys::sampleRate] = any (getParameterValue (parameters, getSampleRateParameter(), this));
    innerParameters[tulmar::Keys::channelLayout] = any (getParameterValue (parameters, getChannelLayoutParameter(), this));
    innerParameters[Keys::hopSize] = any (getParameterValue (parameters, getHopSizeParameter(), this));
    innerParameters[Keys::numHopsPerBlock] = any (getParameterValue (parameters, getNumHopsPerBlockParameter(), this));
    innerParameters[Keys::absoluteGatingThresholdInLUFS] = any (getParameterValue (parameters, getAbsoluteGateParameter(), this));
    innerParameters[Keys::relativeGatingThresholdInLU] = any (getParameterValue (parameters, getRelativeGateParameter(), this));
    innerParameters[Keys::resultResolutionInDecimalPlaces] = any (getParameterValue (parameters, getResolutionParameter(), this));
    innerParameters[Keys::disableKFilter] = any (getParameterValue (parameters, getDisableKFilterParameter(), this));
    inner.prepare (innerParameters, true);
}

void LoudnessMeterWithHistory::onPrepare (const ParameterMap& parameters)
{
    const float sampleRate = getParameterValue (parameters, getSampleRateParameter(), this);
    const unsigned int hop = getParameterValue (parameters, getHopSizeParameter(), this);
    getParameterValue (parameters, getNumHopsPerBlockParameter(), this);
    const unsigned int maxInputBlockSize = getParameterValue (parameters, getMaxInputBlockSizeParameter(), this);
    const auto& layout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();

    // Worst case: one sample short of a hop is waiting when the longest input arrives. With a hop
    // of 480 and inputs up to 512, that is 479 + 512 = 991 samples. The sum is made in long long
    // because two large unsigned values could wrap and slip past the INT_MAX check.
    const auto bufferLength = (long long) hop + (long long) maxInputBlockSize - 1;
    if (bufferLength > INT_MAX)
        throw AlgorithmExceptions::InvalidArgument (this, "hopSize + maxInputBlockSize is too large");

    // Hops are read in place where they lie in the ring, which holds whole hops for that.
    inner.releaseSharedHop();
    ringBuffer.init (MultiChannelRingBuffer::bufferLengthForWholeReads ((int) hop, (int) bufferLength), layout.getNumChannels(), 0);
    // Holds one hop, for hops that cannot be read in place, and also keeps the channel layout that
    // the specifications and in-place views use.
    hopBuffer = MultiChannel<Vector<float>> (layout, Specification<Vector<float>> ((int) hop));
    inputChannels.assign ((std::size_t) layout.getNumChannels(), nullptr);
    hopSize = (int) hop;
    inputCapacity = (int) bufferLength;
    // Assigned into the existing member, so the grid pointer in blockHistory stays valid across
    // preparations. The offset stays 0 until moveToTime places hop 0.
    grid = BlockTimeGrid (sampleRate, (double) hop, 0.0);
}

// The shared hop may lie in the ring, so it is released before the ring is reset. Position 0 with
// a grid offset of 0 is a consistent pair: moveToTime (0) may then return early and hop 0 still
// starts at 0.
void LoudnessMeterWithHistory::onReset()
{
    inner.releaseSharedHop();
    ringBuffer.reset (0);
    grid.setOffset (0.0);
    startTimeOfNextInput = 0;
    samplesToSkip = 0;
    firstInputPending = true;
}

// As in onReset, the shared hop goes before the memory it may refer to. The zero sizes make both
// input specifications fall back to one sample.
void LoudnessMeterWithHistory::onUnprepare()
{
    inner.releaseSharedHop();
    ringBuffer.clear();
    hopBuffer = MultiChannel<Vector<float>>();
    hopSize = 0;
    inputCapacity = 0;
}

//==================================================================================================
Specification<MultiChannel<Vector<float>>> LoudnessMeterWithHistory::withHopLayout (const Specification<Vector<float>>& samples) const
{
    return Specification<MultiChannel<Vector<float>>> (samples, hopBuffer.getChannelLayout());
}

Specification<MultiChannel<Vector<float>>> LoudnessMeterWithHistory::getMaxInputSpecification() const
{
    // Recovers maxInputBlockSize from the capacity: 991 - 480 + 1 = 512.
    return withHopLayout (Specification<Vector<float>> (inputCapacity - hopSize + 1));
}

Specification<MultiChannel<Vector<float>>> LoudnessMeterWithHistory::getInputSpecification() const
{
    // Keeps the upper bound at one sample or more, so the range 1 ... largest is well formed even
    // when the meter is unprepared and both members are 0.
    const int largest = inputCapacity - hopSize <= 0 ? 1 : inputCapacity - hopSize + 1;
    return withHopLayout (Specification<Vector<float>> (NumElementsSpecification (1, largest)));
}

void LoudnessMeterWithHistory::doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output)
{
    // From here on the grid offset is fixed: later calls of moveToTime look for a boundary on the
    // existing grid instead of moving hop 0.
    firstInputPending = false;
    const int n = input.getNumSamples();

    // An input that lies wholly within the stretch to discard only lowers the count. With 440
    // samples to skip and blocks of 256, the first block leaves 184; the second then drops 184 and
    // measures from its last 72 samples on.
    if (samplesToSkip < n)
    {
        // A hop the share refers to in the ring must go before the ring takes new samples; hops
        // read in place stay there unchanged until then.
        inner.releaseSharedHop();
        int offset = samplesToSkip;
        samplesToSkip = 0;

        // The ring holds less than a hop between inputs. An input that holds a whole hop beyond
        // the one it completes in the ring is measured where it lies, hop by hop, and only what
        // is left of it goes into the ring.
        const int available = ringBuffer.getNumAvailable();
        // Samples needed to finish the hop already begun in the ring, limited by what the input
        // has. With a hop of 480, 100 samples waiting and an input of 2000, it is 380. An empty
        // ring needs none, so hops can start right at the offset.
        const int completing = available > 0 ? std::min (hopSize - available, n - offset) : 0;

        // Continuing that example, 2000 - 380 leaves 1620: three hops are measured in the input
        // and 180 samples go to the ring. An input of 512 would leave just 132, so all of it takes
        // the ring path, which yields one hop and keeps 132.
        if (n - offset - completing < hopSize)
        {
            ringBuffer.write (input.getSection (offset, n - offset));
            measureHopsInRing (output);
        }
        else
        {
            if (completing > 0)
            {
                // The begun hop must be measured before those that follow it in the input, since
                // the inner meter numbers hops in the order they arrive.
                ringBuffer.write (input.getSection (offset, completing));
                offset += completing;
                measureHopsInRing (output);
            }

            for (; n - offset >= hopSize; offset += hopSize)
            {
                // The view type takes mutable pointers, hence the cast; the pointers are moved on
                // by the offset for each hop, so no samples are copied here.
                for (int c = 0; c < input.getNumChannels(); ++c)
                    inputChannels[(std::size_t) c] = const_cast<float*> (input[c].data) + offset;
                hopInPlace.referTo (hopBuffer.getChannelLayout(), hopSize, inputChannels.data(), false);
                // The input belongs to the caller and may change once this call returns, so the
                // inner meter must not count on these samples staying where they are.
                inner.setHopsStayInPlace (false);
                inner.processOrThrow (hopInPlace, output);
            }

            // The hop completed in the ring above may still be shared from there, and the
            // remainder written next could overwrite it.
            inner.releaseSharedHop();
            if (offset < n)
                ringBuffer.write (input.getSection (offset, n - offset));
        }
    }
    else
    {
        samplesToSkip -= n;
    }

    // Discarded samples count as well: the position follows what the host delivered, not what was
    // measured. A host that plays on without a gap therefore sets the very position reached here,
    // and moveToTime does nothing.
    startTimeOfNextInput += n;
}

void LoudnessMeterWithHistory::measureHopsInRing (NoInputOrOutput_t& output)
{
    while (ringBuffer.hasAtLeast (hopSize))
    {
        // Reading in place avoids a copy, and such a hop stays unchanged until the ring is written
        // again, which doProcess does only after releasing the share.
        if (ringBuffer.readInPlace (hopSize, hopBuffer.getChannelLayout(), hopInPlace))
        {
            inner.setHopsStayInPlace (true);
            inner.processOrThrow (hopInPlace, output);
            continue;
        }
        // The fallback copies into hopBuffer, which the next copied hop overwrites, so these hops
        // are not announced as staying in place.
        inner.setHopsStayInPlace (false);
        ringBuffer.read (hopBuffer);
        inner.processOrThrow (hopBuffer, output);
    }
}

//==================================================================================================
void LoudnessMeterWithHistory::moveToTime (long long startTime)
{
    // Contiguous input must return here: going on would empty the ring and lose the samples
    // waiting for their hop to fill.
    if (startTime == startTimeOfNextInput)
        return;

    startTimeOfNextInput = startTime;
    // Before the first input, hop 0 is put at the given position, so the remainder below is 0 and
    // nothing is skipped. The flag stays set until doProcess runs, so a further position before
    // any input moves hop 0 again.
    if (firstInputPending)
        grid.setOffset ((double) startTime);

    double remainder = 0.0;
    const int index = grid.getBlockIndexAndRemainder ((double) startTime, remainder);
    // A position between boundaries continues at index + 1, which would overflow an int at
    // INT_MAX.
    if (remainder > 0.0 && index == INT_MAX)
        throw std::invalid_argument ("timeInSamples causes block index overflow");

    // With hop 0 at 1000 and a hop of 480, position 2000 lies 40 samples into hop 2, which began
    // at 1960. The next 440 samples are skipped and measuring resumes with hop 3 at 2440. A
    // position right on a boundary skips nothing and keeps its index.
    samplesToSkip = remainder > 0.0 ? hopSize - (int) remainder : 0;
    inner.setRuntimeParameter (Keys::timeIndexOfNextInput, any (remainder > 0.0 ? index + 1 : index));
    inner.releaseSharedHop();
    // Samples from before the jump must not be joined with those after it into one hop, so a
    // partly filled hop is dropped.
    ringBuffer.reset (0);
}

FlaggedResult LoudnessMeterWithHistory::onRuntimeParameterChange (const std::string& key, const any& value)
{
    if (key == tulmar::Keys::startTimeOfNextInputInSamples)
    {
        // The cast needs the value to hold exactly a long long; a plain int does not match.
        moveToTime (any_cast<long long> (value));
        return FlaggedResult::handled (Result (true));
    }

    if (key == Keys::resetTimeStampRangeOfModifiedInstantaneousLoudness)
    {
        inner.setRuntimeParameter (Keys::resetTimeIndexRangeOfModifiedInstantaneousLoudness, any (any_cast<bool> (value)));
        return FlaggedResult::handled (Result (true));
    }

    if (key == Keys::resetTimeStampRangeOfContinuousModifiedInstantaneousLoudness)
    {
        inner.setRuntimeParameter (Keys::resetTimeIndexRangeOfContinuousModifiedInstantaneousLoudness, any (any_cast<bool> (value)));
        return FlaggedResult::handled (Result (true));
    }

    // Keys other than these three, the gates among them, are reported as handled with a false
    // result and are not passed to the inner meter from here.
    return FlaggedResult::handled (Result (false));
}

FlaggedResult LoudnessMeterWithHistory::canComputeAuxOutput (const std::string& key, const std::type_info& type)
{
    // The inner meter is asked with the type it stores, not the requested one, because the two
    // differ for the time ranges: hop indices in int there, seconds in double here.
    if (const auto* forwarded = findForwarded (key))
        return FlaggedResult::handled (inner.checkAuxOutput (forwarded->innerKey, innerTypeOf (forwarded->innerKey)).result);
    return Algorithm::canComputeAuxOutput (key, type);
}

any LoudnessMeterWithHistory::computeAuxOutput (const std::string& key)
{
    const auto* forwarded = findForwarded (key);
    if (forwarded == nullptr)
        return Algorithm::computeAuxOutput (key);

    const std::string& innerKey = forwarded->innerKey;
    const std::string_view innerName (innerKey);
    const auto check = inner.checkAuxOutput (innerKey, innerTypeOf (innerKey)).result;
    // Asking first turns an output that is not available into an exception that names the inner
    // meter and carries its message.
    if (! check.isOk())
        throw AlgorithmExceptions::CannotComputeAuxOutput (&inner, check.getMessage());

    auto value = inner.getAuxOutput (innerKey);

    if (innerName != Keys::timeIndexRangeOfModifiedInstantaneousLoudness
        && innerName != Keys::timeIndexRangeOfContiniousModifiedInstantaneousLoudness)
    {
        // Guards against innerTypeOf and the inner meter disagreeing, before a value of an
        // unexpected type reaches the caller.
        if (value.type() != innerTypeOf (innerKey))
            throw bad_any_cast();
        return value;
    }

    const auto indices = any_cast<optional<Range<int>>> (value);
    // No modified range stays an empty optional, but of the outer type, so that the caller's cast
    // still matches.
    if (! indices.hasValue())
        return any (optional<Range<double>>());

    // A bound left open becomes the lowest or highest int index, which gives a very early or very
    // late time. With a hop of 480 at 48000 Hz and a grid offset of 0, indices 100 to 200 become
    // 1.0 s to 2.0 s. The end is then kept from falling before the start.
    const double start = grid.getTimeInSeconds (indices->start.valueOr (INT_MIN));
    double end = grid.getTimeInSeconds (indices->end.valueOr (INT_MAX));
    end = std::max (end, start);
    return any (optional<Range<double>> (Range<double> (start, end)));
}

//==================================================================================================
std::uint64_t LoudnessMeterWithHistory::getStateSnapshotSize()
{
    // Without the inner state the snapshot knows its size but copies no data. It is also marked as
    // not valid, so writePayload would refuse it.
    StateSnapshot snapshot (*this, false, nullptr);
    return snapshot.getSerializedSize();
}

bool LoudnessMeterWithHistory::saveState (BinaryData::Stream& stream, ProgressChangeCallback* progress)
{
    const auto position = stream.getPosition();
    StateSnapshot snapshot (*this, true, progress);
    const bool written = stream.writeObject (snapshot);
    // Part of the snapshot may already have been written when a write fails; going back lets the
    // caller treat the attempt as if it had not moved the stream.
    if (! written)
        stream.setPosition (position);
    return written;
}

bool LoudnessMeterWithHistory::restoreState (const BinaryData::Stream& stream, const SurroundChannelLayout& channelLayout,
                                             ProgressChangeCallback* progress)
{
    float progressValue = 0.0f;
    // The three steps share 0.75 of the progress, and the inner restore below takes the remaining
    // 0.25.
    ProgressStepper stepper (progress, 3, &progressValue, 0.75f);
    // Reading through a copy leaves the caller's stream position alone.
    auto reader = stream;

    stepper.advance (1, false);

    StateSnapshot snapshot;
    // These checks must come before unprepare, which gives up the present state. A refused
    // snapshot thus leaves the meter as it was.
    if (! reader.readObject (snapshot) || ! snapshot.isRestorable() || channelLayout.getNumChannels() < 1)
        return false;

    stepper.advance (1, false);

    unprepare();
    prepare (snapshot.makeParameters (channelLayout), true);

    stepper.advance (1, false);

    ChildProgressChangeCallback innerProgress (progress, &progressValue, 0.25f);
    snapshot.innerState.setPosition (0);
    const bool restored = inner.restoreState (snapshot.innerState, &innerProgress);

    if (restored)
    {
        // The offset and the flag must be in place before the position is set, because moveToTime
        // reads both. It also hands the inner meter its next hop index, so it follows the inner
        // restore. Saved at position 1000 with hop 480 and offset 0, the meter resumes with hop 3
        // at 1440: the 40 samples buffered for hop 2 were not saved.
        grid.setOffset (snapshot.gridOffset);
        firstInputPending = snapshot.firstInputPending;
        setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (snapshot.startTimeOfNextInput));
    }

    return restored;
}

//==================================================================================================
LoudnessMeterWithHistory::StateSnapshot::StateSnapshot() = default;

LoudnessMeterWithHistory::StateSnapshot::StateSnapshot (LoudnessMeterWithHistory& meter, bool withInnerState,
                                                        ProgressChangeCallback* listener)
    : progressListener (listener), valid (withInnerState)
{
    const auto& parameters = meter.getParameters();
    // Values come from the meter's parameter map, so a missing required one raises the exception
    // before a state is saved.
    sampleRate = getParameterValue (parameters, getSampleRateParameter(), &meter);
    hopSize = getParameterValue (parameters, getHopSizeParameter(), &meter);
    numHopsPerBlock = getParameterValue (parameters, getNumHopsPerBlockParameter(), &meter);
    maxInputBlockSize = getParameterValue (parameters, getMaxInputBlockSizeParameter(), &meter);
    absoluteGatingThresholdInLUFS = getParameterValue (parameters, getAbsoluteGateParameter(), &meter);
    relativeGatingThresholdInLU = getParameterValue (parameters, getRelativeGateParameter(), &meter);
    resultResolutionInDecimalPlaces = getParameterValue (parameters, getResolutionParameter(), &meter);
    disableKFilter = getParameterValue (parameters, getDisableKFilterParameter(), &meter);

    innerStateSize = meter.inner.getStateSize();
    gridOffset = meter.grid.getOffset();
    firstInputPending = meter.firstInputPending;
    startTimeOfNextInput = meter.startTimeOfNextInput;

    if (withInnerState)
    {
        ChildProgressChangeCallback innerProgress (progressListener, &progress, 0.5f);
        // The buffer gets exactly the announced size, as writePayload later copies innerStateSize
        // bytes from it. If the inner save fails, valid turns false and no payload is written.
        innerState.resize (innerStateSize);
        if (! meter.inner.saveState (innerState, &innerProgress))
            valid = false;
    }
}

std::uint64_t LoudnessMeterWithHistory::StateSnapshot::getId()
{
    // Identifies the snapshot kind in the frame, so changing it makes earlier snapshots count as
    // foreign.
    return BinaryData::makeId ("LdMtrWHs");
}

std::uint16_t LoudnessMeterWithHistory::StateSnapshot::getVersion()
{
    return 1;
}

std::uint64_t LoudnessMeterWithHistory::StateSnapshot::getPayloadSize()
{
    // The inner block is the one part of variable length; a field added to writePayload changes
    // the fixed part too.
    return fixedPayloadSize + innerStateSize;
}

bool LoudnessMeterWithHistory::StateSnapshot::writePayload (BinaryData::Stream& stream)
{
    if (! valid)
        return false;

    // The order of these writes is the format, and readPayload must follow it field by field. The
    // chain stops at the first write that fails. A negative start time passes through the unsigned
    // type and gets its sign back on reading.
    const bool written = stream.writeFloat (sampleRate) && stream.writeUInt32 (hopSize) && stream.writeUInt32 (numHopsPerBlock)
                      && stream.writeUInt32 (maxInputBlockSize) && stream.writeFloat (absoluteGatingThresholdInLUFS)
                      && stream.writeFloat (relativeGatingThresholdInLU) && stream.writeUInt32 (resultResolutionInDecimalPlaces)
                      && stream.writeInt8 (disableKFilter ? 1 : 0) && stream.writeSize (innerStateSize)
                      && stream.writeBytes (innerState.getData(), innerStateSize) && stream.writeDouble (gridOffset)
                      && stream.writeInt8 (firstInputPending ? 1 : 0)
                      && stream.writeUInt64 ((std::uint64_t) startTimeOfNextInput);
    if (! written)
        return false;

    // The inner save covered the first half of the progress; the end is reported only once all
    // fields are written.
    if (progressListener != nullptr)
        progressListener->progressChanged (1.0f);
    return true;
}

// Reads straight into several members, so after a false result the object may be partly filled and
// must not be used; restoreState drops it in that case.
bool LoudnessMeterWithHistory::StateSnapshot::readPayload (std::uint16_t, BinaryData::Stream& stream)
{
    stream.setPosition (0);

    std::int8_t kFilterFlag = 0, pendingFlag = 0;
    std::uint64_t size = 0, startTimeBits = 0;

    if (! (stream.readFloat (sampleRate) && stream.readUInt32 (hopSize) && stream.readUInt32 (numHopsPerBlock)
           && stream.readUInt32 (maxInputBlockSize) && stream.readFloat (absoluteGatingThresholdInLUFS)
           && stream.readFloat (relativeGatingThresholdInLU) && stream.readUInt32 (resultResolutionInDecimalPlaces)
           && stream.readInt8 (kFilterFlag) && stream.readSize (size)))
        return false;

    // The inner block must be there in full: a shorter payload than announced is damaged.
    if (! stream.hasBytesFor (size, 1))
        return false;

    // The inner bytes are set aside as their own stream, and the fields behind them are read
    // first. The buffer is then allocated only when the payload is complete.
    auto block = stream.subStream (size);
    if (block.getSize() != size)
        return false;

    if (! (stream.readDouble (gridOffset) && stream.readInt8 (pendingFlag) && stream.readUInt64 (startTimeBits)))
        return false;

    innerState.resize (size);
    if (size > 0 && ! block.readBytes (innerState.getData(), size))
        return false;

    innerStateSize = size;
    disableKFilter = kFilterFlag != 0;
    firstInputPending = pendingFlag != 0;
    startTimeOfNextInput = (long long) startTimeBits;
    return true;
}

ParameterMap LoudnessMeterWithHistory::StateSnapshot::makeParameters (const SurroundChannelLayout& channelLayout) const
{
    // The casts give each value the type its parameter is declared with, since an any must match
    // exactly. The layout goes in by reference, so it has to outlive the preparation made from
    // this map.
    ParameterMap p;
    p[tulmar::Keys::sampleRate] = any (sampleRate);
    p[tulmar::Keys::channelLayout] = any (LayoutReference (channelLayout));
    p[Keys::hopSize] = any ((unsigned int) hopSize);
    p[Keys::numHopsPerBlock] = any ((unsigned int) numHopsPerBlock);
    p[Keys::maxInputBlockSize] = any ((unsigned int) maxInputBlockSize);
    p[Keys::absoluteGatingThresholdInLUFS] = any (absoluteGatingThresholdInLUFS);
    p[Keys::relativeGatingThresholdInLU] = any (relativeGatingThresholdInLU);
    p[Keys::resultResolutionInDecimalPlaces] = any ((unsigned int) resultResolutionInDecimalPlaces);
    p[Keys::disableKFilter] = any (disableKFilter);
    return p;
}

// Checks run from cheap to costly, and later ones rely on earlier ones: the hop size must be known
// to be nonzero before it divides, and the resolution must be small before it becomes an exponent.
bool LoudnessMeterWithHistory::StateSnapshot::isRestorable() const
{
    // A condition that is negated as a whole also refuses NaN, for which a comparison is false.
    // The gate and position checks below use the same form.
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0f))
        return false;
    if (hopSize == 0 || hopSize > RestoreLimits::maxBlockSize || maxInputBlockSize == 0 || maxInputBlockSize > RestoreLimits::maxBlockSize)
        return false;
    // Multiplied in 64 bits, since 65536 hops of 65536 samples would wrap to 0 in 32 bits and
    // pass.
    if (numHopsPerBlock == 0 || (std::uint64_t) numHopsPerBlock * hopSize > (std::uint64_t) INT_MAX)
        return false;

    // The gates as the inner meter checks them, and a histogram of sane size.
    const float gateSum = absoluteGatingThresholdInLUFS + relativeGatingThresholdInLU;
    if (! (absoluteGatingThresholdInLUFS <= 0.0f) || ! (gateSum <= 0.0f) || ! std::isfinite (gateSum))
        return false;
    if (resultResolutionInDecimalPlaces == 0 || resultResolutionInDecimalPlaces > 9)
        return false;
    // Gates of -70 and -10 with one decimal place give (160 + 1) * 10 = 1610 bins. Another decimal
    // place makes it about ten times as many, (160 + 2) * 100 = 16200, hence the limit on the
    // product and not just on its parts.
    const double bins = (-2.0 * gateSum + resultResolutionInDecimalPlaces) * std::pow (10.0, (double) resultResolutionInDecimalPlaces);
    if (bins > RestoreLimits::maxHistogramBins)
        return false;

    if (! TimeAlignedLoudnessMeter::isValidState (innerState))
        return false;

    // The stored position must fall on the grid with a hop index that fits.
    if (! (std::abs (gridOffset) <= RestoreLimits::maxTimeInSamples)
        || ! (std::abs ((double) startTimeOfNextInput) <= RestoreLimits::maxTimeInSamples))
        return false;
    // Foresees what moveToTime will compute on restore. Position 0 needs no check, and with the
    // first input still pending hop 0 moves to the position itself, giving index 0. The upper
    // bound excludes INT_MAX because a position between boundaries continues at index + 1.
    if (startTimeOfNextInput != 0)
    {
        const double offset = firstInputPending ? (double) startTimeOfNextInput : gridOffset;
        const double index = std::floor (((double) startTimeOfNextInput - offset) / (double) hopSize);
        if (! (index >= (double) INT_MIN && index < (double) INT_MAX))
            return false;
    }

    return true;
}

} // namespace tulmar::Metering
