#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/BinaryDataObject.h"
#include "dsp/framework/BinaryDataStream.h"
#include "dsp/framework/BlockTimeGrid.h"
#include "dsp/framework/MultiChannelRingBuffer.h"
#include "dsp/framework/Range.h"
#include "dsp/metering/MeterParameters.h"
#include "dsp/metering/TimeIndexedValueList.h"
#include "dsp/metering/TruePeakMeter.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tulmar::Metering
{

/** True peaks on a time grid. Host blocks of any size up to maxInputBlockSize, each announced with
    its time stamp ("startTimeOfNextInputInSamples"), are cut into internal blocks of
    internalBlockSize samples aligned to a BlockTimeGrid and measured with a TruePeakMeter. The
    meter keeps the per-channel true peaks of the latest internal block, the channels of that block
    above a threshold (overs), the per-channel maxima since the last reset, and a history of the
    blocks that had overs, keyed by block index, with the ranges of block indices changed since the
    consumer last looked. All results are aux outputs.

    Time line: the grid is anchored once per reset, by the first announced start time that differs
    from the expected one (0 after a reset): block 0 then starts at that time plus the latency L.
    After every (re)start the input up to the next grid boundary is dropped, 2 x L samples prime the
    cleared filters, and the next complete internal block is measured for that grid block. A pause
    of the input at the expected time (pauseInput, resumeInput) drops nothing: the samples before
    it are measured with the audio that followed them, those after it with the audio before them. A block
    that is measured again replaces its history entry, or erases it when it has no overs any more.

    Parameters (all required): "sampleRate" (float, Hz), "maxInputBlockSize" (unsigned int),
    "channelLayout" (ReferenceWrapper<MultiChannelLayout const>, at least one channel, must outlive
    the preparation), "internalBlockSize" (unsigned int) and "truePeakThresholdInDb" (float; an over
    is strictly above it). Runtime parameters: "startTimeOfNextInputInSamples" (long long) and
    "resetTimeStampRangeOfModifiedTruePeakOvers" (bool). Used from one thread at a time; no locks.
    Per internal block only the small TruePeak vectors are refilled and one history entry is
    allocated for a block with overs. */
class TruePeakMeterWithHistory : public Algorithm<MultiChannel<Vector<float>>, NoInputOrOutput_t>
{
public:
    /** One channel's true peak. */
    struct TruePeak
    {
        /** Channel index in the layout, 0-based. */
        std::uint32_t channel = std::numeric_limits<std::uint32_t>::max();
        /** dB relative to full scale; minus infinity for silence. */
        float valueInDBTP = -std::numeric_limits<float>::infinity();
        /** Carries no meaning; the meter never sets it and a snapshot keeps it. */
        std::uint32_t reserved = 0;

        /** Compares channel and value only. */
        bool operator== (const TruePeak& other) const noexcept { return channel == other.channel && valueInDBTP == other.valueInDBTP; }
        bool operator!= (const TruePeak& other) const noexcept { return ! (*this == other); }
    };

    using TruePeaks = std::vector<TruePeak>;
    using OverHistory = TimeIndexedValueList<TruePeaks>;
    using LayoutReference = ReferenceWrapper<MultiChannelLayout const>;

    /** Read-only view of the blocks that had overs: walk the entries in ascending block index and
        place index i on the time line with getTimeInSamples (i). */
    class BlockHistory
    {
    public:
        BlockHistory (const OverHistory& history, const BlockTimeGrid& grid) noexcept : overs (history), timeGrid (grid) {}

        std::size_t size() const noexcept { return overs.size(); }
        OverHistory::const_iterator begin() const noexcept { return overs.begin(); }
        OverHistory::const_iterator end() const noexcept { return overs.end(); }
        double getTimeInSamples (int blockIndex) const noexcept { return timeGrid.getTimeInSamples (blockIndex); }

        const OverHistory& getOverHistory() const noexcept { return overs; }
        const BlockTimeGrid& getTimeGrid() const noexcept { return timeGrid; }

    private:
        const OverHistory& overs;
        const BlockTimeGrid& timeGrid;
    };

    class StateSnapshot;

    explicit TruePeakMeterWithHistory (std::string instanceName);
    ~TruePeakMeterWithHistory() override;

    static const Parameter<float>& getSampleRateParameter() { return MeterParameters::sampleRate(); }
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter() { return MeterParameters::maxInputBlockSize(); }
    static const Parameter<LayoutReference>& getChannelLayoutParameter();
    static const Parameter<unsigned int>& getInternalBlockSizeParameter();
    static const Parameter<float>& getTruePeakThresholdParameter();

    static const Parameter<long long>& getStartTimeParameter() { return MeterParameters::startTimeOfNextInput(); }
    static const Parameter<bool>& getResetModifiedRangeParameter();

    static const Parameter<TruePeaks>& getLatestBlockOutput();
    static const Parameter<TruePeaks>& getLatestOversOutput();
    static const Parameter<TruePeaks>& getMaxTruePeakOutput();
    static const Parameter<optional<Range<double>>>& getModifiedTimeRangeOutput();
    static const Parameter<optional<Range<double>>>& getContinuousModifiedTimeRangeOutput();

    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;

    /** How many samples the results lag the input for a block starting at timeInSamples: L before
        the first block, else L plus the distance of the time from its grid block's start. Throws
        std::invalid_argument when the time's block index does not fit an int. */
    int getCurrentLatency (long long timeInSamples) const;

    const BlockHistory& getBlockHistory() const noexcept { return blockHistory; }

    /** The latency L of the filters, in input samples (0 before the first preparation). */
    int getLatency() const;

    /** The input pauses after the last sample given, while the audio goes on (a measurement that
        stops): measures now what the open internal block holds, with `following` (the audio that
        came after the last input; its first L samples, fewer completed with silence) as the
        filters' look-ahead, so that the last input samples are measured as they sounded. The
        block stays open for resumeInput; its true peaks so far count in the maxima at once. Does
        nothing before the first input, again before resumeInput, or while a (re)start still
        drops or primes (nothing is held then). */
    void pauseInput (const MultiChannel<Vector<float>>& following);

    /** The next input comes at the expected time after a pause or right after the priming of a
        (re)start: the filters start afresh from `preceding` (the audio just before that input;
        its last L samples, fewer completed with silence in front), so that no sample from before
        the pause meets one after it in a filter, and the results from that input on are measured
        into its grid block. Input held and not measured by pauseInput (a priming's) is dropped.
        Does nothing before the first input or while a restart still drops input up to a grid
        boundary (its own priming follows). Input without it after pauseInput resumes with
        silence. Throws std::invalid_argument like getCurrentLatency. */
    void resumeInput (const MultiChannel<Vector<float>>& preceding);

    /** Between pauseInput and the next input or realignment. */
    bool isInputPaused() const noexcept { return inputPaused; }

    /** Measures everything input so far as if the stream ended here: silence is fed until every
        input sample has passed the filters into a measured internal block (the last, partial
        block included), and the outputs and history take those blocks in. Input that a restart
        drops or uses to prime the filters stays unmeasured, and the filters' response after the
        last input sample is not measured. Afterwards the meter stands behind the silence it fed;
        a second flush without input in between does nothing. Allocates (not for real-time use); a meter that is not prepared does
        nothing. */
    void flush();

    /** Framed size of this meter's snapshot (payload + 19). Throws
        AlgorithmExceptions::MissingRequiredParameter when the meter is not prepared. */
    std::uint64_t getStateSnapshotSize();

    /** Writes the snapshot at the stream's position; on failure the position is set back and the
        result is false. Throws AlgorithmExceptions::MissingRequiredParameter when not prepared. */
    bool saveState (BinaryData::Stream& stream);

    /** Rebuilds an unprepared meter from a snapshot in the stream, preparing it with the stored
        parameters and the given layout (which must outlive the preparation). Returns false, leaving
        the meter untouched, for a damaged or foreign snapshot and for one whose stored values this
        layout or the meter cannot take. The caller's stream position never changes. A prepared
        meter makes it throw AlgorithmExceptions::CannotPrepare. */
    bool restoreState (const BinaryData::Stream& stream, const MultiChannelLayout& layout);

protected:
    /** The framework's check of the five parameters, plus block sizes whose ring buffer fits. */
    Result validateParameters (const ParameterMap& parameters) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type) override;
    any computeAuxOutput (const std::string& key) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output) override;

private:
    void feedWarmUp (const MultiChannel<Vector<float>>& section);
    void measureBlock();
    /** Measures the next `n` samples that the input buffer holds (at most an internal block). */
    void measureHeld (int n);
    /** Measures `piece` into the open block and those after it, finishing each that fills. */
    void measurePiece (const MultiChannel<Vector<float>>& piece);
    void finishBlock();
    void foldIntoMaxima (const std::vector<float>& values);
    /** Finishes the open block with what it measured so far, when it measured anything. */
    void closeOpenBlock();
    any timeRangeInSeconds (const optional<Range<int>>& range) const;

    MultiChannelRingBuffer inputBuffer;
    MultiChannel<Vector<float>> blockBuffer;
    MultiChannel<Vector<float>> blockInPlace; // an internal block where it lies in the ring
    TruePeakMeter truePeakMeter { "" };
    BlockTimeGrid blockTimeGrid;
    bool firstInputPending = true;
    bool inputSinceFlush = false; ///< input arrived since the last flush (or reset)
    long long startTimeOfNextInputInSamples = 0;
    std::int32_t nextBlockIndex = 0;
    std::int32_t samplesToSkip = 0;
    std::int32_t warmUpSamplesLeft = 0;
    std::int32_t delaySamplesLeft = 0;
    /** Of the open block (nextBlockIndex), the samples measured already, or before the input
        that a resumeInput took (those count as measured); its true peaks so far. */
    std::int32_t measuredOfOpenBlock = 0;
    std::vector<float> openBlockPeaks;
    bool openBlockHasPeaks = false;
    bool inputPaused = false;
    float truePeakThresholdInDb = 0.0f;
    OverHistory overHistory;
    BlockHistory blockHistory { overHistory, blockTimeGrid };
    optional<TruePeaks> truePeaksOfLatestBlock;
    optional<TruePeaks> truePeakOversOfLatestBlock;
    optional<TruePeaks> maxTruePeaks;

    // Prepared values the per-block path reads without a parameter lookup.
    const MultiChannelLayout* layout = nullptr;
    std::int32_t internalBlockSize = 0;
    std::int32_t maxInputBlockSize = 0;
    MultiChannel<float> blockPeaks;
};

//==================================================================================================
/** The saved state of a true-peak meter with history, framed as "TpMtrWHs" version 1: the four
    stored parameters, the grid offset, the time line counters, the over history and the three
    latest-value vectors. Not saved: the samples waiting in the ring buffer, the filter histories,
    the part of the open block that a pause measured and the history's modified ranges. Lives for one save or restore. */
class TruePeakMeterWithHistory::StateSnapshot : public BinaryData::Object
{
public:
    /** Empty, for reading. */
    StateSnapshot();

    /** From a prepared meter; throws AlgorithmExceptions::MissingRequiredParameter otherwise. */
    explicit StateSnapshot (const TruePeakMeterWithHistory& meter);

    std::uint64_t getId() override;
    std::uint16_t getVersion() override;
    std::uint64_t getPayloadSize() override;
    bool writePayload (BinaryData::Stream& stream) override;

    /** Reads untrusted bytes: every count is checked against the bytes left before anything is
        allocated, and any short or malformed field makes it return false. */
    bool readPayload (std::uint16_t version, BinaryData::Stream& stream) override;

    /** The preparation parameters this snapshot stores, with the given layout. */
    ParameterMap makeParameters (const MultiChannelLayout& channelLayout) const;

    /** Whether a meter with numChannels channels can run on from these values: counters within
        their ranges, a finite grid offset, a start time within +-2^62, latest and maximum vectors
        of one record per channel in channel order, and over lists of ascending channels below
        numChannels. */
    bool fitsChannels (int numChannels, int latency) const;

    static constexpr std::uint64_t fixedPayloadSize = 49;
    static constexpr std::uint64_t truePeakRecordSize = 12;

    float sampleRate = 0.0f;
    std::uint32_t maxInputBlockSize = 0;
    std::uint32_t internalBlockSize = 0;
    float truePeakThresholdInDb = 0.0f;
    double gridOffset = 0.0;
    bool firstInputPending = true;
    bool inputSinceFlush = false; ///< input arrived since the last flush (or reset)
    long long startTimeOfNextInputInSamples = 0;
    std::int32_t nextBlockIndex = 0;
    std::int32_t samplesToSkip = 0;
    std::int32_t warmUpSamplesLeft = 0;
    std::int32_t delaySamplesLeft = 0;
    OverHistory overHistory;
    optional<TruePeaks> truePeaksOfLatestBlock;
    optional<TruePeaks> truePeakOversOfLatestBlock;
    optional<TruePeaks> maxTruePeaks;
    bool valid = true;
};

} // namespace tulmar::Metering
