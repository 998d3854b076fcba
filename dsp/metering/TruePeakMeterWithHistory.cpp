/*
 * Cuts a stream of host blocks into internal blocks on a time grid, measures each one's true peaks
 * and keeps a history of those above a threshold. Input passes through doProcess, which drops or
 * primes with the first samples after a restart and queues the rest in a ring buffer; measurePiece
 * gathers peaks for the open block, and finishBlock files them under nextBlockIndex. A changed
 * start time, a pause or a resume rearranges the same counters, so the open block has to be closed
 * before its index moves. Flushing pushes silence through the normal path, and snapshots carry the
 * counters and results to an unprepared meter.
 */
#include "dsp/metering/TruePeakMeterWithHistory.h"

#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/RestoreLimits.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tulmar::Metering
{

//==================================================================================================
const Parameter<TruePeakMeterWithHistory::LayoutReference>& TruePeakMeterWithHistory::getChannelLayoutParameter()
{
    static const Parameter<LayoutReference> parameter (tulmar::Keys::channelLayout, IsNoEmptyChannelLayout());
    return parameter;
}

const Parameter<unsigned int>& TruePeakMeterWithHistory::getInternalBlockSizeParameter()
{
    static const Parameter<unsigned int> parameter (Keys::internalBlockSize, IsGreaterThan<unsigned int> (0u));
    return parameter;
}

const Parameter<float>& TruePeakMeterWithHistory::getTruePeakThresholdParameter()
{
    static const Parameter<float> parameter (Keys::truePeakThresholdInDb);
    return parameter;
}

const Parameter<bool>& TruePeakMeterWithHistory::getResetModifiedRangeParameter()
{
    static const Parameter<bool> parameter (Keys::resetTimeStampRangeOfModifiedTruePeakOvers);
    return parameter;
}

const Parameter<TruePeakMeterWithHistory::TruePeaks>& TruePeakMeterWithHistory::getLatestBlockOutput()
{
    static const Parameter<TruePeaks> parameter (Keys::truePeaksOfLatestBlockInDBTP);
    return parameter;
}

const Parameter<TruePeakMeterWithHistory::TruePeaks>& TruePeakMeterWithHistory::getLatestOversOutput()
{
    static const Parameter<TruePeaks> parameter (Keys::truePeakOversOfLatestBlockInDBTP);
    return parameter;
}

const Parameter<TruePeakMeterWithHistory::TruePeaks>& TruePeakMeterWithHistory::getMaxTruePeakOutput()
{
    static const Parameter<TruePeaks> parameter (Keys::maxTruePeakInDBTP);
    return parameter;
}

const Parameter<optional<Range<double>>>& TruePeakMeterWithHistory::getModifiedTimeRangeOutput()
{
    static const Parameter<optional<Range<double>>> parameter (Keys::timeStampRangeOfModifiedTruePeakOversInS);
    return parameter;
}

const Parameter<optional<Range<double>>>& TruePeakMeterWithHistory::getContinuousModifiedTimeRangeOutput()
{
    static const Parameter<optional<Range<double>>> parameter (Keys::timeStampRangeOfContinuousModifiedTruePeakOversInS);
    return parameter;
}

//==================================================================================================
TruePeakMeterWithHistory::TruePeakMeterWithHistory (std::string instanceName)
    : Algorithm ("TruePeakMeterWithHistory", std::move (instanceName))
{
    addChild (&truePeakMeter, ChildOptions::none);

    registerParameter (getSampleRateParameter());
    registerParameter (getMaxInputBlockSizeParameter());
    registerParameter (getChannelLayoutParameter());
    registerParameter (getInternalBlockSizeParameter());
    registerParameter (getTruePeakThresholdParameter());

    // Each key registered from here on has its own branch further down: runtime parameters in
    // onRuntimeParameterChange, aux outputs in both canComputeAuxOutput and computeAuxOutput. A
    // new key needs its branches there too.
    registerRuntimeParameter (getStartTimeParameter());
    registerRuntimeParameter (getResetModifiedRangeParameter());

    registerAuxOutput (getLatestBlockOutput());
    registerAuxOutput (getLatestOversOutput());
    registerAuxOutput (getMaxTruePeakOutput());
    registerAuxOutput (getModifiedTimeRangeOutput());
    registerAuxOutput (getContinuousModifiedTimeRangeOutput());
}

TruePeakMeterWithHistory::~TruePeakMeterWithHistory() = default;

// The sum is limited because doProcess can leave up to internalBlockSize - 1 samples waiting when
// the next host block of maxInputBlockSize arrives. It is formed in long long, since two unsigned
// values could wrap to a small number. The limit also keeps the casts to int32 in onPrepare within
// range. A missing value skips this check only.
Result TruePeakMeterWithHistory::validateParameters (const ParameterMap& parameters)
{
    auto result = Algorithm::validateParameters (parameters);

    // The ring buffer holds maxInputBlockSize + internalBlockSize - 1 samples per channel.
    const auto* input = findParameterValue<unsigned int> (parameters, Keys::maxInputBlockSize, this);
    const auto* block = findParameterValue<unsigned int> (parameters, Keys::internalBlockSize, this);
    if (input != nullptr && block != nullptr
        && (long long) any_cast<unsigned int> (input->second) + any_cast<unsigned int> (block->second) > (long long) INT_MAX - 1)
        result.addError ("maxInputBlockSize + internalBlockSize is too large");
    return result;
}

void TruePeakMeterWithHistory::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child != &truePeakMeter)
    {
        Algorithm::prepareChild (parameters, child);
        return;
    }

    ParameterMap map;
    TruePeakMeter::getSampleRateParameter().setValue (map, getParameterValue (parameters, getSampleRateParameter(), this));
    // The inner meter's largest input is the internal block, not the host block: feedWarmUp and
    // measurePiece never pass it more than that at once.
    TruePeakMeter::getMaxInputBlockSizeParameter().setValue (map, getParameterValue (parameters, getInternalBlockSizeParameter(), this));
    TruePeakMeter::getChannelLayoutParameter().setValue (map, getParameterValue (parameters, getChannelLayoutParameter(), this));
    truePeakMeter.prepare (map, true);
}

void TruePeakMeterWithHistory::onPrepare (const ParameterMap& parameters)
{
    const float rate = getParameterValue (parameters, getSampleRateParameter(), this);
    const auto& channelLayout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();
    const auto n = (std::int32_t) getParameterValue (parameters, getInternalBlockSizeParameter(), this);
    const auto m = (std::int32_t) getParameterValue (parameters, getMaxInputBlockSizeParameter(), this);

    truePeakThresholdInDb = getParameterValue (parameters, getTruePeakThresholdParameter(), this);
    // Internal blocks are read in place where they lie in the ring, which holds whole blocks.
    inputBuffer.init (MultiChannelRingBuffer::bufferLengthForWholeReads (n, m + n - 1), channelLayout.getNumChannels(), 0);
    // Holds a copy of an internal block for the case that measureHeld cannot read it in place.
    blockBuffer = MultiChannel<Vector<float>> (channelLayout, Specification<Vector<float>> (n));
    blockTimeGrid = BlockTimeGrid (rate, n, 0.0);
    blockPeaks.setChannelLayout (channelLayout, 0.0f);
    // Minus infinity is the neutral start for a maximum, so the first measured value replaces it
    // and a silent channel keeps it.
    openBlockPeaks.assign ((std::size_t) channelLayout.getNumChannels(), -std::numeric_limits<float>::infinity());
    openBlockHasPeaks = false;
    measuredOfOpenBlock = 0;
    inputPaused = false;

    // A non-null layout also marks the meter as prepared for pauseInput, resumeInput, flush and
    // getLatency. It is set only after the allocations above, which can throw.
    layout = &channelLayout;
    internalBlockSize = n;
    maxInputBlockSize = m;
}

void TruePeakMeterWithHistory::onReset()
{
    const int latency = truePeakMeter.getLatency();

    inputBuffer.reset (0);
    blockTimeGrid.setOffset (0.0);
    firstInputPending = true;
    inputSinceFlush = false;
    startTimeOfNextInputInSamples = 0;
    samplesToSkip = 0;
    // Priming takes 2 x L samples. The first L fill the filters; during the next L the output
    // still belongs to the input before the first measured sample. With L = 12, the 25th sample
    // after a restart is the first to reach the ring buffer.
    warmUpSamplesLeft = delaySamplesLeft = latency;
    // Block 0 starts at time 0 again, so the next block is block 0: a measurement that restarts at
    // time 0 must not write its history at the block indices of the previous one.
    nextBlockIndex = 0;
    measuredOfOpenBlock = 0;
    std::fill (openBlockPeaks.begin(), openBlockPeaks.end(), -std::numeric_limits<float>::infinity());
    openBlockHasPeaks = false;
    inputPaused = false;
    overHistory.clear();
    truePeaksOfLatestBlock.reset();
    truePeakOversOfLatestBlock.reset();
    maxTruePeaks.reset();
}

// Frees the sample buffers and forgets the layout, which the caller may destroy from now on. The
// history, the latest values and the maxima are left as they are.
void TruePeakMeterWithHistory::onUnprepare()
{
    inputBuffer.clear();
    blockBuffer = MultiChannel<Vector<float>>();
    blockPeaks.setChannelLayout (MultiChannelLayout::Default, 0.0f);
    layout = nullptr;
    internalBlockSize = 0;
    maxInputBlockSize = 0;
}

//==================================================================================================
FlaggedResult TruePeakMeterWithHistory::onRuntimeParameterChange (const std::string& key, const any& value)
{
    if (key == getStartTimeParameter().getKey())
    {
        const long long t = any_cast<long long> (value);
        // The expected time means that the input simply continues, so nothing is touched. A pause
        // stays in force too, and is ended by resumeInput or the next input.
        if (t == startTimeOfNextInputInSamples)
            return FlaggedResult::handled (Result (true));

        const int latency = truePeakMeter.getLatency();
        // The first sample that can be measured after a restart lies L after the announced time,
        // because the samples before it only fill the filters. The grid position is therefore
        // taken from t + L.
        const double x = (double) t + latency;

        // Everything that can fail is computed before anything changes.
        BlockTimeGrid grid = blockTimeGrid;
        // The grid moves only while no input has arrived; of several announcements before the
        // first input the last one counts. Later restarts keep the offset, so that block indices
        // in the history go on meaning the same times.
        if (firstInputPending)
            grid.setOffset (x);
        double remainder = 0.0;
        const int index = grid.getBlockIndexAndRemainder (x, remainder);

        // What a pause measured of the open block is kept, as a block of its own.
        closeOpenBlock();
        inputPaused = false;
        blockTimeGrid = grid;
        startTimeOfNextInputInSamples = t;
        warmUpSamplesLeft = delaySamplesLeft = latency;
        // A start inside a grid block waits for the next one. With blocks of 100, block 0 at 1012
        // and L = 12, a jump to 1050 gives x = 1062 and remainder 50 in block 0: 50 samples are
        // dropped, 24 prime the filters, and measuring starts with block 1. The test against
        // INT_MAX keeps the increment from overflowing.
        nextBlockIndex = remainder > 0.0 && index < INT_MAX ? index + 1 : index;
        samplesToSkip = remainder > 0.0 ? internalBlockSize - (std::int32_t) remainder : 0;
        inputBuffer.reset (0);
        truePeakMeter.reset();
        // The latest values belong to the old position, so both outputs report too little input
        // until a block is finished at the new one. History and maxima survive the restart.
        truePeaksOfLatestBlock.reset();
        truePeakOversOfLatestBlock.reset();
        return FlaggedResult::handled (Result (true));
    }

    if (key == getResetModifiedRangeParameter().getKey())
    {
        // A value of false is accepted and changes nothing.
        if (any_cast<bool> (value))
            overHistory.clearModifiedRange();
        return FlaggedResult::handled (Result (true));
    }

    return Algorithm::onRuntimeParameterChange (key, value);
}

//==================================================================================================
Specification<MultiChannel<Vector<float>>> TruePeakMeterWithHistory::getMaxInputSpecification() const
{
    if (layout == nullptr)
        throw AlgorithmExceptions::MissingRequiredParameter (this, tulmar::Keys::channelLayout);
    return Specification<MultiChannel<Vector<float>>> (Specification<Vector<float>> (maxInputBlockSize), *layout);
}

Specification<MultiChannel<Vector<float>>> TruePeakMeterWithHistory::getInputSpecification() const
{
    if (layout == nullptr)
        throw AlgorithmExceptions::MissingRequiredParameter (this, tulmar::Keys::channelLayout);
    return Specification<MultiChannel<Vector<float>>> (
        Specification<Vector<float>> (NumElementsSpecification (1, std::max (1, maxInputBlockSize))), *layout);
}

//==================================================================================================
void TruePeakMeterWithHistory::feedWarmUp (const MultiChannel<Vector<float>>& section)
{
    // In pieces of at most one internal block, the largest block the inner meter takes: an internal
    // block shorter than the 2 x L priming samples then still works.
    for (int done = 0; done < section.getNumSamples();)
    {
        const int n = std::min (internalBlockSize, section.getNumSamples() - done);
        // The peaks written here are never read. The call only moves the filters on, and
        // blockPeaks is overwritten by the next call before measurePiece reads it.
        truePeakMeter.processOrThrow (section.getSection (done, n), blockPeaks);
        done += n;
    }
}

void TruePeakMeterWithHistory::measureBlock()
{
    // The rest of the open block: a whole internal block unless a pause measured part of it.
    measureHeld (internalBlockSize - measuredOfOpenBlock);
}

// When the samples cannot be read in place they are copied to blockBuffer. That buffer is one
// internal block long, which is why n must not exceed it.
void TruePeakMeterWithHistory::measureHeld (int n)
{
    if (inputBuffer.readInPlace (n, *layout, blockInPlace))
    {
        measurePiece (blockInPlace);
    }
    else
    {
        auto section = blockBuffer.getSection (0, n);
        inputBuffer.read (section);
        measurePiece (section);
    }
}

// A piece may cross the end of the open block. With blocks of 100 and 95 samples measured, a piece
// of 12 gives 5 samples to the open block, which is then finished, and 7 to the next one. Cutting
// there keeps a peak from being filed under the wrong block.
void TruePeakMeterWithHistory::measurePiece (const MultiChannel<Vector<float>>& piece)
{
    for (int done = 0; done < piece.getNumSamples();)
    {
        const int n = std::min (internalBlockSize - measuredOfOpenBlock, piece.getNumSamples() - done);
        truePeakMeter.processOrThrow (piece.getSection (done, n), blockPeaks);

        const auto& values = blockPeaks.getValues();
        // A block can be measured in several pieces, for example around a pause, so each piece
        // raises the peaks so far instead of replacing them. A NaN leaves the earlier peak
        // standing, because std::max returns its first argument when the comparison is false.
        for (std::size_t c = 0; c < values.size() && c < openBlockPeaks.size(); ++c)
            openBlockPeaks[c] = std::max (openBlockPeaks[c], values[c]);
        openBlockHasPeaks = true;
        measuredOfOpenBlock += n;
        done += n;

        // finishBlock sets measuredOfOpenBlock back to 0, so the next round of the loop starts on
        // a fresh block.
        if (measuredOfOpenBlock >= internalBlockSize)
            finishBlock();
    }
}

// Must run before a caller changes nextBlockIndex, because finishBlock files the peaks under the
// current index. A block without peaks leaves no result and does not advance the index; only its
// sample count is dropped.
void TruePeakMeterWithHistory::closeOpenBlock()
{
    if (openBlockHasPeaks)
        finishBlock();
    measuredOfOpenBlock = 0;
}

void TruePeakMeterWithHistory::finishBlock()
{
    const int numChannels = (int) openBlockPeaks.size();
    const auto& values = openBlockPeaks;

    // The vectors are created once and then cleared and refilled, so that later blocks can reuse
    // their memory.
    if (! truePeaksOfLatestBlock.hasValue())
        truePeaksOfLatestBlock = TruePeaks();
    if (! truePeakOversOfLatestBlock.hasValue())
        truePeakOversOfLatestBlock = TruePeaks();
    auto& latest = *truePeaksOfLatestBlock;
    auto& overs = *truePeakOversOfLatestBlock;
    latest.clear();
    overs.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        TruePeak peak;
        peak.channel = (std::uint32_t) c;
        peak.valueInDBTP = values[(std::size_t) c];
        latest.push_back (peak);
        // The comparison is strict: a peak exactly at the threshold is no over, and neither is
        // silence at minus infinity.
        if (peak.valueInDBTP > truePeakThresholdInDb)
            overs.push_back (peak);
    }

    // The history is placed at this block's index before it is changed. A block measured again
    // without overs has to remove its old entry, and the comparison of the index makes sure that
    // the entry of another block is not erased instead.
    overHistory.setNextTimeIndex (nextBlockIndex);
    if (! overs.empty())
        overHistory.write (overs);
    else if (overHistory.getCursor() != overHistory.end() && overHistory.getCursor()->timeIndex == nextBlockIndex)
        overHistory.erase();

    foldIntoMaxima (values);

    // At INT_MAX the index stays put, as a signed overflow would be undefined; further blocks are
    // then filed under that same index.
    if (nextBlockIndex < INT_MAX)
        ++nextBlockIndex;

    // The open block starts empty again. This has to follow the uses of openBlockPeaks above,
    // since values is a reference to it and not a copy.
    measuredOfOpenBlock = 0;
    std::fill (openBlockPeaks.begin(), openBlockPeaks.end(), -std::numeric_limits<float>::infinity());
    openBlockHasPeaks = false;
}

// Folding the same peaks twice does no harm, because a maximum does not change when it meets its
// own value again. pauseInput relies on this: it folds a block that is still open, and finishBlock
// folds it once more later.
void TruePeakMeterWithHistory::foldIntoMaxima (const std::vector<float>& values)
{
    const int numChannels = (int) values.size();

    if (! maxTruePeaks.hasValue())
    {
        // New entries start at minus infinity by default, so the first real value always wins the
        // comparison below.
        TruePeaks initial ((std::size_t) numChannels);
        for (int c = 0; c < numChannels; ++c)
            initial[(std::size_t) c].channel = (std::uint32_t) c;
        maxTruePeaks = std::move (initial);
    }
    auto& maxima = *maxTruePeaks;
    for (int c = 0; c < numChannels && c < (int) maxima.size(); ++c)
        if (values[(std::size_t) c] > maxima[(std::size_t) c].valueInDBTP)
            maxima[(std::size_t) c].valueInDBTP = values[(std::size_t) c];
}

int TruePeakMeterWithHistory::getLatency() const
{
    // The inner meter throws when asked for its latency before its first preparation, so an
    // unprepared meter answers 0 without asking.
    return layout != nullptr ? truePeakMeter.getLatency() : 0;
}

void TruePeakMeterWithHistory::pauseInput (const MultiChannel<Vector<float>>& following)
{
    if (layout == nullptr || firstInputPending || inputPaused)
        return;

    // Set before the return for priming, so that input after a pause goes through resumeInput even
    // when there was nothing to measure.
    inputPaused = true;

    // Dropping or priming after a (re)start: nothing is held, nothing passed the filters.
    if (samplesToSkip > 0 || warmUpSamplesLeft > 0 || delaySamplesLeft > 0)
        return;

    // The held samples go first because they come before `following` in time. They are always
    // fewer than the open block still needs, since doProcess measures as soon as there are enough.
    if (const int held = inputBuffer.getNumAvailable(); held > 0)
        measureHeld (held);

    // The outputs of the last L input samples need the L samples after them.
    const int latency = truePeakMeter.getLatency();
    const int given = std::clamp (following.getNumSamples(), 0, latency);
    if (given > 0)
        measurePiece (following.getSection (0, given));
    if (given < latency)
    {
        auto silence = blockBuffer.getSection (0, latency - given);
        silence.fill (0.0f);
        measurePiece (silence);
    }

    // The open block may never be completed, so its peaks so far count in the maxima now. If the
    // look-ahead just filled the block, finishBlock has already folded them and nothing is left to
    // do.
    if (openBlockHasPeaks)
        foldIntoMaxima (openBlockPeaks);
}

void TruePeakMeterWithHistory::resumeInput (const MultiChannel<Vector<float>>& preceding)
{
    // Remembered before the flag is cleared, because the choice of closing the open block below
    // depends on it.
    const bool wasPaused = inputPaused;
    inputPaused = false;

    if (layout == nullptr || firstInputPending || samplesToSkip > 0)
        return;

    double remainder = 0.0;
    // Here the grid position is that of the next input itself, not L later as after a changed
    // start time: `preceding` supplies the samples that fill the filters, so the results can begin
    // at the input's own first sample.
    const int index = blockTimeGrid.getBlockIndexAndRemainder ((double) startTimeOfNextInputInSamples, remainder);

    // A pause measured the open block up to the next input; a priming's held input counts as
    // measured. The results go on from that input's own time.
    if (index != nextBlockIndex || ! wasPaused)
        closeOpenBlock();
    // Samples still held would otherwise be joined to input that does not follow them in the
    // filters.
    inputBuffer.reset (0);
    nextBlockIndex = index;
    // The part of the grid block before the input counts as measured, so that the block still ends
    // on its grid boundary. With blocks of 100, block 0 at 1012 and the next input at 1250, the
    // index is 2 and the remainder 38, so 62 more samples finish block 2.
    measuredOfOpenBlock = std::clamp ((std::int32_t) remainder, 0, internalBlockSize - 1);

    const int latency = truePeakMeter.getLatency();
    truePeakMeter.reset();
    const int given = std::clamp (preceding.getNumSamples(), 0, latency);
    if (given > 0)
        feedWarmUp (preceding.getSection (preceding.getNumSamples() - given, given));
    // Only L samples of new input are needed for priming instead of 2 x L, as `preceding` or the
    // cleared filters stand for the first L.
    warmUpSamplesLeft = latency;
    delaySamplesLeft = 0;
}

void TruePeakMeterWithHistory::doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t&)
{
    // Nobody called resumeInput, so an empty section is passed as the preceding audio. This must
    // come before the input is divided up, because resumeInput sets the counters used for that.
    if (inputPaused)
        resumeInput (input.getSection (0, 0));

    firstInputPending = false;
    inputSinceFlush = true;

    // The input is divided in time order into samples to drop, to fill the filters, to wait out
    // their delay and to measure. With 50, 12 and 12 samples due, a block of 64 gives 50, 12, 2
    // and 0; the next block of 64 gives 0, 0, 10 and 54.
    const std::int32_t n = input.getNumSamples();
    const std::int32_t s = std::min (samplesToSkip, n);
    const std::int32_t w = std::min (warmUpSamplesLeft, n - s);
    const std::int32_t d = std::min (delaySamplesLeft, n - s - w);
    const std::int32_t rest = n - s - w - d;

    if (w + d > 0)
        feedWarmUp (input.getSection (s, w + d));
    if (rest > 0)
        inputBuffer.write (input.getSection (s + w + d, rest));

    // Only the missing part of the open block is waited for, which is less than a whole block
    // after a pause or resume. One large host block can finish several internal blocks here.
    while (inputBuffer.hasAtLeast (internalBlockSize - measuredOfOpenBlock))
        measureBlock();

    // Advancing by the full length, dropped samples included, lets onRuntimeParameterChange
    // recognise a continuous stream by its next start time.
    startTimeOfNextInputInSamples += n;
    samplesToSkip -= s;
    warmUpSamplesLeft -= w;
    delaySamplesLeft -= d;
}

void TruePeakMeterWithHistory::flush()
{
    if (layout == nullptr)
        return;

    // Paused, or priming after a restart: what the open block measured is all there is.
    if (! inputSinceFlush || samplesToSkip > 0 || warmUpSamplesLeft > 0 || inputPaused)
    {
        closeOpenBlock();
        return;
    }

    // The outputs of a block lag its input by the latency L: the last L input samples, and those
    // waiting in the buffer, reach a measured block only with the blocks that follow them.
    const int latency = truePeakMeter.getLatency();
    const long long measured = measuredOfOpenBlock;
    long long silence = 0;
    // Two cases. While the delay is still running, silence completes it and fills one block: with
    // 5 of 12 samples left and blocks of 100, that is 105 samples. If none of the delay has
    // passed, there is nothing to measure. Otherwise held samples, latency and the measured part
    // are rounded up to whole blocks: 95 held and L = 12 need 107, so two blocks, and 200 - 95 =
    // 105 samples of silence.
    if (delaySamplesLeft > 0)
        silence = delaySamplesLeft < latency ? delaySamplesLeft + internalBlockSize - measured : 0;
    else if (const int buffered = inputBuffer.getNumAvailable(); buffered + latency > 0)
        silence = ((long long) buffered + latency + measured + internalBlockSize - 1) / internalBlockSize * internalBlockSize - buffered - measured;
    if (silence == 0)
    {
        closeOpenBlock();
        return;
    }

    // One buffer of silence is reused for all rounds; no round may exceed the largest host block,
    // for which the ring buffer is sized.
    MultiChannel<Vector<float>> zeros (*layout, Specification<Vector<float>> ((int) std::min<long long> (silence, maxInputBlockSize)));
    NoInputOrOutput_t none;
    for (long long fed = 0; fed < silence;)
    {
        const int n = (int) std::min<long long> (silence - fed, maxInputBlockSize);
        // Silence takes the same path as real input and moves the expected start time forward as
        // well. Input announced at the time where the real stream ended is therefore treated as a
        // restart.
        doProcess (zeros.getSection (0, n), none);
        fed += n;
    }
    // doProcess sets this flag for the silence too, so it is cleared after the loop; otherwise a
    // second flush would feed silence again.
    inputSinceFlush = false;
}

//==================================================================================================
FlaggedResult TruePeakMeterWithHistory::canComputeAuxOutput (const std::string& key, const std::type_info&)
{
    const auto engaged = [] (const optional<TruePeaks>& v) {
        return FlaggedResult::handled (v.hasValue() ? Result (true) : Result (false, "Not enough input data"));
    };

    if (key == getLatestBlockOutput().getKey())
        return engaged (truePeaksOfLatestBlock);
    if (key == getLatestOversOutput().getKey())
        return engaged (truePeakOversOfLatestBlock);
    if (key == getMaxTruePeakOutput().getKey())
        return engaged (maxTruePeaks);
    // The time ranges can be asked for at any moment; when nothing was modified the result is an
    // empty optional, not an error.
    if (key == getModifiedTimeRangeOutput().getKey() || key == getContinuousModifiedTimeRangeOutput().getKey())
        return FlaggedResult::handled (Result (true));
    return FlaggedResult::notSupported();
}

any TruePeakMeterWithHistory::timeRangeInSeconds (const optional<Range<int>>& range) const
{
    // A range that lacks either end has no place on the time line and is reported as empty.
    if (! range.hasValue() || ! range->start.hasValue() || ! range->end.hasValue())
        return any (optional<Range<double>>());
    const double start = blockTimeGrid.getTimeInSeconds (*range->start);
    const double end = std::max (blockTimeGrid.getTimeInSeconds (*range->end), start);
    return any (optional<Range<double>> (Range<double> (start, end)));
}

// The calls to value() need a filled optional, which canComputeAuxOutput checks for the same keys.
any TruePeakMeterWithHistory::computeAuxOutput (const std::string& key)
{
    if (key == getLatestBlockOutput().getKey())
        return any (truePeaksOfLatestBlock.value());
    if (key == getLatestOversOutput().getKey())
        return any (truePeakOversOfLatestBlock.value());
    if (key == getMaxTruePeakOutput().getKey())
        return any (maxTruePeaks.value());
    if (key == getModifiedTimeRangeOutput().getKey())
        return timeRangeInSeconds (overHistory.getModifiedRange());
    if (key == getContinuousModifiedTimeRangeOutput().getKey())
        return timeRangeInSeconds (overHistory.getContinuousModifiedRange());
    return Algorithm::computeAuxOutput (key);
}

int TruePeakMeterWithHistory::getCurrentLatency (long long timeInSamples) const
{
    const int latency = truePeakMeter.getLatency();
    if (firstInputPending)
        return latency;

    double remainder = 0.0;
    blockTimeGrid.getBlockIndexAndRemainder ((double) timeInSamples, remainder);
    // With blocks of 100, block 0 at 1012 and L = 12, the time 1250 lies 38 samples into its
    // block, so the result is 50.
    if (remainder > 0.0 && internalBlockSize - (std::int32_t) remainder > 0)
        return latency + (std::int32_t) remainder;
    return latency;
}

//==================================================================================================
std::uint64_t TruePeakMeterWithHistory::getStateSnapshotSize()
{
    StateSnapshot snapshot (*this);
    return snapshot.getSerializedSize();
}

bool TruePeakMeterWithHistory::saveState (BinaryData::Stream& stream)
{
    // Built before the stream is used, so the exception for an unprepared meter leaves the stream
    // untouched.
    StateSnapshot snapshot (*this);
    const auto start = stream.getPosition();
    if (stream.writeObject (snapshot))
        return true;
    stream.setPosition (start);
    return false;
}

bool TruePeakMeterWithHistory::restoreState (const BinaryData::Stream& stream, const MultiChannelLayout& channelLayout)
{
    // Reading goes through a copy, which keeps the caller's position where it was.
    BinaryData::Stream reader (stream);
    StateSnapshot snapshot;
    if (! reader.readObject (snapshot))
        return false;

    const auto parameters = snapshot.makeParameters (channelLayout);
    if (! isPrepared())
    {
        // Stored values the meter cannot run with are a damaged snapshot, not a caller's error; so
        // are block sizes far beyond any host's, which would only allocate gigabytes.
        if (snapshot.maxInputBlockSize > RestoreLimits::maxBlockSize || snapshot.internalBlockSize > RestoreLimits::maxBlockSize)
            return false;
        if (! canPrepare (parameters).isOk())
            return false;
        // The latency is worked out here because the inner meter cannot report it before it is
        // prepared. The rule must agree with the channel meters: the integer part decides, so
        // 44100.5 Hz gives 12 and 44099.9 Hz gives 8.
        const int latency = TruePeakMeter::truncatedSampleRate (snapshot.sampleRate) > 44099u ? 12 : 8;
        if (! snapshot.fitsChannels (channelLayout.getNumChannels(), latency))
            return false;
    }

    prepare (parameters, true);

    // Has to follow prepare, because onPrepare replaces the grid with one at offset 0.
    blockTimeGrid.setOffset (snapshot.gridOffset);
    overHistory = snapshot.overHistory;
    overHistory.clearModifiedRange();
    overHistory.clearContinuousModifiedRange();
    firstInputPending = snapshot.firstInputPending;
    // With the stored time back in place, an announcement of that same time counts as a
    // continuation and not as a restart.
    startTimeOfNextInputInSamples = snapshot.startTimeOfNextInputInSamples;
    nextBlockIndex = snapshot.nextBlockIndex;
    samplesToSkip = snapshot.samplesToSkip;
    warmUpSamplesLeft = snapshot.warmUpSamplesLeft;
    delaySamplesLeft = snapshot.delaySamplesLeft;
    // fitsChannels has compared these vectors with the layout before the preparation, so their
    // entries match the channels that later blocks write.
    truePeaksOfLatestBlock = snapshot.truePeaksOfLatestBlock;
    truePeakOversOfLatestBlock = snapshot.truePeakOversOfLatestBlock;
    maxTruePeaks = snapshot.maxTruePeaks;
    return true;
}

} // namespace tulmar::Metering
