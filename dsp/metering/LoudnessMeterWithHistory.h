#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/BinaryDataObject.h"
#include "dsp/framework/BinaryDataStream.h"
#include "dsp/framework/BlockTimeGrid.h"
#include "dsp/framework/MultiChannelRingBuffer.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "dsp/metering/MeterParameters.h"
#include "dsp/metering/ProgressChangeCallback.h"
#include "dsp/metering/TimeAlignedLoudnessMeter.h"

#include <cstdint>
#include <vector>

namespace tulmar::Metering
{

/** The loudness meter that the loudness measuring units hold: a time-aligned loudness meter fed
    from host blocks of any length (1 ... maxInputBlockSize samples) through a ring buffer, kept
    aligned with the measurement time line, with the inner meter's results as its own aux outputs
    (time-index ranges in seconds), its block loudness history, and state snapshots.

    Before every host block the caller sets the runtime parameter "startTimeOfNextInputInSamples"
    (long long) to the time line position of the block's first sample. The first position after a
    reset becomes the time of hop 0; a later jump continues at the hop whose boundary follows the new
    position and discards the input up to it. Whole hops are measured the same whatever the host's
    block sizes.

    Parameters: "sampleRate", "channelLayout" (must outlive the preparation), "hopSize",
    "numHopsPerBlock", "maxInputBlockSize", "absoluteGatingThresholdInLUFS",
    "relativeGatingThresholdInLU", optional "resultResolutionInDecimalPlaces" (1) and
    "disableKFilter" (false). The block history points into the meter: never copy it. Used from one
    thread at a time. */
class LoudnessMeterWithHistory : public Algorithm<MultiChannel<Vector<float>>, NoInputOrOutput_t>
{
public:
    using LayoutReference = ReferenceWrapper<SurroundChannelLayout const>;

    /** The block loudness list of the inner meter (by the hop index of each block's first hop) and
        the grid that places a hop index on the time line (getTimeInSamples). Both stay valid for the
        meter's life; the list changes whenever blocks are processed, reset or restored. */
    struct BlockHistory
    {
        const TimeAlignedLoudnessMeter::ValueList* blocks;
        const BlockTimeGrid* grid;
    };

    class StateSnapshot;

    explicit LoudnessMeterWithHistory (std::string instanceName);

    LoudnessMeterWithHistory (const LoudnessMeterWithHistory&) = delete;
    LoudnessMeterWithHistory& operator= (const LoudnessMeterWithHistory&) = delete;

    const BlockHistory& getBlockHistory() const noexcept { return blockHistory; }

    /** The inner meter (for reading its lists and histogram). */
    const TimeAlignedLoudnessMeter& getInnerMeter() const noexcept { return inner; }

    /** See TimeAlignedLoudnessMeter::setKWeightedHopShare. */
    void setKWeightedHopShare (KWeightedHopShare* share) noexcept { inner.setKWeightedHopShare (share); }

    /** Time line position (samples) of the next input sample. */
    long long getStartTimeOfNextInput() const noexcept { return startTimeOfNextInput; }

    /** Input samples still to be discarded before the next hop boundary. */
    int getSamplesToSkip() const noexcept { return samplesToSkip; }

    bool isFirstInputPending() const noexcept { return firstInputPending; }

    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;

    //==============================================================================================
    /** Bytes of the framed "LdMtrWHs" snapshot that saveState writes now. Throws
        AlgorithmExceptions::MissingRequiredParameter when the meter is not prepared. */
    std::uint64_t getStateSnapshotSize();

    /** Writes the snapshot at the stream's position. Returns false, with the position back where
        it was, when it does not fit. The listener (may be null) hears the progress. Throws
        AlgorithmExceptions::MissingRequiredParameter when the meter is not prepared. */
    bool saveState (BinaryData::Stream& stream, ProgressChangeCallback* progress);

    /** Restores a snapshot: the meter is prepared again with the stored parameters and the given
        layout, and continues where the saved meter stood on its grid (buffered samples that did not
        yet fill a hop are not part of a snapshot). The caller's stream position does not move.

        The bytes are untrusted: a missing or foreign frame, a short or inconsistent payload, stored
        parameters that cannot be prepared (or would need absurd amounts of memory), a damaged
        inner state or a time line position off the grid are all refused with false before the meter
        is touched. Never throws for bad bytes. */
    bool restoreState (const BinaryData::Stream& stream, const SurroundChannelLayout& channelLayout,
                       ProgressChangeCallback* progress);

    //==============================================================================================
    static const Parameter<float>& getSampleRateParameter() { return MeterParameters::sampleRate(); }
    static const Parameter<LayoutReference>& getChannelLayoutParameter() { return MeterParameters::surroundChannelLayout(); }
    static const Parameter<unsigned int>& getHopSizeParameter() { return MeterParameters::hopSize(); }
    static const Parameter<unsigned int>& getNumHopsPerBlockParameter() { return MeterParameters::numHopsPerBlock(); }
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter() { return MeterParameters::maxInputBlockSize(); }
    static const Parameter<float>& getAbsoluteGateParameter();
    static const Parameter<float>& getRelativeGateParameter() { return MeterParameters::relativeGate(); }
    static const OptionalParameter<unsigned int>& getResolutionParameter() { return MeterParameters::resultResolution(); }
    static const OptionalParameter<bool>& getDisableKFilterParameter() { return MeterParameters::disableKFilter(); }
    static const Parameter<long long>& getStartTimeParameter() { return MeterParameters::startTimeOfNextInput(); }

    static const Parameter<float>& getIntegratedLoudnessOutput() { return MeterParameters::integratedLoudness(); }
    static const Parameter<float>& getGatingThresholdOutput();
    static const Parameter<Range<float>>& getLoudnessRangeOutput() { return MeterParameters::loudnessRange(); }
    static const Parameter<float>& getLatestLoudnessOutput() { return MeterParameters::latestLoudness(); }
    static const Parameter<float>& getMaxLoudnessOutput() { return MeterParameters::maxLoudness(); }
    static const Parameter<ReferenceWrapper<LoudnessHistogram const>>& getHistogramOutput() { return MeterParameters::histogram(); }
    static const Parameter<optional<Range<double>>>& getModifiedTimeRangeOutput();
    static const Parameter<optional<Range<double>>>& getContinuousModifiedTimeRangeOutput();

protected:
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type) override;
    any computeAuxOutput (const std::string& key) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output) override;

private:
    void moveToTime (long long startTime);
    /** Measures every whole hop the ring holds. */
    void measureHopsInRing (NoInputOrOutput_t& output);
    Specification<MultiChannel<Vector<float>>> withHopLayout (const Specification<Vector<float>>& samples) const;

    MultiChannelRingBuffer ringBuffer;
    TimeAlignedLoudnessMeter inner { "" };
    BlockTimeGrid grid;
    MultiChannel<Vector<float>> hopBuffer;
    MultiChannel<Vector<float>> hopInPlace; // a hop where it lies, in the ring or in the input
    std::vector<float*> inputChannels;      // the input's channels at a hop measured where it lies
    int inputCapacity = 0;                  // hop + maxInputBlockSize - 1: what the input may fill
    bool firstInputPending = true;
    long long startTimeOfNextInput = 0;
    int samplesToSkip = 0;
    BlockHistory blockHistory;
    int hopSize = 0;
};

//==================================================================================================
/** The saved state of a loudness meter with history, framed as "LdMtrWHs" version 1: the
    preparation parameters, the inner meter's state as a size-tagged byte block (always
    big-endian) and the meter's place on the time line. Lives for one save or restore. */
class LoudnessMeterWithHistory::StateSnapshot : public BinaryData::Object
{
public:
    /** For reading. */
    StateSnapshot();

    /** From a prepared meter (throws AlgorithmExceptions::MissingRequiredParameter otherwise);
        withInnerState also saves the inner meter's state, reporting to the listener (may be null)
        over the first half of the progress. */
    StateSnapshot (LoudnessMeterWithHistory& meter, bool withInnerState, ProgressChangeCallback* progress);

    std::uint64_t getId() override;
    std::uint16_t getVersion() override;
    std::uint64_t getPayloadSize() override;
    bool writePayload (BinaryData::Stream& stream) override;
    bool readPayload (std::uint16_t version, BinaryData::Stream& stream) override;

    /** The preparation parameters this snapshot stores, with the given layout. */
    ParameterMap makeParameters (const SurroundChannelLayout& channelLayout) const;

    /** Whether the stored values can be restored: parameters that prepare a meter of sane size, a
        well-formed inner state and a time line position whose hop index fits. */
    bool isRestorable() const;

    float sampleRate = 0.0f;
    std::uint32_t hopSize = 0;
    std::uint32_t numHopsPerBlock = 0;
    std::uint32_t maxInputBlockSize = 0;
    float absoluteGatingThresholdInLUFS = 0.0f;
    float relativeGatingThresholdInLU = 0.0f;
    std::uint32_t resultResolutionInDecimalPlaces = 0;
    bool disableKFilter = false;
    BinaryData::Stream innerState { false };
    std::uint64_t innerStateSize = 0;
    double gridOffset = 0.0;
    bool firstInputPending = true;
    long long startTimeOfNextInput = 0;
    ProgressChangeCallback* progressListener = nullptr;
    float progress = 0.0f;
    bool valid = true;

    static constexpr std::uint64_t fixedPayloadSize = 55;
};

} // namespace tulmar::Metering
