/*
 * Filters one channel through two biquads in series, a shelf and then a high-pass, both designed
 * from the sample rate during preparation. The length of the scratch buffer records the largest
 * block allowed, and the checks and specifications read it from there. Blocks go through doProcess
 * one filter at a time or through the pair call, which runs two filters together and does the
 * checking and flagging itself. The filter memory can also be read out and written back, so the
 * samples may be filtered elsewhere between two blocks.
 */
#include "dsp/metering/KFilter.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/KWeightingDesign.h"
#include "dsp/metering/MeteringKeys.h"

namespace tulmar::Metering
{

namespace
{
    /** A coefficient set that lives for one call; the biquad keeps its own copy. */
    Filter::Coefficients toCoefficients (const KWeightingStage& stage)
    {
        return Filter::Coefficients ({ stage.b0, stage.b1, stage.b2 }, { stage.a0, stage.a1, stage.a2 });
    }
} // namespace

const Parameter<float>& KFilter::getSampleRateParameter()
{
    static const Parameter<float> parameter (tulmar::Keys::sampleRate, IsGreaterThan<float> (0.0f));
    return parameter;
}

const Parameter<unsigned int>& KFilter::getMaxInputBlockSizeParameter()
{
    static const Parameter<unsigned int> parameter (Keys::maxInputBlockSize, IsGreaterThan<unsigned int> (0u));
    return parameter;
}

KFilter::KFilter (std::string instanceName) : Algorithm ("KFilter", std::move (instanceName))
{
    addChild (&shelf, ChildOptions::none);
    addChild (&highPass, ChildOptions::none);
    registerParameter (getSampleRateParameter());
    registerParameter (getMaxInputBlockSizeParameter());
}

Result KFilter::canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    // Both stages are accepted unseen because prepareChild gives them no caller parameters, only
    // coefficients it designs itself.
    if (&child == &shelf || &child == &highPass)
        return Result (true);
    return Result (false);
}

void KFilter::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    const float sampleRate = getParameterValue (parameters, getSampleRateParameter(), this);
    // Any child other than the shelf is taken for the high-pass, which relies on canPrepareChild
    // refusing all others.
    auto& stage = &child == &shelf ? shelf : highPass;
    const auto designed = toCoefficients (&child == &shelf ? designKWeightingShelf (sampleRate)
                                                           : designKWeightingHighPass (sampleRate));

    stage.prepare (ParameterMap(), true);
    stage.setRuntimeParameter (tulmar::Keys::coefficients, any (BiquadFilter::CoefficientsReference (designed)));
}

void KFilter::onPrepare (const ParameterMap& parameters)
{
    // Only the buffer's length matters here, as doProcess filters straight from input to output.
    // After preparing with 512, a block of 512 passes the check and one of 513 fails.
    scratch.clear();
    const auto maxBlockSize = (int) getParameterValue (parameters, getMaxInputBlockSizeParameter(), this);
    // An unsigned size beyond the int range turns negative in the cast and must not reach the
    // allocation.
    if (maxBlockSize > 0)
        scratch.allocate (maxBlockSize);
}

void KFilter::onReset()
{
}

Specification<Vector<float>> KFilter::getMaxInputSpecification() const
{
    return Specification<Vector<float>> (scratch.numElements);
}

Specification<Vector<float>> KFilter::getInputSpecification() const
{
    // With nothing allocated the upper bound is 1, so that the range never becomes 1 to 0.
    return Specification<Vector<float>> (NumElementsSpecification (1, scratch.numElements > 0 ? scratch.numElements : 1));
}

Specification<Vector<float>> KFilter::getMaxOutputSpecification() const
{
    return getMaxInputSpecification();
}

Specification<Vector<float>> KFilter::getOutputSpecification() const
{
    return getInputSpecification();
}

// Despite its name this filters nothing; it only checks the lengths. Both errors are collected, so
// a block that is mismatched and too long reports both.
Result KFilter::process (const Vector<float>& input, Vector<float>& output)
{
    Result result (true);
    if (input.numElements != output.numElements)
        result.addError ("input and output must have the same length");
    if (input.numElements > scratch.numElements)
        result.addError ("input and output length must not be greater than maxInputBlockSize");
    return result;
}

void KFilter::processPairOrThrow (KFilter& a, const Vector<float>& inputA, Vector<float>& outputA, KFilter& b,
                                  const Vector<float>& inputB, Vector<float>& outputB)
{
    // The paired kernel takes a single sample count, so blocks of unequal length are filtered one
    // after the other.
    if (inputA.size() != inputB.size())
    {
        a.processOrThrow (inputA, outputA);
        b.processOrThrow (inputB, outputB);
        return;
    }

    // Both filters are checked before either one runs, so a bad block for b leaves the memory of a
    // unchanged.
    for (auto* filter : { &a, &b })
    {
        const auto r = filter == &a ? a.process (inputA, outputA) : b.process (inputB, outputB);
        if (! r.isOk())
            throw AlgorithmExceptions::CannotProcess (filter, r.getMessage());
    }

    BiquadFilter::processCascadePair (a.shelf, a.highPass, inputA.getData(), outputA.getData(), b.shelf, b.highPass,
                                      inputB.getData(), outputB.getData(), inputA.size());
    // This path does not go through processOrThrow, so the flags are set by hand.
    a.setProcessed (true);
    b.setProcessed (true);
}

void KFilter::getSettingsAndMemory (float* values) const noexcept
{
    // The shelf's values come first and the high-pass's directly after them, so the array needs
    // room for twice numSettingsAndMemoryValues.
    shelf.getSettingsAndMemory (values);
    highPass.getSettingsAndMemory (values + BiquadFilter::numSettingsAndMemoryValues);
}

void KFilter::takeMemory (const float* values) noexcept
{
    // The memory is the last two values of each stage's block: were n 7, indices 5 and 6 for the
    // shelf, 12 and 13 for the high-pass. The settings in the array are ignored, so they must come
    // from a filter with the same coefficients.
    constexpr int n = BiquadFilter::numSettingsAndMemoryValues;
    shelf.takeMemory (values[n - 2], values[n - 1]);
    highPass.takeMemory (values[2 * n - 2], values[2 * n - 1]);
    setProcessed (true);
}

void KFilter::doProcess (const Vector<float>& input, Vector<float>& output)
{
    BiquadFilter::processCascade (shelf, highPass, input.getData(), output.getData(), input.size());
}

} // namespace tulmar::Metering
