/*
 * Turns a block of samples into one peak figure in decibels. Preparation derives the upsampling
 * ratio from the sample rate, prepares the upsampler child with it, and then sizes a scratch
 * buffer from the ratio the child holds, so the child has to come first. Processing asks the
 * upsampler for the peak directly and falls back on the buffer when it declines.
 */
#include "dsp/metering/SingleChannelTruePeakMeter.h"

#include "dsp/metering/MeteringKeys.h"

#include <cmath>

namespace tulmar::Metering
{

const Parameter<unsigned int>& SingleChannelTruePeakMeter::getSampleRateParameter()
{
    static const Parameter<unsigned int> parameter (tulmar::Keys::sampleRate, IsGreaterThan<unsigned int> (1u));
    return parameter;
}

SingleChannelTruePeakMeter::SingleChannelTruePeakMeter (std::string instanceName)
    : Algorithm ("SingleChannelTruePeakMeter", std::move (instanceName))
{
    addChild (&upsampler, ChildOptions::none);
    registerParameter (getSampleRateParameter());
    registerParameter (getMaxInputBlockSizeParameter());
}

Result SingleChannelTruePeakMeter::canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child != &upsampler)
        return Algorithm::canPrepareChild (parameters, child);

    // An absent block size passes this check; prepareChild is where the value is fetched.
    if (const auto* entry = findParameterValue<unsigned int> (parameters, Keys::maxInputBlockSize, this))
        if (any_cast<unsigned int> (entry->second) > (unsigned int) CSimpleUpsampleWithFixedLatency::maxSupportedBlockSize)
            return Result (false, "maxInputBlockSize is too large: at most "
                                      + std::to_string (CSimpleUpsampleWithFixedLatency::maxSupportedBlockSize) + " samples are allowed");
    return Result (true);
}

void SingleChannelTruePeakMeter::prepareChild (const ParameterMap& parameters, AlgorithmBase& child)
{
    if (&child != &upsampler)
    {
        Algorithm::prepareChild (parameters, child);
        return;
    }

    ParameterMap childParameters;
    SimpleUpsampler::getUpsampleRatioParameter().setValue (
        childParameters, upsampleRatioFor (getParameterValue (parameters, getSampleRateParameter(), this)));
    SimpleUpsampler::getMaxInputBlockSizeParameter().setValue (
        childParameters, getParameterValue (parameters, getMaxInputBlockSizeParameter(), this));
    upsampler.prepare (childParameters, true);
}

void SingleChannelTruePeakMeter::onPrepare (const ParameterMap& parameters)
{
    upsampled.clear();
    ratio = getParameterValue (upsampler.getParameters(), SimpleUpsampler::getUpsampleRatioParameter(), &upsampler);
    // The product is formed in 64 bits, so a large block size does not overflow before the test
    // below. 1024 samples at ratio 4 need 4096 floats.
    const long long n = (long long) getParameterValue (parameters, getMaxInputBlockSizeParameter(), this) * ratio;
    if (n >= 1)
        upsampled.allocate ((int) n);
}

void SingleChannelTruePeakMeter::onReset()
{
}

void SingleChannelTruePeakMeter::onUnprepare()
{
    upsampled.clear();
    ratio = 0;
}

Specification<Vector<float>> SingleChannelTruePeakMeter::getMaxInputSpecification() const
{
    return upsampler.getMaxInputSpecification();
}

Specification<Vector<float>> SingleChannelTruePeakMeter::getInputSpecification() const
{
    return upsampler.getInputSpecification();
}

void SingleChannelTruePeakMeter::doProcess (const Vector<float>& input, float& output)
{
    // The largest magnitude straight from the upsampler where it can give it; otherwise the
    // upsampled block, scanned two samples per step for its largest and smallest value. Both find
    // the same peak.
    float peak = 0.0f;

    if (! upsampler.processLargestMagnitude (input, peak))
    {
        // Covers just the part this block fills: 100 samples at ratio 4 use the first 400 floats.
        Vector<float>::Section block (ratio * input.numElements, upsampled.data);
        upsampler.processOrThrow (input, block);

        float maximum = 0.0f, minimum = 0.0f;
        const int n = block.numElements;
        if (n > 0)
        {
            maximum = minimum = block.data[0];
            int i = 1;
            // For n = 8 the pairs (1,2), (3,4) and (5,6) run here and index 7 is left for the loop
            // below; an odd n leaves nothing over.
            for (; i + 1 < n; i += 2)
            {
                const float a = block.data[i], b = block.data[i + 1];
                maximum = std::max (maximum, std::max (a, b));
                minimum = std::min (minimum, std::min (a, b));
            }
            for (; i < n; ++i)
            {
                maximum = std::max (maximum, block.data[i]);
                minimum = std::min (minimum, block.data[i]);
            }
        }
        // With extremes of 0.5 and -0.8 the comparison is 0.5 against 0.8, so the peak is 0.8.
        peak = maximum > -minimum ? maximum : -minimum;
    }

    // A peak of 1.0 gives 0 dB and 0.5 about -6.02 dB; peaks between samples can exceed 1.0 and
    // give positive values.
    output = 20.0f * std::log10 (peak);
}

} // namespace tulmar::Metering
