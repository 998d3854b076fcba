/*
 * Converts mono blocks between two sample rates by driving one CResampleBase core, with either the
 * input or the output block size held fixed. Preparation picks the fixed side, derives an upper
 * bound for the other side and creates the core; a reset then puts the core at its starting
 * position. The specifications ask the core how many samples the free side of the next block has,
 * and processing moves the core on, so that count must be fetched before the block it belongs to.
 * In both modes currentBlockSize is the size of the fixed side.
 */
#include "dsp/framework/Resampler.h"

#include "dsp/framework/Keys.h"

namespace tulmar::Resample
{
namespace
{

// Largest inRate / outRate the core's history reserve can take.
constexpr double maxDownsamplingRatio = 1000.0;

// The function-local static is built once, on the first call, so all instances register the same
// parameter object.
const Parameter<int>& fixedBlockSizeParameter()
{
    static const Parameter<int> parameter (Keys::fixedBlockSize, IsGreaterThan<int> (0));
    return parameter;
}

const Parameter<float>& fractionalInputBlockOffsetParameter()
{
    static const Parameter<float> parameter (Keys::fractionalInputBlockOffset, IsInRange<float> (0.0f, 1.0f, true));
    return parameter;
}

const Parameter<ReferenceWrapper<Vector<float> const>>& prefillSamplesParameter()
{
    static const Parameter<ReferenceWrapper<Vector<float> const>> parameter (Keys::prefillSamples);
    return parameter;
}

FlaggedResult accept()
{
    return FlaggedResult (Result (true), false);
}

FlaggedResult refuse (const char* message)
{
    return FlaggedResult (Result (false, message), false);
}

} // namespace

const Parameter<int> Resampler::AuxOutputs::numberOfPrefillSamples (Keys::numberOfPrefillSamples);

const Parameter<float>& Resampler::getInputSampleRateParameter()
{
    static const Parameter<float> parameter (Keys::inputSampleRate, IsGreaterThan<float> (0.0f));
    return parameter;
}

const Parameter<float>& Resampler::getOutputSampleRateParameter()
{
    static const Parameter<float> parameter (Keys::outputSampleRate, IsGreaterThan<float> (0.0f));
    return parameter;
}

const Parameter<bool>& Resampler::getUseFixedInputBlockSizeParameter()
{
    static const Parameter<bool> parameter (Keys::useFixedInputBlockSize);
    return parameter;
}

const Parameter<int>& Resampler::getMaxFixedBlockSizeParameter()
{
    static const Parameter<int> parameter (Keys::maxFixedBlockSize, IsGreaterThan<int> (0));
    return parameter;
}

const OptionalParameter<int>& Resampler::getInterpolatorLengthParameter()
{
    static const OptionalParameter<int> parameter (Keys::interpolatorLength, 16, IsInRange<int> (1, 120, true));
    return parameter;
}

Resampler::Resampler (std::string instanceName) : Algorithm ("Resampler", std::move (instanceName))
{
    registerParameter (getInputSampleRateParameter());
    registerParameter (getOutputSampleRateParameter());
    registerParameter (getUseFixedInputBlockSizeParameter());
    registerParameter (getMaxFixedBlockSizeParameter());
    registerParameter (getInterpolatorLengthParameter());
    registerRuntimeParameter (fixedBlockSizeParameter());
    registerRuntimeParameter (fractionalInputBlockOffsetParameter());
    registerRuntimeParameter (prefillSamplesParameter());
    registerAuxOutput (AuxOutputs::numberOfPrefillSamples);
}

Resampler::~Resampler()
{
    destroyCore();
}

// Reached from the destructor, onUnprepare and onPrepare, so core is still null here when no
// preparation came before.
void Resampler::destroyCore()
{
    CResampleBase::destroy (&core);
}

void Resampler::onPrepare (const ParameterMap& parameters)
{
    inRate = getParameterValue (parameters, getInputSampleRateParameter(), this);
    outRate = getParameterValue (parameters, getOutputSampleRateParameter(), this);
    fixedInput = getParameterValue (parameters, getUseFixedInputBlockSizeParameter(), this);
    const int length = getParameterValue (parameters, getInterpolatorLengthParameter(), this);
    const int maxFixed = getParameterValue (parameters, getMaxFixedBlockSizeParameter(), this);

    // The limit itself is allowed: 96000 to 96 Hz gives exactly 1000 and passes, 96000 to 95 Hz
    // gives about 1010.5 and throws.
    if ((double) inRate / (double) outRate > maxDownsamplingRatio)
        throw AlgorithmExceptions::InvalidParameterValue (this, Keys::inputSampleRate,
                                                          "inputSampleRate / outputSampleRate must not exceed 1000");

    destroyCore();
    // Blocks have the full maximum size until a runtime parameter changes it.
    currentBlockSize = maxFixed;
    if (fixedInput)
    {
        maxInputBlockSize = maxFixed;
        // Rounds the scaled size to nearest and adds one spare sample, because the count per block
        // varies with the core's position. For 48000 to 44100 Hz and 512 input samples: 470.4 +
        // 0.5 is cut to 470, plus 1 gives 471.
        maxOutputBlockSize = (int) ((double) outRate / (double) inRate * (double) maxFixed + 0.5) + 1;
    }
    else
    {
        maxOutputBlockSize = maxFixed;
        CResampleBase* probe = nullptr;
        // The real core needs its maximum input size at creation, but only a core can tell that
        // size. A short-lived one with the same interpolator length answers the question and is
        // destroyed again.
        CResampleBase::create (&probe, length, 1, 1, 0, true);
        maxInputBlockSize = probe != nullptr ? probe->getRequiredInputFramesToLength (maxFixed, inRate, outRate) : 0;
        CResampleBase::destroy (&probe);
    }

    CResampleBase::create (&core, length, maxInputBlockSize, 1, 0, true);
    // onReset, doProcess and onRuntimeParameterChange use core without a null test, so preparation
    // must not finish without one.
    if (core == nullptr)
        throw AlgorithmExceptions::InvalidState (this, "the sample-rate converter could not be created");
    core->setGain (1.0f);
}

void Resampler::onReset()
{
    // Needs the core made by onPrepare. Setting justReset opens the period in which the start
    // offset and the prefill samples are accepted; doProcess ends it.
    core->resetWithOffset (0.0f, inRate, outRate);
    justReset = true;
}

void Resampler::onUnprepare()
{
    destroyCore();
}

Specification<Vector<float>> Resampler::getMaxInputSpecification() const
{
    return Specification<Vector<float>> (maxInputBlockSize);
}

Specification<Vector<float>> Resampler::getInputSpecification() const
{
    // With a fixed output size the input need changes as the core advances, so it is computed on
    // each call instead of being stored. Without a core there is nothing to ask and the current
    // block size is returned.
    if (fixedInput || core == nullptr)
        return Specification<Vector<float>> (currentBlockSize);
    return Specification<Vector<float>> (core->getRequiredInputFramesToLength (currentBlockSize, inRate, outRate));
}

Specification<Vector<float>> Resampler::getMaxOutputSpecification() const
{
    return Specification<Vector<float>> (maxOutputBlockSize);
}

Specification<Vector<float>> Resampler::getOutputSpecification() const
{
    // The mirror case: here the output count is the one that depends on the core's state.
    if (! fixedInput || core == nullptr)
        return Specification<Vector<float>> (currentBlockSize);
    return Specification<Vector<float>> (core->getNumOutputFrames (currentBlockSize, inRate, outRate));
}

void Resampler::doProcess (const Vector<float>& input, Vector<float>& output)
{
    // From the first block on, the history holds real signal, so a new offset or prefill is
    // refused until the next reset.
    justReset = false;
    // With fixed input the core is not told the output length, so output must have room for the
    // count that getOutputSpecification gave for this block. The other branch passes both lengths.
    if (fixedInput)
        core->process (input.data, output.data, 1, input.numElements, inRate, outRate);
    else
        core->processToLength (input.data, output.data, 1, input.numElements, output.numElements, inRate, outRate);
}

FlaggedResult Resampler::onRuntimeParameterChange (const std::string& key, const any& value)
{
    if (key == Keys::fixedBlockSize)
    {
        const int size = any_cast<int> (value);
        // The maximum of the fixed side, which onPrepare set to maxFixedBlockSize in both modes.
        const int limit = fixedInput ? maxInputBlockSize : maxOutputBlockSize;
        if (size > limit)
            return refuse ("fixedBlockSize is greater than the specified maxFixedBlockSize");
        currentBlockSize = size;
        return accept();
    }

    if (key == Keys::desiredNonFixedBlockSize)
    {
        const int wanted = any_cast<int> (value);
        if (fixedInput)
        {
            if (wanted > maxOutputBlockSize)
                return refuse ("desiredNonFixedBlockSize is greater than the maximum output block size");
            // The caller names an output size, but only the input size can be set in this mode, so
            // the core translates it from its present state. The result holds for that state;
            // later blocks of the same input size may yield a different count.
            const int needed = core->getRequiredInputFrames (wanted, inRate, outRate);
            if (needed > maxInputBlockSize)
                return refuse ("desiredNonFixedBlockSize leads to input block size greater than the maximum input block size");
            currentBlockSize = needed;
            return accept();
        }
        if (wanted > maxInputBlockSize)
            return refuse ("desiredNonFixedBlockSize is greater than the maximum input block size");
        // The reverse translation: wanted counts input samples and the resulting output count
        // becomes the fixed size. getInputSpecification then works back from that count, so the
        // input it asks for need not equal wanted.
        const int made = core->getNumOutputFrames (wanted, inRate, outRate);
        if (made > maxOutputBlockSize)
            return refuse ("desiredNonFixedBlockSize leads to output block size greater than the maximum output block size");
        currentBlockSize = made;
        return accept();
    }

    if (key == Keys::fractionalInputBlockOffset)
    {
        const float offset = any_cast<float> (value);
        if (! justReset)
            return refuse ("fractionalInputBlockOffset can only be set when instance was just reset");
        // This second reset replaces the one from onReset and clears the history, so the offset
        // has to be set before the prefill samples. justReset stays true to let them follow.
        core->resetWithOffset (offset, inRate, outRate);
        return accept();
    }

    if (key == Keys::prefillSamples)
    {
        // The wrapper is a temporary, but samples refers to the caller's vector, which must stay
        // alive during this call.
        const Vector<float>& samples = any_cast<ReferenceWrapper<Vector<float> const>> (value).get();
        if (! justReset)
            return refuse ("prefillSamples can only be set when instance was just reset");
        // The same query as in computeAuxOutput, so a caller who reads the aux output at the
        // current rates gets the length demanded here.
        const int needed = core->getLatency (inRate, outRate);
        if (samples.numElements != needed)
            return refuse ("Number of samples must be the same as returned by Resampler::AuxOutputs::numberOfPrefillSamples");
        core->preloadHistory (samples.data, 1, needed);
        return accept();
    }

    // An unknown key fails without a message, unlike the refusals above, which each give a reason.
    return FlaggedResult (Result (false), false);
}

// Decides by key and type alone and does not look at the core, so a positive answer does not
// promise a value: computeAuxOutput returns an empty any while there is no core.
FlaggedResult Resampler::canComputeAuxOutput (const std::string& key, const std::type_info& type)
{
    if (key == Keys::numberOfPrefillSamples && type == typeid (int))
        return FlaggedResult::handled (Result (true));
    return FlaggedResult::notSupported();
}

any Resampler::computeAuxOutput (const std::string& key)
{
    if (key == Keys::numberOfPrefillSamples && core != nullptr)
        return any (core->getLatency (inRate, outRate));
    return any();
}

} // namespace tulmar::Resample
