/*
 * Checks a stateful filter that must be prepared with a sample rate and a maximum block size
 * before it takes samples. The tests run noise through several filter objects along different
 * paths, such as whole, in blocks, in place or as a pair, and require identical floats. Since
 * state is carried between calls, compared filters have to see the same samples in the same order.
 * The last test measures the gain for a tone.
 */
#include "dsp/metering/KFilter.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;

// The unsigned int parameter converts a literal such as 512, so the any holds the same type as the
// 512u stored directly in another test.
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
    // Before prepare even one sample is over the limit.
    Vector<float> one (1), oneOut (1);
    EXPECT_EQ (filter.process (one, oneOut).getMessage(), "input and output length must not be greater than maxInputBlockSize");

    prepare (filter, 48000.0f, 512);
    // 512 samples meet the limit exactly and pass; 513 exceed it by one.
    Vector<float> full (512), fullOut (512), tooLong (513), tooLongOut (513), other (100);
    EXPECT_TRUE (filter.process (full, fullOut).isOk());
    EXPECT_EQ (filter.process (tooLong, tooLongOut).getMessage(), "input and output length must not be greater than maxInputBlockSize");
    // 513 samples against 100 break both rules, and the length mismatch is reported first.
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
    // This one takes the signal in a single block, so its limit is 1000 rather than 512.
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
            // At sample 500 a filter that started from rest again would differ from the unbroken
            // run.
            ASSERT_EQ (out[i], referenceOut[start + i]) << "block boundaries must not matter";
        }
    }

    // A reset starts again from rest.
    separate.reset();
    // Only the start of the reference was computed from rest, so the first block is the one
    // replayed.
    Vector<float> again = vectorOf (std::vector<float> (signal.begin(), signal.begin() + 500)), againOut (500);
    separate.processOrThrow (again, againOut);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (againOut[i], referenceOut[i]);
}

TEST (KFilter, PairOfChannelsEqualsEachChannelAloneBitForBit)
{
    // Two channels filtered in one pass: outputs and the state carried into the next block are
    // those of each channel's own filter, in place or not, and blocks of unequal length or too
    // long are handled or refused as processOrThrow does.
    const auto left = orvala::test::whiteNoise (1500, -6.0, 1), right = orvala::test::pinkNoise (1500, -12.0, 2);
    // a and b go through the pair call and the solo filters give the reference. The same four
    // objects live through the three blocks, so a wrong state left by the pair call shows in the
    // next block.
    KFilter a ("a"), b ("b"), soloA ("sa"), soloB ("sb");
    for (auto* f : { &a, &b, &soloA, &soloB })
        prepare (*f, 44100.0f, 512);

    // The blocks join up, covering samples 0 to 511, 512 to 811 and 812 to 1323, with the middle
    // one in place.
    for (const auto& [start, length, inPlace] : { std::tuple { 0, 512, false }, std::tuple { 512, 300, true }, std::tuple { 812, 512, false } })
    {
        Vector<float> inA (length), inB (length), outA (length), outB (length), refA (length), refB (length);
        for (int i = 0; i < length; ++i)
        {
            inA[i] = left[(std::size_t) (start + i)];
            inB[i] = right[(std::size_t) (start + i)];
        }
        // The solo filters run first because the in-place pair call overwrites inA and inB.
        soloA.processOrThrow (inA, refA);
        soloB.processOrThrow (inB, refB);
        auto& targetA = inPlace ? inA : outA;
        auto& targetB = inPlace ? inB : outB;
        KFilter::processPairOrThrow (a, inA, targetA, b, inB, targetB);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (targetA[i], refA[i]) << "block at " << start << ", sample " << i;
            ASSERT_EQ (targetB[i], refB[i]) << "block at " << start << ", sample " << i;
        }
    }

    Vector<float> tooLong (513), tooLongOut (513), shortIn (10), shortOut (10);
    EXPECT_THROW (KFilter::processPairOrThrow (a, tooLong, tooLongOut, b, tooLong, tooLongOut), AlgorithmExceptions::CannotProcess);
    // Lengths 10 and 20 are accepted together: only the input and output of one channel have to
    // match.
    Vector<float> longIn (20), longOut (20);
    EXPECT_NO_THROW (KFilter::processPairOrThrow (a, shortIn, shortOut, b, longIn, longOut));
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

        // Energies are sums of squares, hence 10 * log10 below: 0.691 dB is a ratio of about 1.17.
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
