#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/BinaryDataObject.h"
#include "dsp/framework/BinaryDataStream.h"
#include "dsp/framework/BlockTimeGrid.h"
#include "dsp/framework/MultiChannelResampler.h"
#include "dsp/framework/MultiChannelRingBuffer.h"
#include "dsp/framework/MultiMonoAlgorithmWrapper.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "dsp/metering/ChannelRemapper.h"
#include "dsp/metering/LoudnessMeterWithHistory.h"
#include "dsp/metering/MeterParameters.h"
#include "dsp/metering/ProgressChangeCallback.h"
#include "dsp/metering/SpeechClassifier.h"
#include "dsp/metering/SpeechClassifierBase.h"
#include "dsp/metering/TimeAlignedLoudnessMeter.h"
#include "dsp/metering/TimeIndexedValueList.h"

#include <cstdint>
#include <vector>

namespace tulmar::Metering
{

/** Dialogue-gated loudness: integrated loudness and loudness range counted only where a speech
    classifier hears speech, the share of speech, and a history of one speech flag per classifier
    block.

    The speech channels (the channels of "channelLayout" whose "speechChannelMask" flag is set) go
    two ways: brought to 16 kHz and cut into classifier blocks (0.512 s with DialogueClassifier),
    and held at the input rate until the decision for the same stretch is known. Channels whose
    decision is not speech are then silenced, and the block goes to an integrated meter (one
    loudness per classifier block, absolute gate only) and a loudness range meter. With the
    predefined Stereo layout object itself, one classifier hears the down-mix and gates both
    channels. After every (re)start the first decisions, which cover the classifier's warm-up,
    are dropped with their audio.

    Parameters (read at preparation): "sampleRate" (float > 0), "channelLayout"
    (ReferenceWrapper<SurroundChannelLayout const>, at least one channel, must outlive the
    preparation), "speechChannelMask" (std::vector<bool>, at least one flag per channel),
    "classifierFactory" (SpeechClassifierBase::Factory), "maxInputBlockSize" (unsigned int > 0),
    "absoluteGatingThresholdInLUFS" (float <= 0), optional "resultResolutionInDecimalPlaces" (1),
    "disableKFilter" (false) and "disableSpeechClassifier" (false: true counts every block as
    speech).

    Runtime parameters (long long): "startTimeOfFirstBlockInSamples" places classifier block 0
    on the time line (only before the first block); "startTimeOfNextInputInSamples" is set before
    every host block: a position that does not continue the stream restarts the meter there.

    Aux outputs: "integratedLoudnessInLUFS" (float), "loudnessRangeInLUFS" (Range<float>),
    "speechContentInPercent" (float; refused while the classifier is disabled).

    Used from one thread at a time; nothing is allocated while processing apart from the
    framework's runtime values. */
class SpeechGatedLoudnessMeterWithHistory : public Algorithm<MultiChannel<Vector<float>>, NoInputOrOutput_t>
{
public:
    using LayoutReference = ReferenceWrapper<SurroundChannelLayout const>;
    using SpeechHistory = TimeIndexedValueList<bool>;
    using ClassifierWrapper = MultiMonoAlgorithmWrapper<Vector<float>, SpeechClassifierBase::Class>;

    class StateSnapshot;

    explicit SpeechGatedLoudnessMeterWithHistory (std::string instanceName);
    ~SpeechGatedLoudnessMeterWithHistory() override;

    SpeechGatedLoudnessMeterWithHistory (const SpeechGatedLoudnessMeterWithHistory&) = delete;
    SpeechGatedLoudnessMeterWithHistory& operator= (const SpeechGatedLoudnessMeterWithHistory&) = delete;

    /** Exactly maxInputBlockSize samples per channel of "channelLayout". */
    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    /** 0 to maxInputBlockSize samples per channel of "channelLayout". */
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;

    /** The framework's checks, plus "Instance was just flushed. New start time needs to be
        provided." after a restore until a start time restarts the meter. */
    Result process (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output) override;

    //==============================================================================================
    // Timing, for placing results on the time line (defined while prepared).

    /** t minus the delay of the result for input time t (called with 0: minus the delay). */
    long long getResultDelayInSamples (long long timeInSamples) const;

    /** The end of the first measured classifier block after a start at startTimeInSamples. */
    long long getFirstResultTimeInSamples (long long startTimeInSamples) const;

    /** The classifier block length in seconds (0.512 with DialogueClassifier). */
    double getClassifierBlockDurationInS() const;

    /** One flag per measured classifier block, by grid index: whether any channel was speech. */
    const SpeechHistory& getSpeechHistory() const noexcept { return speechHistory; }
    const BlockTimeGrid& getGrid() const noexcept { return grid; }
    /** Time line position (samples) of the next input sample. */
    long long getStartTimeOfNextInput() const noexcept { return startTimeOfNextInput; }
    int getNumMeasuredBlocks() const noexcept { return measuredBlocks; }
    int getNumSpeechBlocks() const noexcept { return speechBlocks; }

    //==============================================================================================
    // State snapshots ("SpGtMWHs"). The classifiers' own state is not saved.

    /** Bytes that saveState writes now. Throws AlgorithmExceptions::MissingRequiredParameter
        when the meter is not prepared. */
    std::uint64_t getStateSnapshotSize();

    /** Writes the snapshot at the stream's position; false (position unchanged) when it does not
        fit or a child's state could not be saved. The listener (may be null) hears the progress.
        Throws AlgorithmExceptions::MissingRequiredParameter when the meter is not prepared. */
    bool saveState (BinaryData::Stream& stream, ProgressChangeCallback* progress);

    /** Restores a snapshot into this unprepared meter, with the caller's layout and classifier
        factory: prepares it with the stored parameters, restores both loudness meters, the speech
        history and the counters, and flushes, so that blocks are refused until a start time is
        set. The caller's stream does not move. The bytes are untrusted: a missing, foreign, short
        or inconsistent frame and stored values that cannot be prepared are refused with false
        before anything changes (a prepared meter is refused the same way). A child whose state
        cannot be restored also gives false; the meter is then prepared with the stored
        parameters. Never throws for bad bytes. */
    bool restoreState (const BinaryData::Stream& stream, const SurroundChannelLayout& channelLayout,
                       SpeechClassifierBase::Factory classifierFactory, ProgressChangeCallback* progress);

    //==============================================================================================
    static const Parameter<float>& getSampleRateParameter() { return MeterParameters::sampleRate(); }
    static const Parameter<LayoutReference>& getChannelLayoutParameter() { return MeterParameters::surroundChannelLayout(); }
    static const Parameter<std::vector<bool>>& getSpeechChannelMaskParameter();
    static const Parameter<SpeechClassifierBase::Factory>& getClassifierFactoryParameter() { return MeterParameters::classifierFactory(); }
    static const Parameter<unsigned int>& getMaxInputBlockSizeParameter() { return MeterParameters::maxInputBlockSize(); }
    static const Parameter<float>& getAbsoluteGateParameter();
    static const OptionalParameter<unsigned int>& getResolutionParameter() { return MeterParameters::resultResolution(); }
    static const OptionalParameter<bool>& getDisableKFilterParameter() { return MeterParameters::disableKFilter(); }
    static const OptionalParameter<bool>& getDisableSpeechClassifierParameter();
    static const Parameter<long long>& getStartTimeOfFirstBlockParameter();
    static const Parameter<long long>& getStartTimeOfNextInputParameter() { return MeterParameters::startTimeOfNextInput(); }

    static const Parameter<float>& getIntegratedLoudnessOutput() { return MeterParameters::integratedLoudness(); }
    static const Parameter<Range<float>>& getLoudnessRangeOutput() { return MeterParameters::loudnessRange(); }
    static const Parameter<float>& getSpeechContentOutput();

protected:
    Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type) override;
    any computeAuxOutput (const std::string& key) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output) override;

private:
    Result canPrepareChildOrThrow (const ParameterMap& parameters, AlgorithmBase& child);
    void prepareChildOrThrow (const ParameterMap& parameters, AlgorithmBase& child);
    void unprepareChildren();
    void restart (long long startTime);
    void processBlocks();
    int samplesInBlock (int blockIndex) const;
    int getPrefillLength();
    void flush();
    void processZeros (long long count);
    bool isStereoObject() const;

    int samplesToSkip = 0;
    int prefillSamplesMissing = 0;
    int decisionsToDiscard = 0;
    long long startTimeOfNextInput = 0;
    bool flushed = false;
    SurroundChannelLayout speechLayout { SurroundChannelLayout::Empty };
    ChannelRemapper remapper;
    MultiChannel<Vector<float>> speechBlock;
    std::vector<float*> speechChannels; // the input's channels, when they are the speech channels
    MultiChannelRingBuffer classifierRingBuffer;
    MultiChannel<Vector<float>> prefillBlock;
    Resample::MultiChannelResampler resampler;
    MultiChannel<Vector<float>> resampledBlock;
    MultiChannel<Vector<float>> stereoClassifierBlock;
    MultiChannel<Vector<float>> classifierBlockInPlace; // a classifier block where it lies in its ring
    bool speechClassifierDisabled = false;
    int classifierLatencyInBlocks = 0;
    ClassifierWrapper classifiers;
    MultiChannel<Vector<float>> classifierInput;
    MultiChannel<SpeechClassifierBase::Class> decisions;
    MultiChannelRingBuffer loudnessRingBuffer;
    MultiChannel<Vector<float>> loudnessBlock;
    std::vector<float> silentHop;         // hopSize zeros: the channels of a block without speech
    std::vector<float*> hopChannels;      // a hop's channels, each where it lies or `silentHop`
    MultiChannel<Vector<float>> gatedHop; // over `hopChannels`
    int hopSize = 0;
    TimeAlignedLoudnessMeter integratedMeter { "IntegratedLoudnessMeter" };
    LoudnessMeterWithHistory loudnessRangeMeter { "LoudnessRangeMeter" };
    bool firstBlockPending = true;
    BlockTimeGrid grid;
    float absoluteGate = 0.0f;
    float cachedIntegratedLoudness = 0.0f;
    bool integratedLoudnessCacheValid = false;
    Range<float> cachedLoudnessRange;
    bool loudnessRangeCacheValid = false;
    SpeechHistory speechHistory;
    int measuredBlocks = 0;
    int speechBlocks = 0;

    const SurroundChannelLayout* inputLayout = nullptr;
    int maxInputBlockSize = 0;
    int classifierBlockSize = 0;               // Lc, at 16 kHz
    long long resampledSamplesWritten = 0;     // classifier-rate samples produced since preparation
};

//==================================================================================================
/** The saved state of a speech-gated meter, framed as "SpGtMWHs" version 1: the preparation
    parameters, both loudness meters' states as size-tagged byte blocks (always big-endian), the
    place on the time line, the speech history and the counters. Lives for one save or restore. */
class SpeechGatedLoudnessMeterWithHistory::StateSnapshot : public BinaryData::Object
{
public:
    /** For reading: empty, reporting to the listener (may be null) over three steps. */
    explicit StateSnapshot (ProgressChangeCallback* listener);

    /** From a prepared meter (throws AlgorithmExceptions::MissingRequiredParameter otherwise);
        withState also saves both loudness meters' states. */
    StateSnapshot (SpeechGatedLoudnessMeterWithHistory& meter, bool withState, ProgressChangeCallback* listener);

    std::uint64_t getId() override;
    std::uint16_t getVersion() override;
    std::uint64_t getPayloadSize() override;
    bool writePayload (BinaryData::Stream& stream) override;
    bool readPayload (std::uint16_t version, BinaryData::Stream& stream) override;

    /** Whether the stored parameters and positions describe a meter that can be prepared for a
        layout of numChannels channels (the mask long enough, sizes and gates sane, the time line
        positions within the grid's range). */
    bool isRestorable (const SurroundChannelLayout& channelLayout) const;

    float sampleRate = 0.0f;
    std::vector<bool> speechChannelMask;
    std::uint32_t maxInputBlockSize = 0;
    float absoluteGatingThresholdInLUFS = 0.0f;
    std::uint32_t resultResolutionInDecimalPlaces = 0;
    bool disableKFilter = false;
    bool disableSpeechClassifier = false;
    std::uint64_t integratedStateSize = 0;
    BinaryData::Stream integratedState { false };
    std::uint64_t loudnessRangeStateSize = 0;
    BinaryData::Stream loudnessRangeState { false };
    bool processed = false;
    bool firstBlockPending = true;
    double gridOffset = 0.0;
    long long startTimeOfNextInput = 0;
    SpeechHistory speechHistory;
    std::int32_t storedNextTimeIndex = 0;
    std::int32_t measuredBlocks = 0;
    std::int32_t speechBlocks = 0;
    float progress = 0.0f;
    int progressSteps = 3;
    ProgressChangeCallback* listener = nullptr;
    bool valid = true;
};

} // namespace tulmar::Metering
