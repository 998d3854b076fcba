/*
 * Adapts a fixed-latency upsampler to the algorithm interface for one channel. Validation narrows
 * the parameters to what the upsampler takes, then onPrepare initialises it and stores ratio and
 * block size. A stored ratio of 0 marks the unprepared state: the specification getters and
 * process throw on it, while processLargestMagnitude returns false. The public process only
 * compares lengths; doProcess does the filtering and relies on those lengths being right.
 */
#include "dsp/metering/SimpleUpsampler.h"

#include "dsp/metering/MeteringKeys.h"

#include <algorithm>

namespace tulmar::Metering
{

const Parameter<int>& SimpleUpsampler::getUpsampleRatioParameter()
{
    static const Parameter<int> parameter (Keys::upsampleRatio, IsGreaterThan<int> (1));
    return parameter;
}

SimpleUpsampler::SimpleUpsampler (std::string instanceName)
    : Algorithm ("SimpleUpsampler", std::move (instanceName))
{
    registerParameter (getUpsampleRatioParameter());
    registerParameter (getMaxInputBlockSizeParameter());
}

Result SimpleUpsampler::validateParameters (const ParameterMap& parameters)
{
    // A missing ratio, or one not above 1, throws here; canPrepare reports the exception's text.
    const int requested = getParameterValue (parameters, getUpsampleRatioParameter(), this);
    // The descriptor's own constraint excludes values up to 1, so ratios such as 2, 3 or 5 get
    // this far and are refused here.
    if (requested != 4 && requested != 6)
        return Result (false, "Only upsample ratios of 4 and 6 are allowed.");

    // The upsampled block must stay countable: refuse block sizes the upsampler cannot hold.
    if (const auto* entry = findParameterValue<unsigned int> (parameters, Keys::maxInputBlockSize, this))
        if (any_cast<unsigned int> (entry->second) > (unsigned int) CSimpleUpsampleWithFixedLatency::maxSupportedBlockSize)
            return Result (false, "maxInputBlockSize is too large: at most "
                                      + std::to_string (CSimpleUpsampleWithFixedLatency::maxSupportedBlockSize) + " samples are allowed");
    return Result (true);
}

void SimpleUpsampler::onPrepare (const ParameterMap& parameters)
{
    const unsigned int blockSize = getParameterValue (parameters, getMaxInputBlockSizeParameter(), this);
    const int requested = getParameterValue (parameters, getUpsampleRatioParameter(), this);
    // Relies on validation having run: it leaves 4 and 6 as the possible ratios, so whatever is
    // not 4 can count as 6, and it bounds the block size before the signed cast.
    upsampler.init (1, (std::int32_t) blockSize, requested == 4 ? 4 : 6);
    ratio = requested == 4 ? 4 : 6;
    maxInputBlockSize = blockSize;
}

void SimpleUpsampler::onUnprepare()
{
    ratio = 0;
    maxInputBlockSize = 0;
}

int SimpleUpsampler::preparedRatio() const
{
    if (ratio == 0)
        throw AlgorithmExceptions::MissingRequiredParameter (this, Keys::upsampleRatio);
    return ratio;
}

unsigned int SimpleUpsampler::preparedMaxInputBlockSize() const
{
    // Tests the ratio because that is the prepared flag; the exception still names the block size
    // as the missing parameter.
    if (ratio == 0)
        throw AlgorithmExceptions::MissingRequiredParameter (this, Keys::maxInputBlockSize);
    return maxInputBlockSize;
}

Specification<Vector<float>> SimpleUpsampler::getMaxInputSpecification() const
{
    return Specification<Vector<float>> ((int) preparedMaxInputBlockSize());
}

Specification<Vector<float>> SimpleUpsampler::getInputSpecification() const
{
    return NumElementsSpecification (1, std::max (1, (int) preparedMaxInputBlockSize()));
}

Specification<Vector<float>> SimpleUpsampler::getMaxOutputSpecification() const
{
    const int r = preparedRatio();
    return Specification<Vector<float>> (r * (int) preparedMaxInputBlockSize());
}

Specification<Vector<float>> SimpleUpsampler::getOutputSpecification() const
{
    const int r = preparedRatio();
    // With ratio 4 and blocks of up to 512 samples the bounds are 4 and 2048; the lower one is a
    // single input sample after upsampling.
    return NumElementsSpecification (r, std::max (r, r * (int) preparedMaxInputBlockSize()));
}

Result SimpleUpsampler::process (const Vector<float>& input, Vector<float>& output)
{
    const unsigned int blockSize = preparedMaxInputBlockSize();

    Result result (true);
    // Splits the output length instead of multiplying the input length, so an uneven size shows up
    // as a remainder: at ratio 4, 2050 gives 512 and 2 and is refused. Both length errors can end
    // up in one result.
    const auto [inputLength, remainder] = upsampler.splitLength (output.numElements);
    if (inputLength != input.numElements || remainder != 0)
        result.addError ("output size must be upsampleFactor * input size.");
    if ((unsigned int) input.numElements > blockSize)
        result.addError ("input length must not be greater than maxInputBlockSize");
    return result;
}

bool SimpleUpsampler::processLargestMagnitude (const Vector<float>& input, float& peak)
{
    // Reads the members directly because the prepared getters would throw. The test for fewer than
    // 1 element precedes the unsigned cast, which would turn a negative count into a huge one.
    if (ratio == 0 || input.numElements < 1 || (unsigned int) input.numElements > maxInputBlockSize)
        return false;

    const float* in[] = { input.data };
    if (! upsampler.processLargestMagnitude (in, input.numElements, &peak))
        return false;

    // This path bypasses process and doProcess, so it sets the flag itself, and only after
    // success; after a false return the caller still has to process the block.
    setProcessed (true);
    return true;
}

void SimpleUpsampler::doProcess (const Vector<float>& input, Vector<float>& output)
{
    // The upsampler takes one pointer per channel, so the mono block is passed as arrays of one
    // pointer.
    const float* in[] = { input.data };
    float* out[] = { output.data };
    upsampler.process (in, input.numElements, out);
}

} // namespace tulmar::Metering
