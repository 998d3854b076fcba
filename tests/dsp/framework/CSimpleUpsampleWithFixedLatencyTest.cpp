/*
 * Checks an upsampler for factors 4 and 6 by comparing its output bit for bit with a plain sum
 * over the 96 prototype coefficients. One helper feeds a signal in blocks of chosen lengths,
 * another works out the expected output for the whole signal at once. The expected sum starts from
 * zeros, so a match shows both that history is carried across blocks and that init starts it
 * clean. A guard object swaps the global vector set to run the portable arithmetic, and the last
 * tests hold the peak-only call against the samples process writes.
 */
#include "dsp/framework/CSimpleUpsampleWithFixedLatency.h"
#include "dsp/framework/UpsamplerPrototypes.h"
#include "dsp/framework/VectorOperationSets.h"
#include "dsp/framework/VectorOperations.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

using tulmar::CSimpleUpsampleWithFixedLatency;

namespace
{

// Any factor other than 4 gets the table for 6, so callers must pass 4 or 6.
const std::array<double, 96>& prototypeOf (int factor)
{
    return factor == 4 ? tulmar::UpsamplerPrototypes::factor4 : tulmar::UpsamplerPrototypes::factor6;
}

/** Upsamples a whole mono signal in blocks of the given lengths (cycled). */
std::vector<float> upsample (CSimpleUpsampleWithFixedLatency& upsampler, const std::vector<float>& signal,
                             const std::vector<int>& blockLengths)
{
    const int factor = upsampler.getFactor();
    std::vector<float> out (signal.size() * (std::size_t) factor);
    std::size_t done = 0;
    // The list must hold at least one positive length, or done would never advance. The last block
    // is cut to what is left: 1000 samples with lengths 7, 0, 16, 3, 33, 0, 1 (60 a round) end on
    // a block of 14, where 33 was due.
    for (std::size_t b = 0; done < signal.size(); ++b)
    {
        const int n = std::min<int> (blockLengths[b % blockLengths.size()], (int) (signal.size() - done));
        const float* in[] = { signal.data() + done };
        float* o[] = { out.data() + done * (std::size_t) factor };
        EXPECT_EQ (upsampler.process (in, n, o), n * factor);
        done += (std::size_t) n;
    }
    return out;
}

/** The portable arithmetic, straight from the definition: y[f k + i] is the index-order
    single-precision sum over t of row (f - 1 - i)[t] x history[k + t], where the history is 23 or
    15 zeros followed by the signal and row r holds the (float) coefficients r, r + f, r + 2f, ... */
std::vector<float> reference (const std::vector<float>& signal, int factor)
{
    const int taps = 96 / factor;
    // With taps - 1 zeros in front, the window for k = 0 ends exactly on signal[0], so the first
    // outputs need no special case.
    std::vector<float> history ((std::size_t) (taps - 1), 0.0f);
    history.insert (history.end(), signal.begin(), signal.end());
    std::vector<float> out (signal.size() * (std::size_t) factor);
    for (std::size_t k = 0; k < signal.size(); ++k)
        for (int i = 0; i < factor; ++i)
        {
            // The rows run backwards: at factor 4 output i = 0 takes row 3 and i = 3 takes row 0.
            // An impulse at signal[0] therefore meets coefficient 95 - n in output n; for k = 0, i
            // = 0, t = 23 that is 3 + 4 x 23 = 95.
            const int row = factor - 1 - i;
            float sum = 0.0f;
            // Float addition depends on its order, so t must rise from 0 and sum must stay a
            // float; a regrouped or double sum could differ in the last bit.
            for (int t = 0; t < taps; ++t)
                sum += (float) prototypeOf (factor)[(std::size_t) (row + factor * t)] * history[k + (std::size_t) t];
            out[(std::size_t) factor * k + (std::size_t) i] = sum;
        }
    return out;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    // Comparing bytes tells 0.0f from -0.0f, which == does not. The size check comes first so that
    // memcmp stays inside both vectors.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** Installs the portable vector set for the lifetime of the object, then the fast set again. */
struct PortableSetInstalled
{
    PortableSetInstalled()
    {
        tulmar::tlmfVecUninstallForTesting();
        tulmar::tlmfVecInit (tulmar::tlmfVecLevelPortable);
    }
    // Runs even when a failed ASSERT leaves the test early, so later tests get the fast set back.
    ~PortableSetInstalled()
    {
        tulmar::tlmfVecUninstallForTesting();
        tulmar::tlmfVecInit (-1);
    }
};

} // namespace

TEST (CSimpleUpsampleWithFixedLatency, ImpulseReproducesThePrototypeInOrder)
{
    for (int factor : { 4, 6 })
    {
        CSimpleUpsampleWithFixedLatency upsampler;
        ASSERT_EQ (upsampler.init (1, 64, factor), 0);
        std::vector<float> impulse (64, 0.0f);
        impulse[0] = 1.0f;
        const auto out = upsample (upsampler, impulse, { 64 });
        // The reference reads the table from its end and this check from its start; both can hold
        // only because the table is symmetric.
        for (int n = 0; n < 96; ++n)
            EXPECT_EQ (out[(std::size_t) n], (float) prototypeOf (factor)[(std::size_t) n]) << factor << "x, output " << n;
        for (std::size_t n = 96; n < out.size(); ++n)
            EXPECT_EQ (out[n], 0.0f);
    }

    CSimpleUpsampleWithFixedLatency upsampler;
    ASSERT_EQ (upsampler.init (1, 64, 4), 0);
    std::vector<float> impulse (32, 0.0f);
    impulse[0] = 1.0f;
    const auto out = upsample (upsampler, impulse, { 32 });
    EXPECT_EQ (out[47], 0.974334972996265f);
    EXPECT_EQ (out[48], 0.974334972996265f);
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.974334972996265f);
}

TEST (CSimpleUpsampleWithFixedLatency, TapsLatencyAndSplitLength)
{
    CSimpleUpsampleWithFixedLatency upsampler;
    EXPECT_EQ (upsampler.getFactor(), 1);
    EXPECT_EQ (upsampler.getLatency(), 0);
    const float* in[] = { nullptr };
    float* out[] = { nullptr };
    EXPECT_EQ (upsampler.process (in, 0, out), 0); // never initialised: does nothing

    ASSERT_EQ (upsampler.init (2, 512, 4), 0);
    EXPECT_EQ (upsampler.getNumTapsPerPhase(), 24);
    // Half of the 24 taps, 12 input samples, which is 12 x 4 = 48 at the output rate. At 6x half
    // of 16 is 8, and 8 x 6 gives 48 again, so the factor does not change the latency in output
    // samples.
    EXPECT_EQ (upsampler.getLatency(), 12);
    EXPECT_EQ (upsampler.getLatencyAtOutputRate(), 48);
    EXPECT_EQ (upsampler.splitLength (13), std::make_pair (3, 1));

    ASSERT_EQ (upsampler.init (2, 512, 6), 0);
    EXPECT_EQ (upsampler.getNumTapsPerPhase(), 16);
    EXPECT_EQ (upsampler.getLatency(), 8);
    EXPECT_EQ (upsampler.getLatencyAtOutputRate(), 48);
    EXPECT_EQ (upsampler.splitLength (13), std::make_pair (2, 1));
}

TEST (CSimpleUpsampleWithFixedLatency, RefusedInitChangesNothing)
{
    CSimpleUpsampleWithFixedLatency upsampler;
    EXPECT_EQ (upsampler.init (1, 512, 5), -1);
    EXPECT_EQ (upsampler.getFactor(), 1);

    ASSERT_EQ (upsampler.init (1, 512, 4), 0);
    const auto signal = orvala::test::whiteNoise (300, -3.0, 7);
    // Fed before the refused calls so that the history holds real samples; with a history of
    // zeros, a wrongly cleared one would go unnoticed.
    const auto firstHalf = upsample (upsampler, std::vector<float> (signal.begin(), signal.begin() + 150), { 150 });

    EXPECT_EQ (upsampler.init (1, 512, 5), -1);
    EXPECT_EQ (upsampler.init (0, 512, 4), -1);
    EXPECT_EQ (upsampler.init (1, -1, 4), -1);
    EXPECT_EQ (upsampler.init (1, CSimpleUpsampleWithFixedLatency::maxSupportedBlockSize + 1, 4), -1);
    EXPECT_EQ (upsampler.getFactor(), 4);

    // The history survived the refused calls: the second half continues the first.
    auto whole = firstHalf;
    const auto secondHalf = upsample (upsampler, std::vector<float> (signal.begin() + 150, signal.end()), { 150 });
    whole.insert (whole.end(), secondHalf.begin(), secondHalf.end());
    EXPECT_TRUE (bitIdentical (whole, reference (signal, 4)));
}

TEST (CSimpleUpsampleWithFixedLatency, AnyBlockSplitGivesThePortableArithmeticBitForBit)
{
    // Block lengths around the vector widths (4, 8, 16) and the history length, including 0.
    const std::vector<int> splits[] = { { 1000 }, { 1 }, { 7, 0, 16, 3, 33, 0, 1 }, { 15, 17, 24, 23, 48 } };
    const auto signal = orvala::test::whiteNoise (1000, 0.0, 3);

    for (int factor : { 4, 6 })
    {
        const auto expected = reference (signal, factor);
        for (const auto& split : splits)
        {
            CSimpleUpsampleWithFixedLatency upsampler;
            ASSERT_EQ (upsampler.init (1, 1000, factor), 0);
            // Without this the test would still pass if the upsampler had fallen back to portable
            // arithmetic, and the vector code would go unchecked.
            EXPECT_TRUE (upsampler.isVectorised());
            EXPECT_TRUE (bitIdentical (upsample (upsampler, signal, split), expected)) << factor << "x";
        }
    }
}

TEST (CSimpleUpsampleWithFixedLatency, PortableAndVectorisedPathsAgreeBitForBitOnEveryChannel)
{
    // Three channels of different content, including denormals, large values and silence.
    std::vector<std::vector<float>> channels { orvala::test::whiteNoise (777, 6.0, 11), orvala::test::sine (48000.0, 777.0 / 48000.0, 11999.0, -1.0),
                                               std::vector<float> (777, 0.0f) };
    // Even i (0, 10, 20, ...) get 1.0e-39f, below the smallest normal float of about 1.18e-38, and
    // odd i (5, 15, ...) get a large negative value. The samples between stay silent, so tiny and
    // huge values meet in one window.
    for (std::size_t i = 0; i < 777; i += 5)
        channels[2][i] = (i % 2 == 0 ? 1.0e-39f : -3.0e5f);

    // Builds its own upsampler so that it takes the vector set installed at the time of the call,
    // and reports which path that was. The 777 samples go in as seven blocks of 100 and one of 77.
    auto run = [&] (int factor, bool& vectorised) {
        CSimpleUpsampleWithFixedLatency upsampler;
        EXPECT_EQ (upsampler.init (3, 100, factor), 0);
        vectorised = upsampler.isVectorised();
        std::vector<std::vector<float>> out (3, std::vector<float> (777 * (std::size_t) factor));
        for (int done = 0; done < 777;)
        {
            const int n = std::min (100, 777 - done);
            const float* in[] = { channels[0].data() + done, channels[1].data() + done, channels[2].data() + done };
            float* o[] = { out[0].data() + done * factor, out[1].data() + done * factor, out[2].data() + done * factor };
            upsampler.process (in, n, o);
            done += n;
        }
        return out;
    };

    for (int factor : { 4, 6 })
    {
        bool vectorised = false;
        const auto fast = run (factor, vectorised);
        EXPECT_TRUE (vectorised);

        std::vector<std::vector<float>> portable;
        {
            PortableSetInstalled portableSet;
            portable = run (factor, vectorised);
            EXPECT_FALSE (vectorised);
        }
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_TRUE (bitIdentical (fast[(std::size_t) c], portable[(std::size_t) c])) << factor << "x, channel " << c;
            EXPECT_TRUE (bitIdentical (fast[(std::size_t) c], reference (channels[(std::size_t) c], factor))) << factor << "x, channel " << c;
        }
    }
}

TEST (CSimpleUpsampleWithFixedLatency, EmptyBlockKeepsTheHistory)
{
    CSimpleUpsampleWithFixedLatency upsampler;
    ASSERT_EQ (upsampler.init (1, 64, 6), 0);
    const auto signal = orvala::test::whiteNoise (64, 0.0, 5);
    const auto out = upsample (upsampler, signal, { 10, 0, 0, 54 });
    EXPECT_TRUE (bitIdentical (out, reference (signal, 6)));
}

TEST (CSimpleUpsampleWithFixedLatency, ReInitClearsTheHistory)
{
    CSimpleUpsampleWithFixedLatency upsampler;
    ASSERT_EQ (upsampler.init (1, 64, 4), 0);
    const auto signal = orvala::test::whiteNoise (64, 0.0, 9);
    const auto first = upsample (upsampler, signal, { 64 });
    // Same settings as before, so init must not skip the clearing when nothing changed. Leftover
    // history would reach the outputs of the first 23 inputs, 92 values at 4x.
    ASSERT_EQ (upsampler.init (1, 64, 4), 0);
    EXPECT_TRUE (bitIdentical (upsample (upsampler, signal, { 64 }), first));
}

TEST (CSimpleUpsampleWithFixedLatency, LargestMagnitudeIsThatOfTheUpsampledBlockOnEveryPath)
{
    // Four channels, blocks around the vector widths; each block's largest magnitude must be
    // exactly that of the samples process writes for it, with SIMD and portable arithmetic. The
    // last two are quiet noise (whose outputs cannot beat a loud neighbour and need not be
    // computed) with, in every stretch of 200 samples, a lone loud sample and a burst at a
    // quarter of the rate whose samples are a little quieter but whose outputs are the loudest:
    // between its samples (the phases of the largest gains), or next to them (the others).
    const auto spikesAndBursts = [] (double phase, float amplitude)
    {
        auto x = orvala::test::whiteNoise (900, -40.0, 5);
        for (std::size_t at = 0; at + 200 <= x.size(); at += 200)
        {
            x[at + 30] = -0.8f;
            // Steps of a quarter turn: phase pi/4 with amplitude 1 gives samples of about 0.707,
            // under the 0.8 spike, while the sine between them reaches 1. Phase 0 with 0.799 gives
            // 0, 0.799, 0, -0.799, again just under 0.8.
            for (std::size_t n = 0; n < 40; ++n)
                x[at + 120 + n] = amplitude * (float) std::sin (M_PI / 2.0 * (double) n + phase);
        }
        return x;
    };
    std::vector<std::vector<float>> channels { orvala::test::whiteNoise (900, -1.0, 21), orvala::test::sine (48000.0, 900.0 / 48000.0, 997.0, -6.0),
                                               spikesAndBursts (M_PI / 4.0, 1.0f), spikesAndBursts (0.0, 0.799f) };
    // The lengths add up to 900, so the list is used once through, and the longest, 458, fits the
    // 500 given to init.
    const std::vector<int> splits { 1, 15, 16, 17, 100, 3, 7, 33, 250, 458 };

    for (bool portable : { false, true })
        for (int factor : { 4, 6 })
        {
            // Must be filled before the two init calls, or the portable passes would start with
            // the fast set. It is dropped at the end of each pass.
            std::optional<PortableSetInstalled> portableSet;
            if (portable)
                portableSet.emplace();

            // Both get the same blocks, one through process and one through
            // processLargestMagnitude. As each keeps its own history, the later peaks match only
            // if the peak call moves its history on just as process does.
            CSimpleUpsampleWithFixedLatency written, kept;
            ASSERT_EQ (written.init (4, 500, factor), 0);
            ASSERT_EQ (kept.init (4, 500, factor), 0);
            EXPECT_EQ (kept.isVectorised(), ! portable);

            std::vector<std::vector<float>> outs (4, std::vector<float> (500 * 6));
            std::size_t done = 0;
            for (std::size_t b = 0; done < 900; ++b)
            {
                const int n = std::min<int> (splits[b % splits.size()], (int) (900 - done));
                const float* in[] = { channels[0].data() + done, channels[1].data() + done, channels[2].data() + done,
                                      channels[3].data() + done };
                float* out[] = { outs[0].data(), outs[1].data(), outs[2].data(), outs[3].data() };
                written.process (in, n, out);

                float peaks[4];
                ASSERT_TRUE (kept.processLargestMagnitude (in, n, peaks));
                for (int c = 0; c < 4; ++c)
                {
                    const auto& o = outs[(std::size_t) c];
                    // The largest magnitude is the larger of the maximum and the negated minimum:
                    // -0.9 and 0.5 give 0.9. No length in splits is 0, so both iterators can be
                    // dereferenced.
                    const auto [low, high] = std::minmax_element (o.begin(), o.begin() + n * factor);
                    EXPECT_EQ (peaks[c], std::max (*high, -*low)) << factor << "x, block " << b << ", channel " << c;
                }
                done += (std::size_t) n;
            }
        }
}

TEST (CSimpleUpsampleWithFixedLatency, LargestMagnitudeRefusesSamplesThatCouldOverflowAndChangesNothing)
{
    const auto signal = orvala::test::whiteNoise (64, 0.0, 4);
    float peak = 0.0f;

    CSimpleUpsampleWithFixedLatency unprepared;
    const float* none[] = { signal.data() };
    EXPECT_FALSE (unprepared.processLargestMagnitude (none, 8, &peak));

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -2.0e30f })
    {
        CSimpleUpsampleWithFixedLatency upsampler;
        ASSERT_EQ (upsampler.init (1, 64, 4), 0);

        // In the block: refused, and the history stays as it was.
        auto block = signal;
        block[5] = bad;
        const float* in[] = { block.data() };
        EXPECT_FALSE (upsampler.processLargestMagnitude (in, 32, &peak));
        EXPECT_FALSE (upsampler.processLargestMagnitude (in, 0, &peak));
        EXPECT_TRUE (bitIdentical (upsample (upsampler, signal, { 64 }), reference (signal, 4)));

        // In the kept history (the last 23 samples of the block before): refused too.
        const float* tail[] = { block.data() };
        std::vector<float> out (32 * 4);
        float* o[] = { out.data() };
        // process takes the bad sample at index 5 without refusing it, which leaves it in the
        // history with four samples after it. The clean block that follows is refused since its
        // outputs would still use it.
        upsampler.process (tail, 10, o);
        const float* next[] = { signal.data() };
        EXPECT_FALSE (upsampler.processLargestMagnitude (next, 16, &peak));
    }
}
