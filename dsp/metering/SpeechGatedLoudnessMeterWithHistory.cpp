/*
 * Measures loudness and loudness range over blocks in which a classifier hears speech. The speech
 * channels travel two ways: at the input rate into one ring, and resampled to 16 kHz into another.
 * When both hold a whole block, the classifier decides, channels without speech are silenced, and
 * the hop goes to both loudness meters while counters track the speech share. A time grid keeps
 * the two rates aligned, and restart sets up the skipping, prefill and warm-up after a new start
 * time. Children must be prepared in the order added, since later ones use sizes from earlier
 * ones.
 */
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>

#include "dsp/framework/DownmixToMono.h"
#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"

namespace tulmar::Metering
{
namespace
{

// The classifiers and the resampler's output run at this rate whatever the input rate is; loudness
// is measured at the input's own rate.
constexpr float classifierSampleRate = 16000.0f;
constexpr int resamplerInterpolatorLength = 3;
constexpr float loudnessRangeHopInSeconds = 0.1f;
constexpr unsigned int loudnessRangeHopsPerBlock = 30;        // 3 s blocks
constexpr float loudnessRangeAbsoluteGate = -70.0f;
constexpr float loudnessRangeRelativeGate = -20.0f;
// Serves twice: as a gate that no level falls below in the dry run, and as the exclusive lower
// limit of the absolute gate parameter.
constexpr float unboundedGate = -std::numeric_limits<float>::infinity();

using MultiChannelReference = ReferenceWrapper<MultiChannel<Vector<float>> const>;
using PlainLayoutReference = ReferenceWrapper<MultiChannelLayout const>;

/** The speech channels of a layout: the channels whose mask flag is set, in ascending order. */
SurroundChannelLayout remappedLayout (const SurroundChannelLayout& layout, const std::vector<bool>& mask)
{
    std::vector<MultiChannelLayout::ChannelNames> names;
    std::vector<optional<SurroundChannelLayout::SpeakerPosition>> positions;
    for (int i = 0; i < layout.getNumChannels(); ++i)
    {
        // The mask is indexed without a bounds check, so it has to come from speechMaskFor, which
        // rejects a mask shorter than the layout. Surplus flags are ignored.
        if (mask[(size_t) i])
        {
            names.emplace_back (layout.getChannelName (i), layout.getChannelShortName (i));
            positions.push_back (layout.getSpeakerPosition (i));
        }
    }
    return SurroundChannelLayout ("remappedChannelLayout", std::move (names), std::move (positions));
}

// Lists the input index of each speech channel in the same ascending order as remappedLayout, so
// entry k belongs to channel k of the remapped layout. A mask of {true, false, true} gives {0, 2}.
std::vector<int> routingFor (const SurroundChannelLayout& layout, const std::vector<bool>& mask)
{
    std::vector<int> routing;
    for (int i = 0; i < layout.getNumChannels(); ++i)
        if (mask[(size_t) i])
            routing.push_back (i);
    return routing;
}

// Compares the address, not the contents: another layout object with the same two channels counts
// as an ordinary layout and keeps its mask.
bool isStereo (const SurroundChannelLayout& layout)
{
    return &layout == &SurroundChannelLayout::Stereo;
}

/** A section of a block, as an lvalue for the algorithms' output arguments. */
MultiChannel<Vector<float>> section (MultiChannel<Vector<float>>& block, int start, int length)
{
    return block.getSection (start, length);
}

// The const counterpart: the section is stored in the caller's view and returned by reference, so
// the view has to outlive the use of the result.
const MultiChannel<Vector<float>>& section (const MultiChannel<Vector<float>>& block, int start, int length,
                                           MultiChannel<Vector<float>>& view)
{
    view = block.getSection (start, length).getView();
    return view;
}

/** Copies one block into another of the same layout and length. */
void copyBlock (const MultiChannel<Vector<float>>& source, MultiChannel<Vector<float>>& destination)
{
    // All checks come before the first sample is written, so a refused copy leaves the destination
    // as it was. Layouts are compared by address here too.
    if (source.getNumChannels() != destination.getNumChannels())
        throw AlgorithmExceptions::InvalidState (&destination, "cannot copy: different number of channels");
    if (source.getNumSamples() != destination.getNumSamples())
        throw AlgorithmExceptions::InvalidState (&destination, "cannot copy: different number of elements");
    if (&source.getChannelLayout() != &destination.getChannelLayout())
        throw AlgorithmExceptions::InvalidState (&destination, "cannot copy: different channel layouts");
    for (int c = 0; c < source.getNumChannels(); ++c)
    {
        const auto from = source[c];
        auto to = destination[c];
        std::copy (from.data, from.data + from.numElements, to.data);
    }
}

} // namespace

//==================================================================================================
const Parameter<std::vector<bool>>& SpeechGatedLoudnessMeterWithHistory::getSpeechChannelMaskParameter()
{
    static const Parameter<std::vector<bool>> p (Keys::speechChannelMask);
    return p;
}

const Parameter<float>& SpeechGatedLoudnessMeterWithHistory::getAbsoluteGateParameter()
{
    static const Parameter<float> p (Keys::absoluteGatingThresholdInLUFS, IsGreaterThan<float> (unboundedGate));
    return p;
}

const OptionalParameter<bool>& SpeechGatedLoudnessMeterWithHistory::getDisableSpeechClassifierParameter()
{
    static const OptionalParameter<bool> p (Keys::disableSpeechClassifier, false);
    return p;
}

const Parameter<long long>& SpeechGatedLoudnessMeterWithHistory::getStartTimeOfFirstBlockParameter()
{
    static const Parameter<long long> p (Keys::startTimeOfFirstBlockInSamples);
    return p;
}

const Parameter<float>& SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput()
{
    static const Parameter<float> p (Keys::speechContentInPercent);
    return p;
}

//==================================================================================================
SpeechGatedLoudnessMeterWithHistory::SpeechGatedLoudnessMeterWithHistory (std::string instanceName)
    : Algorithm ("SpeechGatedLoudnessMeterWithHistory", std::move (instanceName)),
      remapper (""),
      resampler (""),
      classifiers ("")
{
    cachedLoudnessRange = Range<float> (0.0f, 0.0f);

    // The preparation steps depend on this order: the remapper step stores speechLayout, the
    // classifier step classifierBlockSize, the resampler step the prefill block, and the
    // integrated meter step the hop size that the loudness range meter takes as its largest input.
    addChild (&remapper, ChildOptions::none);
    addChild (&classifiers, ChildOptions::none);
    addChild (&resampler, ChildOptions::none);
    addChild (&integratedMeter, ChildOptions::none);
    addChild (&loudnessRangeMeter, ChildOptions::none);

    // Registering a parameter here does not make it changeable while running:
    // onRuntimeParameterChange accepts the two start times and refuses every other key.
    registerRuntimeParameter (getSampleRateParameter());
    registerRuntimeParameter (getChannelLayoutParameter());
    registerRuntimeParameter (getSpeechChannelMaskParameter());
    registerRuntimeParameter (getClassifierFactoryParameter());
    registerRuntimeParameter (getMaxInputBlockSizeParameter());
    registerRuntimeParameter (getAbsoluteGateParameter());
    registerRuntimeParameter (getResolutionParameter());
    registerRuntimeParameter (getDisableKFilterParameter());
    registerRuntimeParameter (getDisableSpeechClassifierParameter());
    registerRuntimeParameter (getStartTimeOfFirstBlockParameter());
    registerRuntimeParameter (getStartTimeOfNextInputParameter());

    registerAuxOutput (getIntegratedLoudnessOutput());
    registerAuxOutput (getLoudnessRangeOutput());
    registerAuxOutput (getSpeechContentOutput());
}

SpeechGatedLoudnessMeterWithHistory::~SpeechGatedLoudnessMeterWithHistory() = default;

// Answers false until the remapper step of the preparation has stored the input layout.
bool SpeechGatedLoudnessMeterWithHistory::isStereoObject() const
{
    return inputLayout != nullptr && isStereo (*inputLayout);
}

//==================================================================================================
namespace
{

/** The mask the meter uses: all channels for the Stereo layout object, else the parameter, which
    must hold a flag for every channel. */
std::vector<bool> speechMaskFor (const SurroundChannelLayout& layout, const ParameterMap& parameters,
                                 const AlgorithmBase* meter)
{
    auto mask = getParameterValue (parameters, SpeechGatedLoudnessMeterWithHistory::getSpeechChannelMaskParameter(), meter);
    // Both stereo channels share one decision, made on their mono downmix, so the given mask plays
    // no part.
    if (isStereo (layout))
        return std::vector<bool> ((size_t) layout.getNumChannels(), true);
    if (mask.size() < (size_t) layout.getNumChannels())
        throw AlgorithmExceptions::InvalidParameterValue (meter, Keys::speechChannelMask,
                                                          "the mask must hold one flag per channel of channelLayout");
    return mask;
}

// Shared by the dry run, the block length probe and the real preparation, so that all of them
// describe the classifiers in the same way.
ParameterMap classifierParameters (const ParameterMap& parameters, const AlgorithmBase* meter)
{
    ParameterMap map;
    map[Keys::classifierFactory] = any (getParameterValue (parameters, SpeechGatedLoudnessMeterWithHistory::getClassifierFactoryParameter(), meter));
    map[tulmar::Keys::sampleRate] = any (classifierSampleRate);
    return map;
}

/** The classifier block length Lc of the factory's classifiers at 16 kHz. */
int classifierBlockSizeOf (const ParameterMap& parameters, const AlgorithmBase* meter)
{
    // The block length is known only to a prepared classifier, so each call makes a temporary one
    // through the factory; it is deleted together with the probe.
    SpeechClassifier probe ("");
    probe.prepare (classifierParameters (parameters, meter), true);
    return probe.getInputSpecification().getFixedValue();
}

} // namespace

Result SpeechGatedLoudnessMeterWithHistory::canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    // A dry run: the children are tried with substitute values (16 kHz, unbounded gates) through
    // temporary objects, the remapper itself; no member changes.
    auto speechLayoutOf = [&] {
        const auto& layout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();
        return remappedLayout (layout, speechMaskFor (layout, parameters, this));
    };

    if (&child == &remapper)
    {
        const auto& layout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();
        const auto mask = speechMaskFor (layout, parameters, this);
        // The map below holds references to both layouts, so this local one has to live until
        // canPrepare returns.
        const auto remapped = remappedLayout (layout, mask);
        ParameterMap map;
        map[Keys::inputChannelLayout] = any (PlainLayoutReference (layout));
        map[Keys::outputChannelLayout] = any (PlainLayoutReference (remapped));
        map[Keys::channelRouting] = any (routingFor (layout, mask));
        return remapper.canPrepare (map);
    }

    if (&child == &classifiers)
    {
        SpeechClassifier probe ("");
        return probe.canPrepare (classifierParameters (parameters, this));
    }

    if (&child == &resampler)
    {
        if (! canPrepareChild (parameters, classifiers).isOk())
            return Result (false, "Resampler cannot be prepared when SpeechClassifier cannot be prepared.");
        ParameterMap map;
        map[tulmar::Keys::inputSampleRate] = any (getParameterValue (parameters, getSampleRateParameter(), this));
        map[tulmar::Keys::outputSampleRate] = any (classifierSampleRate);
        map[tulmar::Keys::useFixedInputBlockSize] = any (true);
        map[tulmar::Keys::maxFixedBlockSize] = any ((int) getParameterValue (parameters, getMaxInputBlockSizeParameter(), this));
        map[tulmar::Keys::numChannels] = any (speechLayoutOf().getNumChannels());
        Resample::MultiChannelResampler probe ("");
        return probe.canPrepare (map);
    }

    if (&child == &integratedMeter || &child == &loudnessRangeMeter)
    {
        // The block length below comes from a classifier that is really prepared, so the
        // classifiers' own dry run is asked first and its refusal ends this one.
        if (! canPrepareChild (parameters, classifiers).isOk())
            return Result (false, "TimeAlignedLoudnessMeter cannot be prepared when SpeechClassifier cannot be prepared.");
        const float sampleRate = getParameterValue (parameters, getSampleRateParameter(), this);
        const int blockSize = classifierBlockSizeOf (parameters, this);
        const auto remapped = speechLayoutOf();

        ParameterMap map;
        map[tulmar::Keys::channelLayout] = any (LayoutReference (remapped));
        if (&child == &integratedMeter)
        {
            map[tulmar::Keys::sampleRate] = any (sampleRate);
            // The classifier's block length stands in for the hop here; the real preparation first
            // scales it to the input rate.
            map[Keys::hopSize] = any ((unsigned int) blockSize);
            map[Keys::numHopsPerBlock] = any (1u);
            map[Keys::absoluteGatingThresholdInLUFS] = any (unboundedGate);
            map[Keys::relativeGatingThresholdInLU] = any (unboundedGate);
            TimeAlignedLoudnessMeter probe ("");
            return probe.canPrepare (map);
        }
        map[tulmar::Keys::sampleRate] = any (classifierSampleRate);
        // The 0.1 s hop at the 16000 Hz used for this trial: 16000 x 0.1 = 1600.
        map[Keys::hopSize] = any (1600u);
        map[Keys::numHopsPerBlock] = any (loudnessRangeHopsPerBlock);
        map[Keys::maxInputBlockSize] = any ((unsigned int) blockSize);
        map[Keys::absoluteGatingThresholdInLUFS] = any (loudnessRangeAbsoluteGate);
        map[Keys::relativeGatingThresholdInLU] = any (loudnessRangeRelativeGate);
        LoudnessMeterWithHistory probe ("");
        return probe.canPrepare (map);
    }

    return Algorithm::canPrepareChild (parameters, child);
}

// Releases the children alone; the meter's own buffers and layouts are cleared by onUnprepare.
void SpeechGatedLoudnessMeterWithHistory::unprepareChildren()
{
    remapper.unprepare();
    classifiers.unprepare();
    resampler.unprepare();
    integratedMeter.unprepare();
    loudnessRangeMeter.unprepare();
}

void SpeechGatedLoudnessMeterWithHistory::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    try
    {
        prepareChildOrThrow (parameters, child);
    }
    catch (...)
    {
        // A refusal after the dry run (a gate the loudness meter does not take, say) must not
        // leave the children prepared: the meter could never be prepared again.
        unprepareChildren();
        onUnprepare();
        throw;
    }
}

void SpeechGatedLoudnessMeterWithHistory::prepareChildOrThrow (const ParameterMap& parameters, AlgorithmBase& child)
{
    const float sampleRate = getParameterValue (parameters, getSampleRateParameter(), this);

    if (&child == &remapper)
    {
        const auto& layout = getParameterValue (parameters, getChannelLayoutParameter(), this).get();
        const auto mask = speechMaskFor (layout, parameters, this);
        // Keeps the address of the caller's layout object, which therefore has to outlive the
        // prepared state. The same address later decides whether the stereo path is taken.
        inputLayout = &layout;
        // A size beyond the signed 32-bit range counts as 0 (the resampler then refuses it).
        const unsigned int maxBlock = getParameterValue (parameters, getMaxInputBlockSizeParameter(), this);
        maxInputBlockSize = maxBlock > (unsigned int) INT_MAX ? 0 : (int) maxBlock;
        // Set before any block is built on it. The work blocks all share this one object, which
        // copyBlock needs because it refuses blocks whose layouts have different addresses.
        speechLayout = remappedLayout (layout, mask);

        ParameterMap map;
        map[Keys::inputChannelLayout] = any (PlainLayoutReference (layout));
        map[Keys::outputChannelLayout] = any (PlainLayoutReference (speechLayout));
        map[Keys::channelRouting] = any (routingFor (layout, mask));
        remapper.prepare (map, true);
        speechBlock = MultiChannel<Vector<float>> (speechLayout, Specification<Vector<float>> (maxInputBlockSize));
        return;
    }

    if (&child == &classifiers)
    {
        speechClassifierDisabled = getParameterValue (parameters, getDisableSpeechClassifierParameter(), this);
        // Stereo needs a single classifier for the downmix; otherwise each speech channel gets its
        // own, so five speech channels mean five classifiers and five decisions per block.
        const SurroundChannelLayout& classifierLayout = isStereoObject() ? SurroundChannelLayout::Mono : speechLayout;

        std::vector<ClassifierWrapper::MonoAlgorithm*> channelClassifiers;
        for (int c = 0; c < classifierLayout.getNumChannels(); ++c)
            channelClassifiers.push_back (new SpeechClassifier (""));
        classifiers.setAlgorithms (channelClassifiers, true);

        auto map = classifierParameters (parameters, this);
        map[tulmar::Keys::channelLayout] = any (PlainLayoutReference (classifierLayout));
        classifiers.prepare (map, true);

        const auto inputSpecification = classifiers.getInputSpecification();
        classifierBlockSize = inputSpecification.elementSpecification.getFixedValue();
        classifierInput = MultiChannel<Vector<float>> (classifierLayout, inputSpecification.elementSpecification);
        decisions = MultiChannel<SpeechClassifierBase::Class>();
        decisions.setChannelLayout (classifierLayout, SpeechClassifierBase::speech);
        // Rounded up to whole blocks, because decisions can only be dropped whole. A latency of
        // 700 samples with blocks of 512 is about 1.37 blocks and counts as 2. The division is
        // done in floating point, as an integer one would already have cut it to 1.
        classifierLatencyInBlocks = (int) std::ceil ((float) classifiers.getLatency() / (float) classifierBlockSize);
        return;
    }

    if (&child == &resampler)
    {
        ParameterMap map;
        map[tulmar::Keys::inputSampleRate] = any (sampleRate);
        map[tulmar::Keys::outputSampleRate] = any (classifierSampleRate);
        map[tulmar::Keys::useFixedInputBlockSize] = any (true);
        map[tulmar::Keys::maxFixedBlockSize] = any (maxInputBlockSize);
        map[tulmar::Keys::numChannels] = any (speechLayout.getNumChannels());
        map[tulmar::Keys::interpolatorLength] = any (resamplerInterpolatorLength);
        resampler.prepare (map, true);

        // The most that one input block can yield. The ring is asked to take that much on top of a
        // block that lacks one sample: with blocks of 512 and 400 new samples, 512 + 400 - 1 =
        // 911.
        const int maxOutput = resampler.getMaxOutputSpecification().elementSpecification.getFixedValue();
        // Classifier blocks are read in place where they lie in the ring, which holds whole ones.
        classifierRingBuffer.init (MultiChannelRingBuffer::bufferLengthForWholeReads (classifierBlockSize, classifierBlockSize + maxOutput - 1),
                                   speechLayout.getNumChannels(), 0);
        // Needs the prepared resampler, which supplies the length. The block's size then also
        // serves the const time queries, which read the prefill length from it.
        prefillBlock = MultiChannel<Vector<float>> (speechLayout, Specification<Vector<float>> (getPrefillLength()));
        resampledBlock = MultiChannel<Vector<float>> (speechLayout, Specification<Vector<float>> (maxOutput));
        // Takes a two-channel copy when the ring cannot give the block in one piece;
        // classifierInput cannot do so for stereo, being mono there.
        stereoClassifierBlock = MultiChannel<Vector<float>> (speechLayout, Specification<Vector<float>> (classifierBlockSize));
        return;
    }

    if (&child == &integratedMeter)
    {
        // The classifier block's duration counted in input samples, often not a whole number. 512
        // samples at 16 kHz last 32 ms, which is 1411.2 samples at 44100 Hz and gives a hop of
        // 1411. The grid keeps the unrounded length, so the dropped fraction does not add up to a
        // drift over many blocks.
        const double blockLength = (double) classifierBlockSize / (double) classifierSampleRate * (double) sampleRate;
        hopSize = (int) std::floor (blockLength);
        // Kept as a member because computeAuxOutput passes it to the histogram whenever the
        // integrated loudness is recomputed.
        absoluteGate = getParameterValue (parameters, getAbsoluteGateParameter(), this);

        ParameterMap map;
        map[tulmar::Keys::sampleRate] = any (sampleRate);
        map[tulmar::Keys::channelLayout] = any (LayoutReference (speechLayout));
        map[Keys::hopSize] = any ((unsigned int) hopSize);
        map[Keys::numHopsPerBlock] = any (1u);
        map[Keys::absoluteGatingThresholdInLUFS] = any (absoluteGate);
        map[Keys::relativeGatingThresholdInLU] = any (0.0f);
        map[Keys::resultResolutionInDecimalPlaces] = any (getParameterValue (parameters, getResolutionParameter(), this));
        map[Keys::disableKFilter] = any (getParameterValue (parameters, getDisableKFilterParameter(), this));
        integratedMeter.prepare (map, true);

        // Room for one input block, one hop, the resampler's history and one more sample. The
        // history's length is taken from prefillBlock, which the resampler step has to have sized
        // by now.
        loudnessRingBuffer.init (MultiChannelRingBuffer::bufferLengthForWholeReads (
                                     hopSize, maxInputBlockSize + hopSize + prefillBlock.getNumSamples() + 1),
                                 speechLayout.getNumChannels(), 0);
        // A grid block holds at most one sample more than the hop, and copies out of the ring take
        // the whole grid block.
        loudnessBlock = MultiChannel<Vector<float>> (speechLayout, Specification<Vector<float>> (hopSize + 1));
        // One channel of zeros is enough, since every silenced channel points at it. It has to
        // stay zero, so nothing may write through gatedHop.
        silentHop.assign ((std::size_t) hopSize, 0.0f);
        hopChannels.assign ((std::size_t) speechLayout.getNumChannels(), nullptr);
        grid = BlockTimeGrid (sampleRate, blockLength, 0.0);
        return;
    }

    if (&child == &loudnessRangeMeter)
    {
        ParameterMap map;
        map[tulmar::Keys::sampleRate] = any (sampleRate);
        map[tulmar::Keys::channelLayout] = any (LayoutReference (speechLayout));
        // This meter forms its own 0.1 s hops, cut to whole samples (11025 Hz gives 1102), but is
        // fed hops of the classifier block's duration. Its largest input is therefore given
        // separately as hopSize.
        map[Keys::hopSize] = any ((unsigned int) (sampleRate * loudnessRangeHopInSeconds));
        map[Keys::numHopsPerBlock] = any (loudnessRangeHopsPerBlock);
        map[Keys::maxInputBlockSize] = any ((unsigned int) hopSize);
        map[Keys::absoluteGatingThresholdInLUFS] = any (loudnessRangeAbsoluteGate);
        map[Keys::relativeGatingThresholdInLU] = any (loudnessRangeRelativeGate);
        map[Keys::resultResolutionInDecimalPlaces] = any (getParameterValue (parameters, getResolutionParameter(), this));
        map[Keys::disableKFilter] = any (getParameterValue (parameters, getDisableKFilterParameter(), this));
        loudnessRangeMeter.prepare (map, true);
        return;
    }

    Algorithm::prepareChild (parameters, child);
}

void SpeechGatedLoudnessMeterWithHistory::onUnprepare()
{
    speechLayout = SurroundChannelLayout::Empty;
    const Specification<Vector<float>> none (0);
    for (auto* block : { &speechBlock, &prefillBlock, &resampledBlock, &stereoClassifierBlock, &loudnessBlock })
        *block = MultiChannel<Vector<float>> (SurroundChannelLayout::Empty, none);
    classifierRingBuffer.clear();
    loudnessRingBuffer.clear();
    silentHop.clear();
    hopChannels.clear();
    // Drops the channel pointers, which may still refer to the silent hop and the ring that were
    // just cleared.
    gatedHop = MultiChannel<Vector<float>>();
    decisions = MultiChannel<SpeechClassifierBase::Class>();
    decisions.setChannelLayout (SurroundChannelLayout::Empty, SpeechClassifierBase::speech);
    // A null layout is what the specification getters, isStereoObject and processZeros take as the
    // sign of an unprepared meter.
    inputLayout = nullptr;
    maxInputBlockSize = 0;
}

// Asks the prepared resampler how many samples it wants as history. The answer sizes prefillBlock
// and, at each restart, sets how many samples have to be gathered before resampling begins.
int SpeechGatedLoudnessMeterWithHistory::getPrefillLength()
{
    return resampler.getAuxOutputValue (Resample::Resampler::AuxOutputs::numberOfPrefillSamples);
}

//==================================================================================================
Specification<MultiChannel<Vector<float>>> SpeechGatedLoudnessMeterWithHistory::getMaxInputSpecification() const
{
    if (inputLayout == nullptr)
        return {};
    return Specification<MultiChannel<Vector<float>>> (Specification<Vector<float>> (maxInputBlockSize), *inputLayout);
}

Specification<MultiChannel<Vector<float>>> SpeechGatedLoudnessMeterWithHistory::getInputSpecification() const
{
    if (inputLayout == nullptr)
        return {};
    // Zero samples are allowed: doProcess then advances no position, but still clears
    // firstBlockPending.
    return Specification<MultiChannel<Vector<float>>> (
        Specification<Vector<float>> (NumElementsSpecification (0, maxInputBlockSize)), *inputLayout);
}

Result SpeechGatedLoudnessMeterWithHistory::process (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t& output)
{
    // The block is processed before the error is added, so input given after a flush still moves
    // the state. The error comes back with each call until a new start time or a reset clears the
    // flag.
    Result result = Algorithm::process (input, output);
    if (flushed)
        result.addError ("Instance was just flushed. New start time needs to be provided.");
    return result;
}

//==================================================================================================
void SpeechGatedLoudnessMeterWithHistory::restart (long long startTime)
{
    // Audio waiting in either ring is dropped, so both start empty and in step. Block counts and
    // the speech history survive a restart; onReset is what clears them.
    loudnessRingBuffer.reset (0);
    classifierRingBuffer.reset (0);
    resampler.reset();
    classifiers.reset();

    startTimeOfNextInput = startTime;
    const int prefillLength = getPrefillLength();
    prefillSamplesMissing = prefillLength;
    decisionsToDiscard = classifierLatencyInBlocks;

    // The first measured block starts at the first grid boundary at or after the warm-up and the
    // resampler's history have passed.
    const double blockLength = grid.getBlockLength();
    // With start time 0, a block length of 1411.2, one block of latency and a prefill of 10, the
    // warm-up ends at 1421.2. That is 10 samples into block 1, so 1401.2 more lead to the boundary
    // at 2822.4, and the first remembered block is block 2. An end that falls exactly on a
    // boundary adds nothing.
    const double warmUpEnd = blockLength * classifierLatencyInBlocks + prefillLength + (double) startTime;
    double remainder = 0.0;
    grid.getBlockIndexAndRemainder (warmUpEnd, remainder);
    const double toBoundary = remainder > 0.0 ? blockLength - remainder : 0.0;
    const double firstBlockTime = warmUpEnd + toBoundary;
    const int firstBlock = grid.getBlockIndex (firstBlockTime);

    // Only whole samples can be skipped. How far the block boundary lies past a sample time, 0.4
    // in the example, goes to the resampler as a fractional offset instead.
    samplesToSkip = (int) toBoundary;
    resampler.setRuntimeParameter (tulmar::Keys::fractionalInputBlockOffset,
                                   any ((float) (firstBlockTime - std::trunc (firstBlockTime))));
    // The history and the integrated meter get the same index, so the speech flag and the loudness
    // of a block are filed under the same time.
    speechHistory.setNextTimeIndex (firstBlock);
    integratedMeter.setRuntimeParameter (Keys::timeIndexOfNextInput, any (firstBlock));
}

void SpeechGatedLoudnessMeterWithHistory::onReset()
{
    // Goes back to position 0 first and then clears what a mere restart keeps: counts, cached
    // results and the speech history.
    restart (0);
    measuredBlocks = speechBlocks = 0;
    integratedLoudnessCacheValid = false;
    loudnessRangeCacheValid = false;
    cachedLoudnessRange = Range<float> (0.0f, 0.0f);
    speechHistory.clear();
    // Lets the start time of the first block be set again, which is refused once a block has been
    // processed.
    firstBlockPending = true;
    flushed = false;
}

FlaggedResult SpeechGatedLoudnessMeterWithHistory::onRuntimeParameterChange (const std::string& key, const any& value)
{
    if (key == Keys::startTimeOfFirstBlockInSamples)
    {
        const long long time = any_cast<long long> (value);
        // Blocks already processed carry indices of the present grid, so the grid may not move
        // after the first one.
        if (! firstBlockPending)
            return FlaggedResult (Result (false), true);
        // Moves the grid alone. The skip and prefill counts are not worked out again here; a start
        // time for the next input does that through restart.
        grid.setOffset ((double) time);
        return FlaggedResult (Result (true), true);
    }

    if (key == tulmar::Keys::startTimeOfNextInputInSamples)
    {
        // Contiguous input needs no restart: after 1024 samples from time 0 the expected time is
        // 1024, and giving just that keeps the buffered audio. A different time, or one given
        // before anything was processed, starts over.
        const long long time = any_cast<long long> (value);
        // After a flush any start time restarts: the caller cannot know where the flush left
        // the meter's position.
        if (wasProcessed() && time == startTimeOfNextInput && ! flushed)
            return FlaggedResult (Result (true), true);
        restart (time);
        flushed = false;
        return FlaggedResult (Result (true), true);
    }

    return FlaggedResult (Result (false), true);
}

//==================================================================================================
int SpeechGatedLoudnessMeterWithHistory::samplesInBlock (int blockIndex) const
{
    // The integer sample times t0 <= k < t1 of the block.
    const double t0 = grid.getTimeInSamples (blockIndex);
    const double t1 = grid.getTimeInSamples (blockIndex + 1);
    // The last term leaves out t1 when it is a whole number, as that sample opens the next block.
    // From 0 to 1411.2 this gives 1411 - 0 + 1 = 1412, from 1411.2 to 2822.4 it gives 2822 - 1412
    // + 1 = 1411, and from 0 to 512 it gives 512 - 0 + 1 - 1 = 512.
    const double count = std::floor (t1) - std::ceil (t0) + 1.0 - (std::floor (t1) == t1 ? 1.0 : 0.0);
    return (int) count;
}

// Splits the input into up to three runs: samples skipped to reach the grid, samples that complete
// the resampler's history, and the rest, which feeds both rings. With 1000 samples, 300 to skip
// and 100 missing from the history, skip is 300, pre is 100 and q is 600. Each count may use up a
// whole block and carry on in the next call.
void SpeechGatedLoudnessMeterWithHistory::doProcess (const MultiChannel<Vector<float>>& input, NoInputOrOutput_t&)
{
    firstBlockPending = false;
    const int total = input.getNumSamples();
    const int skip = std::min (total, samplesToSkip);
    const int n = total - skip;
    const int pre = std::min (n, prefillSamplesMissing);
    samplesToSkip -= skip;

    // The speech channels: the input itself when every channel is one, else their copy.
    MultiChannel<Vector<float>> kept;
    section (input, skip, n, kept);
    MultiChannel<Vector<float>> speech;
    if (remapper.passesInputThrough() && kept.getNumChannels() == speechLayout.getNumChannels())
    {
        // The view points at the caller's samples under the speech layout, so it must not be
        // written through and holds for this call only.
        speechChannels.resize ((size_t) kept.getNumChannels());
        for (int c = 0; c < kept.getNumChannels(); ++c)
            speechChannels[(size_t) c] = kept[c].data;
        speech.referTo (speechLayout, n, speechChannels.data(), false);
    }
    else
    {
        speech = section (speechBlock, 0, n);
        remapper.processOrThrow (kept, speech);
    }

    const int q = n - pre;
    // The history samples stay out of this ring. The classifier ring is likewise filled from the q
    // samples after them, so both begin at the same moment.
    loudnessRingBuffer.write (speech.getSection (pre, q));

    if (pre > 0)
    {
        const int prefillLength = prefillBlock.getNumSamples();
        MultiChannel<Vector<float>> head;
        // Continues where the last call stopped: with a length of 10 and 4 samples missing,
        // writing starts at position 6.
        auto destination = section (prefillBlock, prefillLength - prefillSamplesMissing, pre);
        copyBlock (section (speech, 0, pre, head), destination);
        prefillSamplesMissing -= pre;
        // Handed over as soon as it is complete, which has to be before the first resampling; that
        // may follow further down in this same call.
        if (prefillSamplesMissing == 0)
            resampler.setRuntimeParameter (tulmar::Keys::prefillSamples, any (MultiChannelReference (prefillBlock)));
    }

    if (q > 0)
    {
        // Set before the output specification is read, because m has to be the output length for
        // exactly this many input samples.
        resampler.setRuntimeParameter (tulmar::Keys::fixedBlockSize, any (q));
        const int m = resampler.getOutputSpecification().elementSpecification.getFixedValue();
        MultiChannel<Vector<float>> resamplerInput;
        auto resampled = section (resampledBlock, 0, m);
        resampler.processOrThrow (section (speech, pre, q, resamplerInput), resampled);
        classifierRingBuffer.write (resampled);
        // A running total that flush compares before and after a piece to see how much was
        // produced.
        resampledSamplesWritten += m;
        processBlocks();
    }

    // Advances by the whole input, skipped samples included, so that contiguous start times match.
    startTimeOfNextInput += total;
}

void SpeechGatedLoudnessMeterWithHistory::processBlocks()
{
    NoInputOrOutput_t none;
    // During warm-up the block in hand lies before the first remembered one: with next index 2 and
    // one decision to discard it is block 1. Its length still matters, since the right number of
    // samples has to leave the loudness ring.
    int index = speechHistory.getNextTimeIndex() - decisionsToDiscard;
    int count = samplesInBlock (index);

    // A classifier block and a loudness block are taken out as a pair, which keeps the rings in
    // step. If either is short, both wait for more input.
    while (classifierRingBuffer.hasAtLeast (classifierBlockSize) && loudnessRingBuffer.hasAtLeast (count))
    {
        // Both blocks where they lie in their rings when they lie in one piece (they may be changed
        // there: they are taken out), else copies.
        MultiChannel<Vector<float>> measured;
        if (! loudnessRingBuffer.readInPlace (count, speechLayout, measured))
        {
            measured = section (loudnessBlock, 0, count);
            loudnessRingBuffer.read (measured);
        }

        if (isStereoObject())
        {
            if (! classifierRingBuffer.readInPlace (classifierBlockSize, speechLayout, classifierBlockInPlace))
            {
                classifierRingBuffer.read (stereoClassifierBlock);
                classifierBlockInPlace = stereoClassifierBlock;
            }
            // A view of the one channel of classifierInput, so the downmix lands in the block that
            // is classified next.
            auto mono = classifierInput[0];
            downmixToMono (classifierBlockInPlace, mono);
            classifiers.processOrThrow (classifierInput, decisions);
        }
        else if (classifierRingBuffer.readInPlace (classifierBlockSize, speechLayout, classifierBlockInPlace))
        {
            classifiers.processOrThrow (classifierBlockInPlace, decisions);
        }
        else
        {
            // Outside stereo classifierInput has one channel per speech channel, so it can take
            // the copy from the ring directly.
            classifierRingBuffer.read (classifierInput);
            classifiers.processOrThrow (classifierInput, decisions);
        }

        // By now the classifier has seen the block and both rings have moved on, so discarding
        // affects nothing but the result.
        if (decisionsToDiscard > 0)
        {
            --decisionsToDiscard;    // warm-up: neither measured nor remembered
        }
        else
        {
            const int numDecisions = decisions.getNumChannels();
            // The override comes after classification, so block timing and warm-up are the same
            // whether the classifier is disabled or not.
            if (speechClassifierDisabled)
                for (int c = 0; c < numDecisions; ++c)
                    decisions[c] = SpeechClassifierBase::speech;

            // Decisions 1 (no speech) and 2 (no decision yet) both silence: such a channel of the
            // hop refers to zeros instead.
            MultiChannel<Vector<float>> hop;
            // The meters take hops of fixed length. When the grid block is one sample longer, that
            // last sample has left the ring but is not measured.
            section (measured, 0, hopSize, hop);
            bool anySilenced = false;
            for (int c = 0; c < hop.getNumChannels(); ++c)
            {
                // The single stereo decision covers both channels; otherwise each channel has its
                // own. For decisions {speech, noSpeech, speech}, channel 1 points at the zeros and
                // channels 0 and 2 at their own samples.
                const int decider = isStereoObject() ? 0 : c;
                const bool silenced = decisions[decider] != SpeechClassifierBase::speech;
                hopChannels[(std::size_t) c] = silenced ? silentHop.data() : hop[c].data;
                anySilenced = anySilenced || silenced;
            }
            // The redirected view is needed only when a channel is silenced; otherwise the hop
            // goes to the meters as it is.
            if (anySilenced)
                gatedHop.referTo (speechLayout, hopSize, hopChannels.data(), false);
            const auto& measuredHop = anySilenced ? gatedHop : hop;

            // The speech share counts blocks, not channels, so one channel with speech is enough.
            bool anySpeech = false;
            for (int c = 0; c < numDecisions; ++c)
                anySpeech = anySpeech || decisions[c] == SpeechClassifierBase::speech;

            // Returns the flag this one overwrites, if the index was already filled, as after
            // going back to an earlier start time. The old entry's share is taken back so that a
            // block measured twice counts once. Replacing speech by no speech leaves
            // measuredBlocks as it was (+1 - 1) and lowers speechBlocks by one.
            const auto replaced = speechHistory.write (anySpeech);
            measuredBlocks += 1;
            speechBlocks += anySpeech ? 1 : 0;
            if (replaced.hasValue())
            {
                measuredBlocks -= 1;
                speechBlocks -= *replaced ? 1 : 0;
            }

            // One after the other on this thread: a hop of each meter is far less work than
            // waking a helper for it.
            integratedMeter.processOrThrow (measuredHop, none);
            loudnessRangeMeter.processOrThrow (measuredHop, none);
            // A new hop makes both cached results stale; they are worked out again when next asked
            // for.
            integratedLoudnessCacheValid = false;
            loudnessRangeCacheValid = false;
        }

        // In warm-up decisionsToDiscard has dropped by one, later the history has moved on by one,
        // so the index rises by one either way. The new block can differ in length by a sample.
        index = speechHistory.getNextTimeIndex() - decisionsToDiscard;
        count = samplesInBlock (index);
    }
}

//==================================================================================================
FlaggedResult SpeechGatedLoudnessMeterWithHistory::canComputeAuxOutput (const std::string& key, const std::type_info& type)
{
    const std::string_view name (key); // compared by length first
    // Key and type have to match together; a known key asked for with another type ends as not
    // supported.
    if (name == Keys::integratedLoudnessInLUFS && type == typeid (float))
        return FlaggedResult (integratedMeter.checkAuxOutput (key, type).result, true);
    if (name == Keys::loudnessRangeInLUFS && type == typeid (Range<float>))
        return FlaggedResult (loudnessRangeMeter.checkAuxOutput (key, type).result, true);
    // With the classifier disabled every decision is overridden to speech, so the share would
    // carry no information and is refused.
    if (name == Keys::speechContentInPercent && type == typeid (float))
        return FlaggedResult (speechClassifierDisabled ? Result (false, "Speech classifier is disabled") : Result (true), true);
    return FlaggedResult::notSupported();
}

any SpeechGatedLoudnessMeterWithHistory::computeAuxOutput (const std::string& key)
{
    const std::string_view name (key); // compared by length first
    if (name == Keys::integratedLoudnessInLUFS)
    {
        // Energy mean of every classifier block at or above the absolute gate, no relative gate.
        if (! integratedLoudnessCacheValid)
        {
            cachedIntegratedLoudness = integratedMeter.getHistogram().getGatedLoudness (absoluteGate);
            integratedLoudnessCacheValid = true;
        }
        return any (cachedIntegratedLoudness);
    }
    if (name == Keys::loudnessRangeInLUFS)
    {
        // Computed once after a new hop and then reused until processBlocks or onReset marks it
        // stale.
        if (! loudnessRangeCacheValid)
        {
            cachedLoudnessRange = loudnessRangeMeter.getAuxOutputValue (LoudnessMeterWithHistory::getLoudnessRangeOutput());
            loudnessRangeCacheValid = true;
        }
        return any (cachedLoudnessRange);
    }
    // Warm-up blocks are in neither count. 30 speech blocks out of 40 measured give 75, and the
    // test avoids dividing zero by zero before the first measured block.
    if (name == Keys::speechContentInPercent)
        return any (measuredBlocks > 0 ? (float) speechBlocks * 100.0f / (float) measuredBlocks : 0.0f);
    return any();
}

//==================================================================================================
long long SpeechGatedLoudnessMeterWithHistory::getResultDelayInSamples (long long timeInSamples) const
{
    // Returns a time, not a length: the given time less the delay. The delay is the classifier's
    // latency in blocks, the prefill and the distance into the current block, rounded up. With
    // blocks of 1411.2, one block of latency, a prefill of 10 and time 3000, the distance is
    // 177.6, the delay 1599 and the result 1401.
    double remainder = 0.0;
    grid.getBlockIndexAndRemainder ((double) timeInSamples, remainder);
    const double delay = std::ceil (grid.getBlockLength() * classifierLatencyInBlocks + prefillBlock.getNumSamples() + remainder);
    return timeInSamples - (std::int32_t) delay;
}

long long SpeechGatedLoudnessMeterWithHistory::getFirstResultTimeInSamples (long long startTimeInSamples) const
{
    // The same warm-up sum as in restart, moved up to the next boundary, plus one block because a
    // result needs the block complete. With blocks of 1411.2, one block of latency, a prefill of
    // 10 and start 0, the warm-up ends at 1421.2, block 2 starts at 2822.4 and the result is due
    // at 4233.6, rounded up to 4234.
    const double warmUpEnd = grid.getBlockLength() * classifierLatencyInBlocks + prefillBlock.getNumSamples()
                             + (double) startTimeInSamples;
    double remainder = 0.0;
    int index = grid.getBlockIndexAndRemainder (warmUpEnd, remainder);
    if (remainder > 0.0)
        ++index;
    return (long long) std::ceil (grid.getTimeInSamples (index) + grid.getBlockLength());
}

double SpeechGatedLoudnessMeterWithHistory::getClassifierBlockDurationInS() const
{
    // Independent of the input rate: 512 samples at 16000 Hz last 0.032 s.
    return (double) classifierBlockSize / (double) classifierSampleRate;
}

//==================================================================================================
void SpeechGatedLoudnessMeterWithHistory::processZeros (long long count)
{
    // The size test also protects the loop below, where pieces of zero samples would leave count
    // unchanged for ever.
    if (count <= 0 || maxInputBlockSize <= 0 || inputLayout == nullptr)
        return;
    MultiChannel<Vector<float>> zeros (*inputLayout, Specification<Vector<float>> (maxInputBlockSize));
    NoInputOrOutput_t none;
    while (count > 0)
    {
        const int n = (int) std::min<long long> (count, maxInputBlockSize);
        MultiChannel<Vector<float>> piece;
        // Feeds pieces no longer than the prepared maximum: 2500 zeros with a maximum of 1024 go
        // in as 1024, 1024 and 452. They advance the expected start time like real input.
        doProcess (section (zeros, 0, n, piece), none);
        count -= n;
    }
}

void SpeechGatedLoudnessMeterWithHistory::flush()
{
    // Silence until the classifier block being filled is complete. The shortfall is counted in
    // classifier-rate samples actually produced, so the block is completed exactly.
    const auto maxIn = resampler.getMaxInputSpecification().elementSpecification.getNumElementsSpecification();
    const long long pieceSize = maxIn.maximum.hasValue() ? (long long) maxIn.maximum.value() : INT_MAX;
    // With 200 of 512 samples waiting, 312 are needed. An empty ring asks for a whole block, so
    // silence is then pushed through for one.
    long long need = classifierBlockSize - classifierRingBuffer.getNumAvailable();

    while (need > 0)
    {
        // First exactly the samples that are skipped or go into the resampler's history, then
        // what the resampler says yields the rest (whole pieces when it cannot say).
        long long piece = pieceSize;
        if (samplesToSkip > 0 || prefillSamplesMissing > 0)
            piece = (long long) samplesToSkip + prefillSamplesMissing;
        else if (resampler.setRuntimeParameter (tulmar::Keys::desiredNonFixedBlockSize, any ((int) need)).isOk())
            piece = std::max (1, resampler.getInputSpecification().elementSpecification.getFixedValue());

        // Progress is read from the running total, not from the ring's fill level, because
        // processBlocks takes a block out once it can be measured. Producing more than needed
        // makes the rest negative, which also ends the loop.
        const long long before = resampledSamplesWritten;
        processZeros (piece);
        need -= resampledSamplesWritten - before;
    }
    flushed = true;
}

} // namespace tulmar::Metering
