/*
 * Checks a second-order filter's output, its validation of coefficients and its saved memory. The
 * plain filter is measured against a double-precision reference, and the in-place and cascade
 * variants are then compared with the plain filter for exact equality. PreparedFilter sets up one
 * filter and feeds it vectors; the memory lasts from one run() to the next, so the order of calls
 * matters. The filter also adds a tiny noise that starts again in each block, so both sides of an
 * exact comparison must split the signal at the same places.
 */
#include "dsp/framework/BiquadFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/framework/Keys.h"
#include "support/Signals.h"

using namespace tulmar;

namespace
{
// The ITU-R BS.1770 pre-filter at 48 kHz, as a real caller sets it.
const Filter::Coefficients shelf48k { { 1.53512485958697f, -2.69169618940638f, 1.19839281085285f },
                                      { 1.0f, -1.69065929318241f, 0.73248077421585f } };

/** A prepared filter (reset afterwards) with the given coefficients. */
struct PreparedFilter
{
    // prepare() runs before the coefficients are set. Refused coefficients count as a test failure
    // but do not stop the construction.
    explicit PreparedFilter (const Filter::Coefficients& c)
    {
        filter.prepare ({}, true);
        EXPECT_TRUE (setCoefficients (c).isOk());
    }

    // Hands the Result back unasserted, so the rejection test can use the same path as the
    // constructor.
    Result setCoefficients (const Filter::Coefficients& c)
    {
        return filter.setRuntimeParameter (Keys::coefficients, BiquadFilter::CoefficientsReference (c));
    }

    // Processes the vector as one block; the filter's memory carries over to the next call, and a
    // refused block throws.
    std::vector<float> run (const std::vector<float>& input)
    {
        // Section takes a mutable pointer, so the cast drops const to wrap the caller's input.
        Vector<float>::Section in ((int) input.size(), const_cast<float*> (input.data()));
        std::vector<float> output (input.size());
        Vector<float>::Section out ((int) output.size(), output.data());
        filter.processOrThrow (in, out);
        return output;
    }

    // Copies the two memory values out of the view, so the result stays as it was when the filter
    // runs on. Needs a processed block beforehand.
    std::vector<float> delayContent()
    {
        const Vector<float>& view = filter.getAuxOutputValue (BiquadFilter::getDelayContentParameter()).get();
        return { view[0], view[1] };
    }

    BiquadFilter filter { "stage" };
};

/** The same section in double precision without noise. */
std::vector<double> reference (const std::vector<float>& x, const double b[3], const double a[3])
{
    // The memory starts at zero and the whole signal goes through in one piece. Each step divides
    // by a[0], which must not be 0.
    std::vector<double> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        y[n] = (b[0] * x[n] + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2) / a[0];
        // The older values are shifted first; the other way round x2 would equal x1 and y2 would
        // equal y1.
        x2 = x1;
        x1 = x[n];
        y2 = y1;
        y1 = y[n];
    }
    return y;
}
} // namespace

TEST (BiquadFilter, FiltersAsTheDifferenceEquationAcrossBlocks)
{
    const double b[3] = { 1.53512485958697, -2.69169618940638, 1.19839281085285 };
    const double a[3] = { 1.0, -1.69065929318241, 0.73248077421585 };
    const auto x = orvala::test::whiteNoise (3000, -3.0, 9);
    const auto expected = reference (x, b, a);

    PreparedFilter f (shelf48k);
    // Blocks of uneven length: the state carries over.
    std::vector<float> y;
    for (std::size_t start = 0; start < x.size();)
    {
        // Gives 1 sample, then 8, 64, 512 and 596. The added 1 guarantees progress, and the
        // minimum trims the last block.
        const std::size_t length = std::min<std::size_t> (x.size() - start, 1 + (start * 7) % 700);
        const auto block = f.run ({ x.begin() + (long) start, x.begin() + (long) (start + length) });
        y.insert (y.end(), block.begin(), block.end());
        start += length;
    }
    ASSERT_EQ (y.size(), x.size());
    // The tolerance covers float rounding that the feedback carries along; the noise, at most
    // 1e-20, is far too small to matter.
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (y[n], expected[n], 2e-5) << n;
    EXPECT_EQ (f.filter.getName(), "BiquadFilter");
}

TEST (BiquadFilter, FiltersInPlace)
{
    auto x = orvala::test::whiteNoise (500, -3.0, 4);
    PreparedFilter separate (shelf48k), inPlace (shelf48k);
    // Must run before the in-place pass, which overwrites x.
    const auto expected = separate.run (x);
    Vector<float>::Section block ((int) x.size(), x.data());
    inPlace.filter.processOrThrow (block, block);
    EXPECT_EQ (x, expected);
}

TEST (BiquadFilter, NormalisesByTheFirstFeedbackCoefficient)
{
    // Feedback of size 2 leaves a'2 = 0; a0 = 2 halves everything.
    PreparedFilter f ({ { 2.0f, 1.0f, 0.5f }, { 2.0f, -1.0f } });
    const auto y = f.run ({ 1.0f, 0.0f, 0.0f, 0.0f });
    // y0 = 1; y1 = 0.5 + 0.5 y0; y2 = 0.25 + 0.5 y1; y3 = 0.5 y2
    EXPECT_FLOAT_EQ (y[0], 1.0f);
    EXPECT_FLOAT_EQ (y[1], 1.0f);
    EXPECT_FLOAT_EQ (y[2], 0.75f);
    EXPECT_FLOAT_EQ (y[3], 0.375f);

    // Dividing by a0 = 2 gives b0 = 1 and a2 = -0.5. As feedback is subtracted, half of each
    // output returns two samples later: 1, 0, 0.5, 0, 0.25.
    PreparedFilter g ({ { 2.0f, 0.0f, 0.0f }, { 2.0f, 0.0f, -1.0f } });
    const auto z = g.run ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_FLOAT_EQ (z[2], 0.5f); // a'2 = +0.5
    EXPECT_FLOAT_EQ (z[4], 0.25f);
    // Nothing but noise reaches this sample, hence a bound and not an exact zero.
    EXPECT_NEAR (z[1], 0.0f, 1e-19f);
}

TEST (BiquadFilter, RejectsUnusableCoefficientsAndKeepsTheOldOnes)
{
    struct Case
    {
        Filter::Coefficients coefficients;
        std::vector<std::string> messages;
    };
    const std::string order = "filter order of coefficients must match the biquad filter order";
    // The longer of the two lists decides the order, so { 1, 0, 0 } with empty feedback passes the
    // order check. Messages are collected instead of ending at the first: the order comes first,
    // then either the missing feedback or its leading zero, as an empty list has no first value.
    Case cases[] = {
        { { { 1, 0, 0, 0 }, { 1, 0, 0 } }, { order } },
        { { { 1, 0 }, { 1, 0 } }, { order } },
        { { { 1, 0, 0 }, {} }, { "size of feedback coefficients must be greater than 0" } },
        { { {}, {} }, { order, "size of feedback coefficients must be greater than 0" } },
        { { { 1, 0, 0 }, { 0, 1, 2 } }, { "first feedback coefficient must not be 0" } },
        { { { 1, 0, 0, 0 }, { 0, 1 } }, { order, "first feedback coefficient must not be 0" } },
    };

    // A plain gain of 0.5 is easy to recognise: if it survives all the refusals, an input of 4
    // still gives 2.
    PreparedFilter f ({ { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    for (const auto& c : cases)
    {
        const auto result = f.setCoefficients (c.coefficients);
        EXPECT_FALSE (result.isOk());
        EXPECT_EQ (result.getMessages(), c.messages);
    }
    EXPECT_NEAR (f.run ({ 4.0f })[0], 2.0f, 1e-6f);
}

TEST (BiquadFilter, DelayContentSavesAndRestoresTheFilterMemory)
{
    const auto first = orvala::test::whiteNoise (300, -3.0, 5);
    const auto second = orvala::test::whiteNoise (300, -3.0, 6);

    PreparedFilter original (shelf48k);
    original.run (first);
    // Taken between the two signals, because the next run changes the memory.
    const auto saved = original.delayContent();
    // With a zero memory the restore below would prove nothing.
    EXPECT_NE (saved[0], 0.0f);
    const auto expected = original.run (second);

    PreparedFilter restored (shelf48k);
    Vector<float> content (2);
    content[0] = saved[0];
    content[1] = saved[1];
    EXPECT_TRUE (restored.filter.setRuntimeParameter (Keys::delayContent, BiquadFilter::DelayContentReference (content)).isOk());
    // restored never saw the first signal, so equality means that the two values are the whole
    // state. The noise needs no saved position because it starts again with the block.
    EXPECT_EQ (restored.run (second), expected);

    // The aux output is a live view; reset zeroes the memory.
    restored.filter.reset();
    EXPECT_EQ (restored.delayContent(), (std::vector<float> { 0.0f, 0.0f }));

    Vector<float> wrongSize (3);
    const auto result = restored.filter.setRuntimeParameter (Keys::delayContent, BiquadFilter::DelayContentReference (wrongSize));
    EXPECT_FALSE (result.isOk());
    EXPECT_EQ (result.getMessage(), "size of delay content must match the filter order");
}

TEST (BiquadFilter, DelayContentNeedsAProcessedBlock)
{
    BiquadFilter filter ("stage");
    filter.prepare ({}, true);
    const auto check = filter.checkAuxOutput (BiquadFilter::getDelayContentParameter());
    EXPECT_EQ (check.getMessage(), "process() was not called yet");
    // This parameter is refused without any message, so an empty message list must not be taken
    // for success.
    EXPECT_EQ (filter.setRuntimeParameter ("gain", 1.0f).getNumMessages(), 0u);
    EXPECT_FALSE (filter.setRuntimeParameter ("gain", 1.0f).isOk());
}

TEST (BiquadFilter, RefusesOutputOfAnotherLength)
{
    PreparedFilter f (shelf48k);
    std::vector<float> a (8), b (7);
    Vector<float>::Section in (8, a.data()), out (7, b.data());
    const auto result = f.filter.process (in, out);
    EXPECT_EQ (result.getMessage(), "input and output must have the same length");
    // The same mismatch surfaces as an exception here, while process() reports it through the
    // Result.
    EXPECT_THROW (f.filter.processOrThrow (in, out), AlgorithmExceptions::CannotProcess);
}

TEST (BiquadFilter, AddsTheSameTinyNoiseToEveryBlock)
{
    // Pass-through: the output is the input plus the noise, which starts again in every block.
    PreparedFilter f ({ { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    // 1024 samples cover the 512-value noise sequence twice, which the modulo check below relies
    // on.
    const std::vector<float> silence (1024, 0.0f);
    const auto first = f.run (silence);
    const auto second = f.run (std::vector<float> (600, 0.0f));
    double sum = 0;
    int nonZero = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_LE (std::fabs (first[i]), 1e-20f);
        EXPECT_EQ (first[i], first[i % 512]);
        nonZero += first[i] != 0.0f;
        sum += first[i];
    }
    // Guards against noise that is all zeros, which would pass both the bound and the repeat
    // check.
    EXPECT_GT (nonZero, 500);
    EXPECT_LT (std::fabs (sum / 1024), 1e-21); // centred
    // Compares over the 600 samples of second, so first must be at least that long.
    EXPECT_TRUE (std::equal (second.begin(), second.end(), first.begin()));

    const auto ones = f.run (std::vector<float> (16, 1.0f));
    for (const float y : ones)
        EXPECT_EQ (y, 1.0f); // the noise is far below one step of 1.0
}

TEST (BiquadFilter, StaysOutOfDenormalNumbersInSilence)
{
    // A resonant low-pass whose impulse response decays through the denormal range.
    PreparedFilter f ({ { 0.01f, 0.0f, 0.0f }, { 1.0f, -1.8f, 0.81f } });
    std::vector<float> input (200000, 0.0f);
    input[0] = 1.0f;
    const auto y = f.run (input);
    for (std::size_t n = 0; n < y.size(); ++n)
        ASSERT_NE (std::fpclassify (y[n]), FP_SUBNORMAL) << n;
    // The memory feeds the arithmetic of the next sample, so denormals there would slow the filter
    // even if the output had none.
    const auto state = f.delayContent();
    EXPECT_NE (std::fpclassify (state[0]), FP_SUBNORMAL);
    EXPECT_NE (std::fpclassify (state[1]), FP_SUBNORMAL);
}

TEST (BiquadFilter, CascadeInOnePassEqualsTheStagesOneAfterTheOtherBitForBit)
{
    // The RLB high-pass at 48 kHz as the second stage; blocks of random length (longer than the
    // noise table too), in place now and then, state and memory carried across blocks.
    const Filter::Coefficients highPass48k { { 1.0f, -2.0f, 1.0f }, { 1.0f, -1.99004745483398f, 0.99007225036621f } };
    // Two identical pairs: one runs stage after stage for the expected values, the other goes
    // through processCascade().
    PreparedFilter first (shelf48k), second (highPass48k), cascadeFirst (shelf48k), cascadeSecond (highPass48k);

    // The fixed seed repeats the same block lengths, so a reported block and sample can be found
    // again.
    std::mt19937 random (7);
    const auto input = orvala::test::whiteNoise (48000, -3.0, 99);
    std::size_t done = 0;
    for (int block = 0; done < input.size(); ++block)
    {
        const auto n = std::min<std::size_t> (input.size() - done, 1 + random() % 1500);
        const std::vector<float> x (input.begin() + (std::ptrdiff_t) done, input.begin() + (std::ptrdiff_t) (done + n));
        // Each stage starts its noise anew in this call, so the single pass has to add noise for
        // both stages in the same way.
        const auto expected = second.run (first.run (x));

        std::vector<float> y (n);
        if (block % 2 == 0)
        {
            // Even blocks read and write one buffer, odd ones use two, and both continue from the
            // same memory.
            y = x;
            BiquadFilter::processCascade (cascadeFirst.filter, cascadeSecond.filter, y.data(), y.data(), (int) n);
        }
        else
        {
            BiquadFilter::processCascade (cascadeFirst.filter, cascadeSecond.filter, x.data(), y.data(), (int) n);
        }
        ASSERT_EQ (y.size(), expected.size());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ (y[i], expected[i]) << "block " << block << ", sample " << i;
        done += n;
    }
    // No later block would reveal a wrong memory after the last one, so it is compared directly.
    EXPECT_EQ (cascadeFirst.delayContent(), first.delayContent());
    EXPECT_EQ (cascadeSecond.delayContent(), second.delayContent());
}

TEST (BiquadFilter, CascadePairOnEverySetEqualsEachChannelsStagesOneAfterTheOtherBitForBit)
{
    // Two channels through the pre-filter and the RLB high-pass, with the scalar steps and with the
    // vector lanes: every output and the memory carried across blocks (of 1 sample, of lengths
    // around and beyond the noise table, in place now and then) are those of each stage alone.
    // Where a channel is silent its output is the filtered noise alone.
    const Filter::Coefficients highPass48k { { 1.0f, -2.0f, 1.0f }, { 1.0f, -1.99004745483398f, 0.99007225036621f } };
    const auto left = orvala::test::whiteNoise (9000, -3.0, 31);
    auto right = orvala::test::pinkNoise (9000, -20.0, 32);
    // The right channel is silent up to sample 4000 while the left is not, so a value leaking
    // between lanes would show. The change falls inside the block of 4800, which starts at 3043.
    std::fill (right.begin(), right.begin() + 4000, 0.0f);

    for (auto set : { InstructionSet::portable, widestInstructionSet() })
    {
        // Built anew for each instruction set, so both rounds start from zero memory.
        PreparedFilter firstA (shelf48k), secondA (highPass48k), firstB (shelf48k), secondB (highPass48k);
        PreparedFilter soloFirstA (shelf48k), soloSecondA (highPass48k), soloFirstB (shelf48k), soloSecondB (highPass48k);

        // One round covers 8843 samples; the list then starts over with 1, 2 and 3, and the last
        // block is the remaining 151. The length 0 does not advance done, but block still counts
        // on, so the loop ends, and the memory must survive the empty block.
        const std::size_t lengths[] = { 1, 2, 3, 511, 512, 513, 1500, 1, 4800, 0, 1000 };
        std::size_t done = 0;
        for (std::size_t block = 0; done < left.size(); ++block)
        {
            const auto n = std::min (left.size() - done, lengths[block % std::size (lengths)]);
            const std::vector<float> xA (left.begin() + (std::ptrdiff_t) done, left.begin() + (std::ptrdiff_t) (done + n));
            const std::vector<float> xB (right.begin() + (std::ptrdiff_t) done, right.begin() + (std::ptrdiff_t) (done + n));
            const auto expectedA = soloSecondA.run (soloFirstA.run (xA));
            const auto expectedB = soloSecondB.run (soloFirstB.run (xB));

            // Starting as copies of the input, these serve as the source of the in-place blocks;
            // the other blocks just overwrite them.
            std::vector<float> yA = xA, yB = xB;
            const bool inPlace = block % 2 == 0;
            BiquadFilter::processCascadePairWith (set, firstA.filter, secondA.filter, inPlace ? yA.data() : xA.data(), yA.data(),
                                                  firstB.filter, secondB.filter, inPlace ? yB.data() : xB.data(), yB.data(), (int) n);
            for (std::size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ (yA[i], expectedA[i]) << "set " << (int) set << ", block " << block << ", sample " << i;
                ASSERT_EQ (yB[i], expectedB[i]) << "set " << (int) set << ", block " << block << ", sample " << i;
            }
            done += n;
        }
        EXPECT_EQ (firstA.delayContent(), soloFirstA.delayContent());
        EXPECT_EQ (secondA.delayContent(), soloSecondA.delayContent());
        EXPECT_EQ (firstB.delayContent(), soloFirstB.delayContent());
        EXPECT_EQ (secondB.delayContent(), soloSecondB.delayContent());
    }
}
