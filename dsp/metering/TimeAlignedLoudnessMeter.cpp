/*
 * Turns a stream of equally sized hops into loudness values that stay tied to time indices, so a
 * stretch of audio can be processed again and replace its earlier result. doProcess gets one
 * energy per hop, from a shared result, a remembered silent hop or the filters, and stores it at
 * the current index. Runs of numHopsPerBlock consecutive energies then become block loudness
 * values, and the histogram holds one count for each. The gated outputs are computed from that
 * histogram on request and cached until it changes. A saved state holds hop energies and the
 * latest loudness, and restoring derives blocks, maximum and histogram from the energies again.
 */
#include "dsp/metering/TimeAlignedLoudnessMeter.h"

#include "dsp/framework/Keys.h"
#include "dsp/framework/MagnitudeCheck.h"
#include "dsp/metering/KFilter.h"
#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/ProgressStepper.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace tulmar::Metering
{

namespace
{
    constexpr float loudnessOffset = -0.691f;
    // Added to the mean energy before the logarithm so that digital silence gives a finite
    // loudness instead of minus infinity.
    constexpr float smallestNormalFloat = 1.1754944e-38f;
    constexpr float lowPercentile = 10.0f;
    constexpr float highPercentile = 95.0f;

    bool isFiniteSample (float x) noexcept { return std::isfinite (x); }
} // namespace

//==================================================================================================
const Parameter<float>& TimeAlignedLoudnessMeter::getAbsoluteGateParameter()
{
    // A function-local static is built once and lives until the program ends, so the returned
    // reference stays valid for every meter instance. The constraint refuses an absolute gate
    // above 0 LUFS.
    static const Parameter<float> p (Keys::absoluteGatingThresholdInLUFS, IsLessThanOrEqual<float> (0.0f));
    return p;
}

const Parameter<float>& TimeAlignedLoudnessMeter::getGatingThresholdOutput()
{
    static const Parameter<float> p (Keys::gatingThesholdInLUFS);
    return p;
}

const Parameter<optional<Range<int>>>& TimeAlignedLoudnessMeter::getModifiedRangeOutput()
{
    static const Parameter<optional<Range<int>>> p (Keys::timeIndexRangeOfModifiedInstantaneousLoudness);
    return p;
}

const Parameter<optional<Range<int>>>& TimeAlignedLoudnessMeter::getContinuousModifiedRangeOutput()
{
    static const Parameter<optional<Range<int>>> p (Keys::timeIndexRangeOfContiniousModifiedInstantaneousLoudness);
    return p;
}

//==================================================================================================
TimeAlignedLoudnessMeter::TimeAlignedLoudnessMeter (std::string instanceName)
    : Algorithm ("TimeAlignedLoudnessMeter", std::move (instanceName))
{
    addChild (&kFilters, ChildOptions::none);
    addChild (&energyProcessor, ChildOptions::none);

    registerRuntimeParameter (getSampleRateParameter());
    registerRuntimeParameter (getChannelLayoutParameter());
    registerRuntimeParameter (getHopSizeParameter());
    registerRuntimeParameter (getNumHopsPerBlockParameter());
    registerRuntimeParameter (getAbsoluteGateParameter());
    registerRuntimeParameter (getRelativeGateParameter());
    // Resolution and the filter switch are registered without the runtime form. Both are read in
    // onPrepare alone, so a new value takes effect only with a new preparation.
    registerParameter (getResolutionParameter());
    registerParameter (getDisableKFilterParameter());

    // These three act as commands on the stored time line rather than as settings:
    // onRuntimeParameterChange carries them out at once, and onPrepare does not read them.
    static const Parameter<int> nextIndex (Keys::timeIndexOfNextInput);
    static const Parameter<bool> resetModified (Keys::resetTimeIndexRangeOfModifiedInstantaneousLoudness);
    static const Parameter<bool> resetContinuous (Keys::resetTimeIndexRangeOfContinuousModifiedInstantaneousLoudness);
    registerRuntimeParameter (nextIndex);
    registerRuntimeParameter (resetModified);
    registerRuntimeParameter (resetContinuous);

    // The modified range is served without being listed.
    registerAuxOutput (getIntegratedLoudnessOutput());
    registerAuxOutput (getGatingThresholdOutput());
    registerAuxOutput (getLoudnessRangeOutput());
    registerAuxOutput (getLatestLoudnessOutput());
    registerAuxOutput (getMaxLoudnessOutput());
    registerAuxOutput (getContinuousModifiedRangeOutput());
    registerAuxOutput (getHistogramOutput());
}

//==================================================================================================
Result TimeAlignedLoudnessMeter::validateParameters (const ParameterMap& parameters)
{
    auto result = Algorithm::validateParameters (parameters);

    // The two gates are each plausible alone, but onPrepare passes their sum, and its negation, to
    // the histogram. With -70 and -10 the sum is -80 and passes; with -5 and +8 it is 3 and is
    // refused.
    const float absolute = getParameterValue (parameters, getAbsoluteGateParameter(), this);
    const float relative = getParameterValue (parameters, getRelativeGateParameter(), this);
    const float sum = absolute + relative;

    // Written as a negated comparison so that a NaN sum is refused as well; `sum > 0.0f` would let
    // it through.
    if (! (sum <= 0.0f))
        result.addError ("absoluteGatingThresholdInLUFS + relativeGatingThresholdInLU must not exceed 0 LUFS");

    return result;
}

Result TimeAlignedLoudnessMeter::canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    // The filter set gets its filters only in prepareChild, so at this point it may be empty or
    // still match a former layout. A temporary KFilter answers for all channels instead, as each
    // of them gets the same sample rate and block size.
    if (&child == &kFilters)
    {
        ParameterMap filterParameters;
        filterParameters[tulmar::Keys::sampleRate] = any (getParameterValue (parameters, getSampleRateParameter(), this));
        filterParameters[Keys::maxInputBlockSize] = any (getParameterValue (parameters, getHopSizeParameter(), this));
        KFilter probe ("");
        return probe.canPrepare (filterParameters);
    }

    if (&child == &energyProcessor)
    {
        ParameterMap energyParameters;
        energyParameters[tulmar::Keys::channelLayout] = any (getParameterValue (parameters, getChannelLayoutParameter(), this));
        return child.canPrepare (energyParameters);
    }

    return Algorithm::canPrepareChild (parameters, child);
}

void TimeAlignedLoudnessMeter::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    // Only the two children added in the constructor get parameters built here; any other child is
    // left to the base class.
    if (&child != &kFilters && &child != &energyProcessor)
    {
        Algorithm::prepareChild (parameters, child);
        return;
    }

    const float sampleRate = getParameterValue (parameters, getSampleRateParameter(), this);
    const unsigned int hop = getParameterValue (parameters, getHopSizeParameter(), this);
    const auto layoutReference = getParameterValue (parameters, getChannelLayoutParameter(), this);

    ParameterMap childParameters;
    childParameters[tulmar::Keys::sampleRate] = any (sampleRate);
    childParameters[Keys::maxInputBlockSize] = any (hop);

    // One filter per channel is created anew on each preparation, and this has to come before
    // prepare so that the new filters are the ones prepared. measureHop and takeSharedEnergy rely
    // on each entry being a KFilter, since they cast to that type without a check.
    if (&child == &kFilters)
    {
        std::vector<Algorithm<Vector<float>, Vector<float>>*> filters;
        for (int c = 0; c < layoutReference.get().getNumChannels(); ++c)
            filters.push_back (new KFilter (""));
        kFilters.setAlgorithms (filters, true);

        childParameters[tulmar::Keys::channelLayout] = any (ReferenceWrapper<MultiChannelLayout const> (layoutReference.get()));
        kFilters.prepare (childParameters, true);
    }
    else
    {
        childParameters[tulmar::Keys::channelLayout] = any (layoutReference);
        energyProcessor.prepare (childParameters, true);
    }
}

void TimeAlignedLoudnessMeter::onPrepare (const ParameterMap& parameters)
{
    // Only the address is kept, so the layout object behind the reference must outlive the
    // preparation. onUnprepare sets the pointer back to null.
    layout = &getParameterValue (parameters, getChannelLayoutParameter(), this).get();
    hopSize = getParameterValue (parameters, getHopSizeParameter(), this);
    numHopsPerBlock = getParameterValue (parameters, getNumHopsPerBlockParameter(), this);
    absoluteGate = getParameterValue (parameters, getAbsoluteGateParameter(), this);
    relativeGate = getParameterValue (parameters, getRelativeGateParameter(), this);
    const unsigned int decimals = getParameterValue (parameters, getResolutionParameter(), this);
    kFilterDisabled = getParameterValue (parameters, getDisableKFilterParameter(), this);

    hopBuffer = MultiChannel<Vector<float>> (*layout, Specification<Vector<float>> ((int) hopSize));

    // Room for the settings, memory and weights of every channel, so that measuring allocates
    // nothing; what other settings left is forgotten.
    const auto numValues = (std::size_t) layout->getNumChannels() * (std::size_t) (KFilter::numSettingsAndMemoryValues + 1);
    for (auto* values : { &filterValuesBefore, &filterValuesAfter })
        values->reserve (numValues);
    for (auto& silentHop : silentHops)
    {
        // Zero marks an unused slot. A hop counts as silent only if each channel has at least one
        // sample, so takeSilentHop is never asked for a length of 0 and cannot match an empty
        // slot.
        silentHop.numSamples = 0;
        silentHop.before.reserve (numValues);
        silentHop.after.reserve (numValues);
    }
    nextSilentHop = 0;

    const float gateSum = absoluteGate + relativeGate;
    // With gates of -70 and -10 and one decimal the arguments are 1, -81 and 80.
    // validateParameters has made sure that the last one is not negative. The cached results
    // belong to the former bins, so they are dropped right after.
    histogram.init ((int) decimals, gateSum - (float) decimals, -gateSum);
    clearCaches();
    // Samples per channel in one block, the divisor that turns an energy sum into a mean. For
    // example, 4 hops of 4800 samples give 19200.
    blockSizeInSamples = numHopsPerBlock * hopSize;
}

//==================================================================================================
FlaggedResult TimeAlignedLoudnessMeter::onRuntimeParameterChange (const std::string& key, const any& value)
{
    // Setting the index that is due anyway changes nothing, so an owner may send it before every
    // hop without disturbing the filters. A real jump means that the next hop does not follow the
    // last one in time; the filter memory is then cleared so that sound from the old position does
    // not leak into the new one. Stored energies stay where they are.
    if (key == Keys::timeIndexOfNextInput)
    {
        const int index = any_cast<int> (value);
        if (index != hopEnergies.getNextTimeIndex())
        {
            kFilters.reset();
            hopEnergies.setNextTimeIndex (index);
        }
        return FlaggedResult::handled (Result (true));
    }

    if (key == Keys::resetTimeIndexRangeOfModifiedInstantaneousLoudness)
    {
        // Sending false is accepted and does nothing; only true clears the range.
        if (any_cast<bool> (value))
            blockLoudness.clearModifiedRange();
        return FlaggedResult::handled (Result (true));
    }

    if (key == Keys::resetTimeIndexRangeOfContinuousModifiedInstantaneousLoudness)
    {
        if (any_cast<bool> (value))
            blockLoudness.clearContinuousModifiedRange();
        return FlaggedResult::handled (Result (true));
    }

    return FlaggedResult::handled (Result (false));
}

Result TimeAlignedLoudnessMeter::checkGatedResultsAvailable() const
{
    // Without bins there is nothing to ask for a count, so this test has to come first. The cache
    // below is filled from this const method and is emptied by clearCaches whenever the histogram
    // changes.
    if (! histogram.hasBins())
        return Result (false, "No loudness blocks in histogram");
    if (! blocksAboveGateCache.hasValue())
        blocksAboveGateCache = histogram.getCountFrom (histogram.getBinIndex (absoluteGate)) > 0;
    if (! *blocksAboveGateCache)
        return Result (false, "No loudness block above absolute threshold");
    return Result (true);
}

// Decides whether computeAuxOutput may be called for a key. The three gated outputs share one
// condition, because each of them needs at least one block at or above the bin of the absolute
// gate. The ranges and the histogram are always available, even when there is nothing in them.
FlaggedResult TimeAlignedLoudnessMeter::canComputeAuxOutput (const std::string& key, const std::type_info& type)
{
    const std::string_view name (key); // compared by length first
    if (name == Keys::integratedLoudnessInLUFS || name == Keys::gatingThesholdInLUFS || name == Keys::loudnessRangeInLUFS)
        return FlaggedResult::handled (checkGatedResultsAvailable());

    if (name == Keys::latestInstantaneousLoudnessInLUFS)
        return FlaggedResult::handled (latestLoudness.hasValue()
                                           ? Result (true)
                                           : Result (false, "Not enough data to compute a full loudness block before the latest input hop."));

    if (name == Keys::maxInstantaneousLoudnessInLUFS)
        return FlaggedResult::handled (maxLoudness.hasValue() ? Result (true)
                                                              : Result (false, "Not enough data to compute a full loudness block."));

    if (name == Keys::timeIndexRangeOfModifiedInstantaneousLoudness
        || name == Keys::timeIndexRangeOfContiniousModifiedInstantaneousLoudness || name == Keys::loudnessHistogram)
        return FlaggedResult::handled (Result (true));

    return Algorithm::canComputeAuxOutput (key, type);
}

any TimeAlignedLoudnessMeter::computeAuxOutput (const std::string& key)
{
    const std::string_view name (key); // compared by length first
    if (name == Keys::integratedLoudnessInLUFS)
    {
        if (! integratedLoudnessCache.hasValue())
        {
            // Asked for through the output mechanism, so the gating threshold is computed once and
            // shared with a caller that reads it separately.
            const float relativeThreshold = getAuxOutputValue (getGatingThresholdOutput());
            // The stricter gate wins. With an absolute gate of -70, a relative threshold of -33
            // gates at -33, while one of -75 gates at -70.
            const float threshold = relativeThreshold > absoluteGate ? relativeThreshold : absoluteGate;
            integratedLoudnessCache = histogram.getGatedLoudness (threshold);
        }
        return any (*integratedLoudnessCache);
    }

    if (name == Keys::gatingThesholdInLUFS)
    {
        if (! gatingThresholdCache.hasValue())
            gatingThresholdCache = histogram.getRelativeGate (absoluteGate, relativeGate);
        return any (*gatingThresholdCache);
    }

    if (name == Keys::loudnessRangeInLUFS)
    {
        if (! loudnessRangeCache.hasValue())
            loudnessRangeCache = histogram.getLoudnessRange (absoluteGate, relativeGate, lowPercentile, highPercentile);
        return any (*loudnessRangeCache);
    }

    // Relies on canComputeAuxOutput having confirmed a value: latestLoudness is empty until a full
    // block ends at the newest hop. The same holds for the maximum below.
    if (name == Keys::latestInstantaneousLoudnessInLUFS)
        return any (latestLoudness.value());

    if (name == Keys::maxInstantaneousLoudnessInLUFS)
        return any (maxLoudness.value());

    if (name == Keys::timeIndexRangeOfModifiedInstantaneousLoudness)
        return any (blockLoudness.getModifiedRange());

    if (name == Keys::timeIndexRangeOfContiniousModifiedInstantaneousLoudness)
        return any (blockLoudness.getContinuousModifiedRange());

    if (name == Keys::loudnessHistogram)
        return any (ReferenceWrapper<LoudnessHistogram const> (histogram));

    return Algorithm::computeAuxOutput (key);
}

//==================================================================================================
void TimeAlignedLoudnessMeter::clearCaches() noexcept
{
    // Must run after every change to the histogram. These four values are derived from its counts
    // and the gates, and a leftover one would describe blocks that have since been replaced.
    blocksAboveGateCache.reset();
    integratedLoudnessCache.reset();
    gatingThresholdCache.reset();
    loudnessRangeCache.reset();
}

void TimeAlignedLoudnessMeter::onReset()
{
    hopEnergies.clear();
    blockLoudness.clear();
    // The bins themselves are kept, so measuring can go on without a new preparation. Before the
    // first preparation there are none to clear.
    if (histogram.hasBins())
        histogram.clear();
    clearCaches();
    maxLoudness.reset();
}

void TimeAlignedLoudnessMeter::onUnprepare()
{
    hopBuffer = MultiChannel<Vector<float>>();
    hopEnergies.clear();
    blockLoudness.clear();
    histogram.release();
    clearCaches();
    layout = nullptr;
}

Specification<MultiChannel<Vector<float>>> TimeAlignedLoudnessMeter::getInputSpecification() const
{
    const Specification<Vector<float>> samples ((int) hopSize);
    // Callers may ask before preparation or after onUnprepare, when no layout is known; they then
    // get the default layout.
    if (layout == nullptr)
        return Specification<MultiChannel<Vector<float>>> (samples, MultiChannelLayout::Default);
    return Specification<MultiChannel<Vector<float>>> (samples, *layout);
}

Specification<MultiChannel<Vector<float>>> TimeAlignedLoudnessMeter::getMaxInputSpecification() const
{
    return getInputSpecification();
}

//==================================================================================================
float TimeAlignedLoudnessMeter::blockLoudnessOf (double energySum, float blockSize) noexcept
{
    // The mean energy is converted to decibels and shifted by the offset. A mean of 0.01 gives -20
    // - 0.691 = -20.691, and a sum of 0 gives about -380. That floor is an ordinary finite number,
    // so silent blocks are stored and counted like others and are left to the gates to exclude.
    return 10.0f * std::log10 ((float) energySum / blockSize + smallestNormalFloat) + loudnessOffset;
}

float TimeAlignedLoudnessMeter::loudnessOf (double energySum) const noexcept
{
    return blockLoudnessOf (energySum, (float) blockSizeInSamples);
}

// Keeps one histogram count per stored block. If a block at -23.0 is measured again as -20.0, the
// old count is taken out before the new one goes in, and the total stays the same. The old value
// has to be exactly the one that was added, which is why it comes from blockLoudness.write.
void TimeAlignedLoudnessMeter::replaceInHistogram (const optional<float>& old, float loudness)
{
    if (old.hasValue())
        histogram.removeValue (*old);
    histogram.addValue (loudness);
}

// Returns the input itself when every sample is finite, otherwise hopBuffer holding a copy with
// NaN and infinity set to 0. measureHop tells the two cases apart by address. It also sets
// hopSilent, which measureHop reads, so this must run first for each hop that gets measured.
const MultiChannel<Vector<float>>& TimeAlignedLoudnessMeter::withoutNonFiniteSamples (const MultiChannel<Vector<float>>& input)
{
    const int numChannels = input.getNumChannels();
    bool clean = true;
    // Sound rarely starts a hop with an exact zero: most hops are told from silence at once, and a
    // silent channel is clean.
    hopSilent = numChannels > 0;

    for (int c = 0; c < numChannels && clean; ++c)
    {
        const auto channel = input[c];
        // Once one channel holds sound, hopSilent stays false and later channels skip this scan.
        // Testing the first sample keeps the cost low for hops with sound.
        const bool silent = hopSilent && channel.numElements > 0 && channel[0] == 0.0f
                         && allWithinMagnitude (channel.getData(), channel.numElements, 0.0f);
        hopSilent = silent;
        // A limit at the largest float holds for every finite value and fails for infinity and
        // NaN, so one magnitude scan serves as the finiteness test.
        clean = silent || allWithinMagnitude (channel.getData(), channel.numElements, std::numeric_limits<float>::max());
    }

    if (clean)
        return input;

    hopSilent = false;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto source = input[c];
        auto target = hopBuffer[c];
        for (int i = 0; i < source.numElements; ++i)
            target[i] = isFiniteSample (source[i]) ? source[i] : 0.0f;
    }
    return hopBuffer;
}

// Writes n values per channel in channel order, so channel c starts at c * n, followed on request
// by the channel weights. Two channels give 2n filter values and then 2 weights. The vectors were
// reserved for this full length in onPrepare, so the resize and the pushes stay within their
// capacity.
void TimeAlignedLoudnessMeter::readFilterSettingsAndMemory (std::vector<float>& values, bool withWeights) const
{
    const auto& filters = kFilters.getChannelAlgorithms();
    constexpr int n = KFilter::numSettingsAndMemoryValues;
    values.resize (filters.size() * (std::size_t) n);
    for (std::size_t c = 0; c < filters.size(); ++c)
        static_cast<const KFilter&> (*filters[c]).getSettingsAndMemory (values.data() + c * (std::size_t) n);

    if (withWeights)
        for (const float weight : energyProcessor.getChannelWeights().getValues())
            values.push_back (weight);
}

// Returns the energy of one hop and moves the filter memory on by that hop. Whichever path is
// taken, the filters must end up as if they had run, because the next hop continues from their
// memory.
float TimeAlignedLoudnessMeter::measureHop (const MultiChannel<Vector<float>>& hop)
{
    float energy = 0.0f;

    if (kFilterDisabled)
    {
        energyProcessor.processOrThrow (hop, energy);
        return energy;
    }

    const auto& filters = kFilters.getChannelAlgorithms();
    const int numChannels = hop.getNumChannels();

    // If filters and channels do not pair up, the direct calls further down would index past the
    // filters. The container is called as a whole here, so that it can report the problem itself.
    if ((int) filters.size() != numChannels || ! kFilters.isPrepared())
    {
        kFilters.processOrThrow (hop, hopBuffer);
        energyProcessor.processOrThrow (hopBuffer, energy);
        return energy;
    }

    const auto check = kFilters.process (hop, hopBuffer);
    if (! check.isOk())
        throw AlgorithmExceptions::CannotProcess (&kFilters, check.getMessage());

    // A hop whose non-finite samples were replaced is already in `hopBuffer`: not shared. (The
    // share was asked for this hop before, see takeSharedEnergy.)
    const bool sharing = hopShare != nullptr && &hop != &hopBuffer;
    const int numSamples = numChannels > 0 ? hop[0].numElements : 0;
    const bool silent = hopSilent && &hop != &hopBuffer;

    // Has to be read before any filter runs, since filtering changes the memory. Together with the
    // samples these values determine the result, so they serve as the key for both the share and
    // the silent hops. The weights belong to the key because the energy depends on them.
    if (sharing || silent)
        readFilterSettingsAndMemory (filterValuesBefore, true);

    if (silent && takeSilentHop (numSamples, energy))
    {
        if (sharing)
            leaveToShare (hop, energy);
        return energy;
    }

    // Two channels at a time (the filters are our own KFilter objects, one per channel): the
    // same output and filter states as one channel after the other.
    int c = 0;
    // With 5 channels the pairs are 0 and 1, then 2 and 3; channel 4 is left for the single call
    // after the loop.
    for (; c + 1 < numChannels; c += 2)
    {
        const auto inA = hop[c];
        const auto inB = hop[c + 1];
        auto outA = hopBuffer[c];
        auto outB = hopBuffer[c + 1];
        KFilter::processPairOrThrow (static_cast<KFilter&> (*filters[(std::size_t) c]), inA, outA,
                                     static_cast<KFilter&> (*filters[(std::size_t) c + 1]), inB, outB);
    }
    if (c < numChannels)
    {
        const auto in = hop[c];
        auto out = hopBuffer[c];
        filters[(std::size_t) c]->processOrThrow (in, out);
    }
    // The filters were called directly, past their container, so the container has to be told that
    // it has processed.
    kFilters.setProcessed (true);
    energyProcessor.processOrThrow (hopBuffer, energy);

    // No weights this time: filtering does not change them, and takeMemory needs only the filter
    // part.
    if (sharing || silent)
        readFilterSettingsAndMemory (filterValuesAfter, false);
    if (silent)
        rememberSilentHop (numSamples, energy);
    if (sharing)
        leaveToShare (hop, energy);
    return energy;
}

namespace
{
    // Compares the stored bytes rather than the numbers. With `==`, +0 and -0 would count as equal
    // and a NaN would never match itself.
    bool sameBits (const std::vector<float>& a, const std::vector<float>& b) noexcept
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }
} // namespace

// Replaces filtering with a lookup. For an all-zero hop, the length, filter values and weights fix
// both the energy and the memory left behind, so a hop met earlier in the same state can be
// reused. This pays off in long silences once the filter memory settles into values that repeat.
bool TimeAlignedLoudnessMeter::takeSilentHop (int numSamples, float& energy)
{
    // Bit for bit: the sign of a zero in the memory is part of what the filters compute with.
    for (const auto& silentHop : silentHops)
    {
        if (silentHop.numSamples != numSamples || ! sameBits (silentHop.before, filterValuesBefore))
            continue;

        const auto& filters = kFilters.getChannelAlgorithms();
        for (std::size_t c = 0; c < filters.size(); ++c)
            static_cast<KFilter&> (*filters[c]).takeMemory (silentHop.after.data() + c * (std::size_t) KFilter::numSettingsAndMemoryValues);
        // leaveToShare passes on filterValuesAfter, so it has to hold this hop's result even
        // though no filter ran.
        filterValuesAfter = silentHop.after;
        kFilters.setProcessed (true);
        energyProcessor.setProcessed (true);
        energy = silentHop.energy;
        ++numSilentHopsTaken;
        return true;
    }
    return false;
}

// Fills the slots in turn and overwrites the oldest once all are in use. It expects
// filterValuesBefore and filterValuesAfter to describe the hop just measured, so it must be called
// before either is read again.
void TimeAlignedLoudnessMeter::rememberSilentHop (int numSamples, float energy)
{
    // The vectors were given their sizes on preparation: nothing allocates here.
    auto& silentHop = silentHops[(std::size_t) nextSilentHop];
    nextSilentHop = (nextSilentHop + 1) % numSilentHops;
    silentHop.numSamples = numSamples;
    silentHop.energy = energy;
    silentHop.before = filterValuesBefore;
    silentHop.after = filterValuesAfter;
}

void TimeAlignedLoudnessMeter::leaveToShare (const MultiChannel<Vector<float>>& hop, float energy)
{
    if (hopsStayInPlace)
        hopShare->rememberInPlace (hop, filterValuesBefore, energy, filterValuesAfter, this);
    else
        hopShare->remember (hop, filterValuesBefore, energy, filterValuesAfter);
}

bool TimeAlignedLoudnessMeter::takeSharedEnergy (const MultiChannel<Vector<float>>& hop, float& energy)
{
    // The share holds only hops that were measured as they came (every sample finite), so a hop
    // equal to the one it holds is as clean: it needs no look for non-finite samples either.
    const auto& filters = kFilters.getChannelAlgorithms();
    const int numChannels = hop.getNumChannels();
    // The share's results are filtered ones, so they are of no use with the filter disabled. The
    // remaining tests make sure that each channel has a filter to take the memory over.
    if (hopShare == nullptr || kFilterDisabled || (int) filters.size() != numChannels || ! kFilters.isPrepared())
        return false;

    readFilterSettingsAndMemory (filterValuesBefore, true);
    // The energy may already be overwritten when this returns false. That does no harm, as
    // doProcess then assigns a measured one.
    if (! hopShare->take (hop, filterValuesBefore, energy, filterValuesAfter) || ! kFilters.process (hop, hopBuffer).isOk())
        return false;

    // Each filter gets the memory it would have had after filtering this hop. Without this step
    // the next hop would start from the state before it, and its energy would be wrong.
    for (int c = 0; c < numChannels; ++c)
        static_cast<KFilter&> (*filters[(std::size_t) c])
            .takeMemory (filterValuesAfter.data() + (std::size_t) c * (std::size_t) KFilter::numSettingsAndMemoryValues);
    kFilters.setProcessed (true);
    energyProcessor.setProcessed (true);
    return true;
}

void TimeAlignedLoudnessMeter::doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t&)
{
    float energy = 0.0f;
    if (! takeSharedEnergy (input, energy))
        energy = measureHop (withoutNonFiniteSamples (input));

    if (! std::isfinite (energy))
    {
        // Samples near the float range overflow the squares (or the filters): the hop counts as
        // silence and the filters start again from rest.
        energy = 0.0f;
        kFilters.reset();
    }

    // Stores the energy at the current time index and replaces one that is already there.
    hopEnergies.write (energy);

    const int n = (int) numHopsPerBlock;
    // Looks up to n - 1 hops to each side, as only blocks within that span can contain the new
    // hop. With n = 4 and hops 7 to 13 stored, writing hop 10 again touches the blocks starting at
    // 7, 8, 9 and 10. A run shorter than n holds no complete block. The difference is taken as
    // long long because indices far apart could overflow an int.
    const auto [first, end] = hopEnergies.getRunAround (1 - n, n - 1);
    if (first == end || (long long) std::prev (end)->timeIndex - first->timeIndex + 1 < n)
        return;

    double sum = 0.0;
    auto entering = first;
    for (int i = 0; i < n; ++i, ++entering)
        sum += (double) entering->value;

    float loudness = loudnessOf (sum);
    // A block is filed under the index of its first hop. Later writes in the loop below go to the
    // indices that follow.
    blockLoudness.setNextTimeIndex (first->timeIndex);
    replaceInHistogram (blockLoudness.write (loudness), loudness);

    // True only if the first block ends with the hop just written. When a gap is filled and
    // earlier hops are missing, the first complete block ends later, and there is no loudness up
    // to the current position.
    if (first->timeIndex + (long long) n - 1 == (long long) hopEnergies.getNextTimeIndex() - 1)
        latestLoudness = loudness;
    else
        latestLoudness.reset();

    if (! maxLoudness.hasValue())
        maxLoudness = latestLoudness;
    else if (latestLoudness.hasValue() && loudness > *maxLoudness)
        maxLoudness = loudness;

    clearCaches();

    // Slides the block by one hop at a time, taking off the energy that leaves and adding the one
    // that enters. For n = 2 and energies 4, 1, 9 the sum goes from 5 to 5 - 4 + 9 = 10.
    for (auto leaving = first; entering != end; ++leaving, ++entering)
    {
        // Rounding can leave a tiny negative sum after a loud hop has left. Clamping to 0 keeps
        // the logarithm from returning NaN.
        sum = std::max (0.0, (sum - (double) leaving->value) + (double) entering->value);
        loudness = loudnessOf (sum);
        replaceInHistogram (blockLoudness.write (loudness), loudness);
    }
}

//==================================================================================================
std::uint64_t TimeAlignedLoudnessMeter::getStateSize() const
{
    // Must follow the layout that saveState writes: the hop count, 8 bytes per hop for index and
    // energy, the next index, a flag byte, and the latest loudness only if there is one. Ten hops
    // take 80 bytes besides the other fields.
    return BinaryData::Stream::sizeOfSize() + 8 * (std::uint64_t) hopEnergies.size() + BinaryData::Stream::sizeOfInt32()
         + BinaryData::Stream::sizeOfInt8() + (latestLoudness.hasValue() ? BinaryData::Stream::sizeOfFloat() : 0);
}

bool TimeAlignedLoudnessMeter::saveState (BinaryData::Stream& stream, ProgressChangeCallback* progress) const
{
    const auto start = stream.getPosition();
    bool ok = stream.writeSize ((std::uint64_t) hopEnergies.size());

    for (auto it = hopEnergies.begin(); ok && it != hopEnergies.end(); ++it)
        ok = stream.writeInt32 (it->timeIndex) && stream.writeFloat (it->value);

    ok = ok && stream.writeInt32 (hopEnergies.getNextTimeIndex());

    if (! ok)
    {
        stream.setPosition (start);
        return false;
    }

    const auto beforeLatest = stream.getPosition();
    ok = stream.writeInt8 (latestLoudness.hasValue() ? 1 : 0);
    if (ok && latestLoudness.hasValue())
        ok = stream.writeFloat (*latestLoudness);

    if (! ok)
    {
        stream.setPosition (beforeLatest);
        return false;
    }

    if (progress != nullptr)
        progress->progressChanged (1.0f);
    return true;
}

bool TimeAlignedLoudnessMeter::isValidState (const BinaryData::Stream& stream)
{
    // Reads through a copy, so that restoreState can read the same data again from the start after
    // the check.
    auto reader = stream;
    std::uint64_t numHops = 0;

    // The count comes from the data itself, so it is compared with the bytes that remain before
    // the loop trusts it.
    if (! reader.readSize (numHops) || ! reader.hasBytesFor (numHops, 8))
        return false;

    for (std::uint64_t i = 0; i < numHops; ++i)
    {
        std::int32_t index = 0;
        float energy = 0.0f;
        if (! reader.readInt32 (index) || ! reader.readFloat (energy))
            return false;
        // Energies are sums of squares.
        if (! std::isfinite (energy) || energy < 0.0f)
            return false;
    }

    std::int32_t nextIndex = 0;
    std::int8_t hasLatest = 0;
    if (! reader.readInt32 (nextIndex) || ! reader.readInt8 (hasLatest))
        return false;

    if (hasLatest != 0)
    {
        float latest = 0.0f;
        if (! reader.readFloat (latest) || std::isnan (latest))
            return false;
    }

    return true;
}

bool TimeAlignedLoudnessMeter::restoreState (BinaryData::Stream& stream, ProgressChangeCallback* progress)
{
    // The whole state is checked before anything is changed, so a damaged one leaves the meter as
    // it was. It also allows the reads below to go without tests of their own. Bins are required
    // because the blocks are counted again at the end.
    if (! histogram.hasBins() || ! isValidState (stream))
        return false;

    float progressValue = 0.0f;
    // Reading, rebuilding and counting each account for a third of the progress, and progressValue
    // carries the total from one stepper to the next.
    constexpr float share = 1.0f / 3.0f;

    std::uint64_t numHops = 0;
    stream.readSize (numHops);
    for (std::uint64_t i = 0; i < numHops; ++i)
    {
        std::int32_t index = 0;
        float energy = 0.0f;
        stream.readInt32 (index);
        stream.readFloat (energy);
        hopEnergies.setNextTimeIndex (index);
        hopEnergies.write (energy);
    }
    std::int32_t storedNextIndex = 0;
    stream.readInt32 (storedNextIndex);

    ProgressStepper reading (progress, 1, &progressValue, share);
    reading.advance (1, false);

    if (! hopEnergies.empty())
    {
        // Every stored hop that ends a run of numHopsPerBlock consecutive hops ends a block.
        const long long n = (long long) numHopsPerBlock;
        ProgressStepper rebuilding (progress, (int) hopEnergies.size(), &progressValue, share);
        long long runLength = 0;
        long long previousIndex = 0;

        for (auto hop = hopEnergies.begin(); hop != hopEnergies.end(); ++hop)
        {
            rebuilding.advance (1, false);
            // Counts how many hops in a row end at this one. For indices 5, 6, 7, 8, 12 and n = 3
            // the lengths are 1, 2, 3, 4, 1, which gives blocks starting at 5 and 6. The
            // comparison uses long long so that adding 1 to the largest int does not overflow.
            runLength = hop != hopEnergies.begin() && (long long) hop->timeIndex == previousIndex + 1 ? runLength + 1 : 1;
            previousIndex = hop->timeIndex;
            if (runLength < n)
                continue;

            // Stepping back n - 1 times cannot pass the beginning, because runLength has shown
            // that at least n hops end here.
            auto first = hop;
            for (long long i = 1; i < n; ++i)
                --first;

            double sum = 0.0;
            for (auto it = first;; ++it)
            {
                sum += (double) it->value;
                if (it == hop)
                    break;
            }

            const float loudness = loudnessOf (sum);
            blockLoudness.setNextTimeIndex (first->timeIndex);
            blockLoudness.write (loudness);

            if (! maxLoudness.hasValue() || loudness > *maxLoudness)
                maxLoudness = loudness;
        }

        // One past the last stored hop; the owner moves it to where input resumes.
        const int lastIndex = std::prev (hopEnergies.end())->timeIndex;
        // Stays at the largest int instead of overflowing when the last hop already sits there.
        hopEnergies.setNextTimeIndex (lastIndex == std::numeric_limits<int>::max() ? lastIndex : lastIndex + 1);
    }

    // The loop above wrote every rebuilt block, which would otherwise be reported as a
    // modification.
    blockLoudness.clearModifiedRange();

    // The histogram always counts exactly the stored blocks.
    histogram.clear();
    // Counting waits until all blocks are in place, so that each one is counted once with its
    // final value.
    if (! blockLoudness.empty())
    {
        ProgressStepper counting (progress, (int) blockLoudness.size(), &progressValue, share);
        for (const auto& block : blockLoudness)
        {
            histogram.addValue (block.value);
            counting.advance (1, true);
        }
    }
    clearCaches();

    // The latest loudness is stored rather than derived, because it depends on which hop was
    // written last, and the energies alone do not tell that.
    std::int8_t hasLatest = 0;
    stream.readInt8 (hasLatest);
    if (hasLatest != 0)
    {
        float latest = 0.0f;
        stream.readFloat (latest);
        latestLoudness = latest;
    }
    else
    {
        latestLoudness.reset();
    }

    return true;
}

} // namespace tulmar::Metering
