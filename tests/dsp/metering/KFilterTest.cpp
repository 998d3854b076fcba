#include "dsp/metering/KFilter.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;

void prepare (KFilter& filter, float sampleRate, unsigned int maxBlockSize)
{
    ParameterMap parameters;
    parameters[tulmar::Keys::sampleRate] = any (sampleRate);
    parameters[Metering::Keys::maxInputBlockSize] = any (maxBlockSize);
    filter.prepare (parameters, true);
}

Vector<float> vectorOf (const std::vector<float>& samples)
{
    Vector<float> v ((int) samples.size());
    std::copy (samples.begin(), samples.end(), v.begin());
    return v;
}

TEST (KFilter, RefusesBlocksByLengthWithBothMessagesInOrder)
{
    KFilter filter ("k");
    Vector<float> one (1), oneOut (1);
    EXPECT_EQ (filter.process (one, oneOut).getMessage(), "input and output length must not be greater than maxInputBlockSize");

    prepare (filter, 48000.0f, 512);
    Vector<float> full (512), fullOut (512), tooLong (513), tooLongOut (513), other (100);
    EXPECT_TRUE (filter.process (full, fullOut).isOk());
    EXPECT_EQ (filter.process (tooLong, tooLongOut).getMessage(), "input and output length must not be greater than maxInputBlockSize");
    EXPECT_EQ (filter.process (tooLong, other).getMessage(),
               "input and output must have the same length; input and output length must not be greater than maxInputBlockSize");
    EXPECT_THROW (filter.processOrThrow (tooLong, tooLongOut), AlgorithmExceptions::CannotProcess);
}

TEST (KFilter, MissingParametersFailPreparation)
{
    KFilter filter ("k");
    ParameterMap parameters;
    parameters[tulmar::Keys::sampleRate] = any (0.0f);
    parameters[Metering::Keys::maxInputBlockSize] = any (512u);
    EXPECT_THROW (filter.prepare (parameters, true), AlgorithmExceptions::CannotPrepare);
    EXPECT_THROW (filter.prepare ({}, true), AlgorithmExceptions::CannotPrepare);
}

TEST (KFilter, InPlaceEqualsSeparateOutputAndStateCarriesOver)
{
    const auto signal = orvala::test::whiteNoise (1000, -6.0);

    KFilter separate ("a"), inPlace ("b"), whole ("c");
    prepare (separate, 44100.0f, 512);
    prepare (inPlace, 44100.0f, 512);
    prepare (whole, 44100.0f, 1000);

    Vector<float> reference = vectorOf (signal), referenceOut (1000);
    whole.processOrThrow (reference, referenceOut);

    for (int start = 0; start < 1000; start += 500)
    {
        Vector<float> in (500), out (500), shared (500);
        for (int i = 0; i < 500; ++i)
            in[i] = shared[i] = signal[(std::size_t) (start + i)];

        separate.processOrThrow (in, out);
        inPlace.processOrThrow (shared, shared);
        for (int i = 0; i < 500; ++i)
        {
            ASSERT_EQ (out[i], shared[i]);
            ASSERT_EQ (out[i], referenceOut[start + i]) << "block boundaries must not matter";
        }
    }

    // A reset starts again from rest.
    separate.reset();
    Vector<float> again = vectorOf (std::vector<float> (signal.begin(), signal.begin() + 500)), againOut (500);
    separate.processOrThrow (again, againOut);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (againOut[i], referenceOut[i]);
}

TEST (KFilter, WeightsA1kHzToneByAbout0Point69Decibels)
{
    for (float rate : { 48000.0f, 44100.0f })
    {
        KFilter filter ("k");
        const int n = (int) rate;
        prepare (filter, rate, (unsigned int) n);

        Vector<float> in = vectorOf (orvala::test::sine (rate, 1.0, 997.0, -20.0)), out (n);
        filter.processOrThrow (in, out);

        double inEnergy = 0.0, outEnergy = 0.0;
        for (int i = n / 2; i < n; ++i) // after the filters settled
        {
            inEnergy += (double) in[i] * in[i];
            outEnergy += (double) out[i] * out[i];
        }
        EXPECT_NEAR (10.0 * std::log10 (outEnergy / inEnergy), 0.691, 0.03) << rate;
    }
}

} // namespace
