#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/BinaryDataStream.h"
#include "dsp/framework/MultiMonoAlgorithmWrapper.h"
#include "dsp/framework/Range.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "dsp/metering/InstantaneousEnergyProcessor.h"
#include "dsp/metering/LoudnessHistogram.h"
#include "dsp/metering/KWeightedHopShare.h"
#include "dsp/metering/MeterParameters.h"
#include "dsp/metering/ProgressChangeCallback.h"
#include "dsp/metering/TimeIndexedValueList.h"

#include <array>
#include <cstdint>

namespace tulmar::Metering
{

/** The loudness engine of ITU-R BS.1770 / EBU R128 on a grid of hops.

    It takes one hop of hopSize samples per channel at a time, tagged with its hop index
    ("timeIndexOfNextInput", advancing by one per hop), K-weights it, stores the hop's
    channel-weighted energy under that index, and from every run of numHopsPerBlock consecutive
    hops computes a block loudness (4 hops of 0.1 s: the 400 ms momentary blocks; 30: the 3 s
    short-term blocks). Block loudness values are kept by the index of their first hop and counted
    in a histogram, from which integrated loudness, the gating threshold and the loudness range are
    computed on demand. Moving the next index back re-measures a stretch: the blocks that contain a
    re-measured hop are recomputed and replace their old histogram counts.

    A hop that holds NaN or infinite samples is measured with those samples as silence, so the
    filters are never poisoned; a hop whose energy is not finite (samples near the float range)
    counts as silence and restarts the filters.

    Parameters: "sampleRate" (float > 0), "channelLayout" (ReferenceWrapper<SurroundChannelLayout
    const>, must outlive the preparation), "hopSize", "numHopsPerBlock" (unsigned int > 0), the gates
    "absoluteGatingThresholdInLUFS" (<= 0) and "relativeGatingThresholdInLU" (their sum <= 0),
    optional "resultResolutionInDecimalPlaces" (histogram bin width, default 1) and
    "disableKFilter" (default false). Used from one thread at a time. */
class TimeAlignedLoudnessMeter : public Algorithm<MultiChannel<Vector<float>>, NoInputOrOutput_t>
{
public:
    using LayoutReference = ReferenceWrapper<SurroundChannelLayout const>;
    using ValueList = TimeIndexedValueList<float>;

    explicit TimeAlignedLoudnessMeter (std::string instanceName);
    ~TimeAlignedLoudnessMeter() override { releaseSharedHop(); }

    /** Block loudness values (LUFS) by the hop index of each block's first hop. */
    const ValueList& getBlockLoudnessList() const noexcept { return blockLoudness; }

    /** Hop energies (weighted sums of squares) by hop index. */
    const ValueList& getHopEnergyList() const noexcept { return hopEnergies; }

    const LoudnessHistogram& getHistogram() const noexcept { return histogram; }

    Specification<MultiChannel<Vector<float>>> getMaxInputSpecification() const override;
    Specification<MultiChannel<Vector<float>>> getInputSpecification() const override;

    //==============================================================================================
    /** Bytes that saveState writes now. */
    std::uint64_t getStateSize() const;

    /** Writes the stored hops, the next hop index and the latest loudness. Returns false without
        room, with the position moved back. Reports 1.0 to the listener (may be null) on success. */
    bool saveState (BinaryData::Stream& stream, ProgressChangeCallback* progress) const;

    /** Restores a saved state into this prepared meter: the hops are merged into what is there and
        the block loudness values, histogram and maximum are rebuilt. The bytes are untrusted: the
        whole state is checked before anything changes, and a damaged state (short, inconsistent
        or with non-finite values) is refused with false and the stream's position unchanged. */
    bool restoreState (BinaryData::Stream& stream, ProgressChangeCallback* progress);

    /** Whether the next bytes of the stream hold a complete, well-formed state. Does not move the
        stream. */
    static bool isValidState (const BinaryData::Stream& stream);

    /** The loudness (LUFS) of a block with this energy sum over blockSizeInSamples samples. */
    static float blockLoudnessOf (double energySum, float blockSizeInSamples) noexcept;

    //==============================================================================================
    static const Parameter<float>& getSampleRateParameter() { return MeterParameters::sampleRate(); }
    static const Parameter<LayoutReference>& getChannelLayoutParameter() { return MeterParameters::surroundChannelLayout(); }
    static const Parameter<unsigned int>& getHopSizeParameter() { return MeterParameters::hopSize(); }
    static const Parameter<unsigned int>& getNumHopsPerBlockParameter() { return MeterParameters::numHopsPerBlock(); }
    static const Parameter<float>& getAbsoluteGateParameter();
    static const Parameter<float>& getRelativeGateParameter() { return MeterParameters::relativeGate(); }
    static const OptionalParameter<unsigned int>& getResolutionParameter() { return MeterParameters::resultResolution(); }
    static const OptionalParameter<bool>& getDisableKFilterParameter() { return MeterParameters::disableKFilter(); }

    static const Parameter<float>& getIntegratedLoudnessOutput() { return MeterParameters::integratedLoudness(); }
    static const Parameter<float>& getGatingThresholdOutput();
    static const Parameter<Range<float>>& getLoudnessRangeOutput() { return MeterParameters::loudnessRange(); }
    static const Parameter<float>& getLatestLoudnessOutput() { return MeterParameters::latestLoudness(); }
    static const Parameter<float>& getMaxLoudnessOutput() { return MeterParameters::maxLoudness(); }
    static const Parameter<optional<Range<int>>>& getModifiedRangeOutput();
    static const Parameter<optional<Range<int>>>& getContinuousModifiedRangeOutput();
    static const Parameter<ReferenceWrapper<LoudnessHistogram const>>& getHistogramOutput() { return MeterParameters::histogram(); }

    /** Lets the meter take the energies of K-weighted hops from, and leave them to, other meters
        measuring the same audio on the same thread (null: none). The share must outlive its use. */
    void setKWeightedHopShare (KWeightedHopShare* share) noexcept
    {
        releaseSharedHop();
        hopShare = share;
    }

    /** While set, the hops given to the meter stay where they lie, unchanged, until the caller
        calls `releaseSharedHop`: the share then refers to them instead of copying them. */
    void setHopsStayInPlace (bool stay) noexcept { hopsStayInPlace = stay; }

    /** To be called before the samples of a hop given while hops stayed in place change or go. */
    void releaseSharedHop() noexcept
    {
        if (hopShare != nullptr)
            hopShare->release (this);
    }

    /** How many silent hops took the energy and filter memory that an earlier silent hop from
        the same filter memory left, instead of filtering (for tests and benchmarks). */
    std::uint64_t getNumSilentHopsTaken() const noexcept { return numSilentHopsTaken; }

protected:
    Result validateParameters (const ParameterMap& parameters) override;
    Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void prepareChild (const ParameterMap& parameters, AlgorithmBase& child) override;
    void onPrepare (const ParameterMap& parameters) override;
    FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value) override;
    FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type) override;
    any computeAuxOutput (const std::string& key) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output) override;

private:
    Result checkGatedResultsAvailable() const;
    void replaceInHistogram (const optional<float>& old, float loudness);
    void clearCaches() noexcept;
    float loudnessOf (double energySum) const noexcept;
    /** The input, or its copy in `hopBuffer` with every non-finite sample replaced by 0; sets
        `hopSilent` to whether every sample of the input as it came is zero. */
    const MultiChannel<Vector<float>>& withoutNonFiniteSamples (const MultiChannel<Vector<float>>& input);
    /** The channel-weighted energy of `hop` (which may be `hopBuffer`), K-weighted unless the
        filter is disabled; left to `hopShare` for the next meter when `hop` came as it is. */
    float measureHop (const MultiChannel<Vector<float>>& hop);

    /** The energy of `hop` as it came, from `hopShare`, when another meter measured the same hop
        with the same settings just before; false otherwise. */
    bool takeSharedEnergy (const MultiChannel<Vector<float>>& hop, float& energy);

    /** Leaves a hop measured as it came, with its energy, to `hopShare` (not null). */
    void leaveToShare (const MultiChannel<Vector<float>>& hop, float energy);

    /** The filters' settings and memory, channel after channel, for `hopShare`; `withWeights`:
        followed by the energy weights of the channels. */
    void readFilterSettingsAndMemory (std::vector<float>& values, bool withWeights) const;

    /** A silent hop (every sample zero) whose filter settings and memory before (with the
        weights, `filterValuesBefore`) are those of a silent hop of the same length met before
        leaves the energy and memory it left then: filtering is a function of these alone. Gated
        or quiet audio falls silent for long stretches, where the filter memory soon repeats in a
        short cycle. False (nothing changed) otherwise. */
    bool takeSilentHop (int numSamples, float& energy);
    void rememberSilentHop (int numSamples, float energy);

    struct SilentHop
    {
        int numSamples = 0; // 0: empty
        float energy = 0.0f;
        std::vector<float> before, after;
    };
    static constexpr int numSilentHops = 8;
    std::array<SilentHop, numSilentHops> silentHops;
    int nextSilentHop = 0;
    bool hopSilent = false;
    std::uint64_t numSilentHopsTaken = 0;

    MultiMonoAlgorithmWrapper<Vector<float>, Vector<float>> kFilters { "" };
    KWeightedHopShare* hopShare = nullptr;
    bool hopsStayInPlace = false;
    std::vector<float> filterValuesBefore, filterValuesAfter;
    InstantaneousEnergyProcessor energyProcessor { "" };

    MultiChannel<Vector<float>> hopBuffer;
    ValueList hopEnergies;
    ValueList blockLoudness;
    LoudnessHistogram histogram;

    const SurroundChannelLayout* layout = nullptr;
    unsigned int hopSize = 0;
    unsigned int numHopsPerBlock = 0;
    std::uint32_t blockSizeInSamples = 0;
    float absoluteGate = 0.0f;
    float relativeGate = 0.0f;
    bool kFilterDisabled = false;

    mutable optional<bool> blocksAboveGateCache;
    optional<float> integratedLoudnessCache;
    optional<float> gatingThresholdCache;
    optional<Range<float>> loudnessRangeCache;
    optional<float> latestLoudness;
    optional<float> maxLoudness;
};

} // namespace tulmar::Metering
