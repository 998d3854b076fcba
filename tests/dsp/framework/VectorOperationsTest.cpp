/*
 * Compares several implementations of one table of vector and spectrum operations, then checks the
 * process-wide table that is filled from them and the allocator they use. The parameterised tests
 * run once for each available set; elementwise results must agree bit for bit with the portable
 * set, while sums may differ within rounding. A flag marks the places where the fast sets follow
 * other rules, such as the packed spectrum layout. The table and the allocation functions are
 * global, so the tests that change them put them back for those that follow.
 */
#include "dsp/framework/VectorOperationSets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "support/Signals.h"

using namespace tulmar;

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float pi = 3.1415927f;

// Stricter than ==, since 0.0 and -0.0 count as different, but any two NaNs match whatever their
// payload, because the payload an operation produces isn't part of what is tested.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}

::testing::AssertionResult sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (! sameBits (a[i], b[i]))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

/** Noise with a few special values mixed in, at fixed places. */
std::vector<float> testData (std::size_t n, std::uint32_t seed, bool withSpecials)
{
    auto data = orvala::test::whiteNoise (n, 6.0, seed);
    if (withSpecials)
    {
        // Every fifth element gets the next of the seven values: index 0 is NaN, 5 is inf, 10 is
        // -inf, and at 35 the cycle starts again. The places don't depend on the seed, so in a
        // binary operation special values meet each other, as in inf - inf or 0 / 0. 1e-40 is
        // subnormal and shows up a set that flushes such values to zero.
        const float specials[] = { qnan, inf, -inf, 0.0f, -0.0f, 1e-40f, -1e30f };
        for (std::size_t i = 0; i < n; i += 5)
            data[i] = specials[(i / 5) % 7];
    }
    return data;
}

// name becomes the suffix of the test instance and must be unique. fast selects the expected
// result where the fast sets deliberately differ from the portable one.
struct SetUnderTest
{
    const char* name;
    const VecOperationSet* set;
    bool fast;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo (const SetUnderTest& set, std::ostream* os)
{
    *os << set.name;
}

std::vector<SetUnderTest> setsUnderTest()
{
    std::vector<SetUnderTest> sets { { "Portable", &tlmfVecPortableSet(), false },
                                     { "FastSse2", &tlmfVecFastSetSse2(), true } };
    // A null pointer means that the set can't be had here. It is then left out, so the number of
    // test instances varies from one machine or build to another.
    if (const auto* avx = tlmfVecFastSetAvx())
        sets.push_back ({ "FastAvx", avx, true });
    if (const auto* avx512 = tlmfVecFastSetAvx512())
        sets.push_back ({ "FastAvx512", avx512, true });
    return sets;
}

// ops is the set under test and portable the reference. For the portable instance both are the
// same set, so comparisons between them hold trivially there and the tests with fixed values carry
// the weight.
class VectorSetTest : public ::testing::TestWithParam<SetUnderTest>
{
protected:
    const VecOperationSet& ops = *GetParam().set;
    const VecOperationSet& portable = tlmfVecPortableSet();
    const bool fast = GetParam().fast;
};

// Records what a set asks for and then hands out plain malloc memory. Its members are static
// because the allocator hooks are ordinary function pointers without a context argument. The
// requested alignment isn't honoured, so an array obtained this way shouldn't be given to vector
// code that relies on it.
struct CapturingAllocator
{
    static void* allocate (std::uint64_t bytes, std::uint64_t alignment)
    {
        lastAlignment = alignment;
        lastBytes = bytes;
        return std::malloc ((std::size_t) bytes);
    }
    static inline std::uint64_t lastAlignment = 0, lastBytes = 0;
};

// Lengths around every vector width and unrolled block, with tails.
const std::int32_t lengths[] = { 0, 1, 3, 4, 7, 8, 15, 16, 31, 32, 33, 63, 67, 257 };

} // namespace

TEST_P (VectorSetTest, ElementwiseOperationsGiveExactValues)
{
    std::vector<float> d { 1.0f, -2.0f, 3.0f, -4.0f, 0.5f };
    const std::vector<float> s { 2.0f, 2.0f, -1.0f, 4.0f, 0.25f };
    const std::vector<float> t { 3.0f, 0.5f, 2.0f, -1.0f, 4.0f };
    const auto n = (std::int32_t) d.size();

    struct Case
    {
        const char* name;
        std::function<void (std::vector<float>&)> run;
        std::vector<float> expected;
    };
    // The inputs are chosen so that the results are exact in float and can be compared by bits.
    // mulAdd adds the product of the two sources to the destination, so the first element is 1 + 2
    // * 3 = 7. Both replace operations compare strictly: 0.5 against a limit of 0.5 stays. Counts
    // of 0 and -1 must leave the array alone, and the square root of -0.0 keeps its sign.
    const std::vector<Case> cases {
        { "add", [&] (auto& x) { ops.tlmfVecAdd (x.data(), s.data(), n); }, { 3, 0, 2, 0, 0.75f } },
        { "sub", [&] (auto& x) { ops.tlmfVecSub (x.data(), s.data(), n); }, { -1, -4, 4, -8, 0.25f } },
        { "mul", [&] (auto& x) { ops.tlmfVecMul (x.data(), s.data(), n); }, { 2, -4, -3, -16, 0.125f } },
        { "div", [&] (auto& x) { ops.tlmfVecDiv (x.data(), s.data(), n); }, { 0.5f, -1, -3, -1, 2 } },
        { "max", [&] (auto& x) { ops.tlmfVecMax (x.data(), s.data(), n); }, { 2, 2, 3, 4, 0.5f } },
        { "mulAdd", [&] (auto& x) { ops.tlmfVecMulAdd (x.data(), s.data(), t.data(), n); }, { 7, -1, 1, -8, 1.5f } },
        { "scale", [&] (auto& x) { ops.tlmfVecScale (x.data(), n, -2.0f); }, { -2, 4, -6, 8, -1 } },
        { "addScalar", [&] (auto& x) { ops.tlmfVecAddScalar (x.data(), n, 1.5f); }, { 2.5f, -0.5f, 4.5f, -2.5f, 2 } },
        { "abs", [&] (auto& x) { ops.tlmfVecAbs (x.data(), n); }, { 1, 2, 3, 4, 0.5f } },
        { "replaceBelow", [&] (auto& x) { ops.tlmfVecReplaceBelow (x.data(), n, 0.5f, 9.0f); }, { 1, 9, 3, 9, 0.5f } },
        { "replaceAbove", [&] (auto& x) { ops.tlmfVecReplaceAbove (x.data(), n, 0.5f, 9.0f); }, { 9, -2, 9, -4, 0.5f } },
        { "zero", [&] (auto& x) { ops.tlmfVecZero (x.data(), n); }, { 0, 0, 0, 0, 0 } },
        { "zero count 0", [&] (auto& x) { ops.tlmfVecZero (x.data(), 0); }, d },
        { "add count -1", [&] (auto& x) { ops.tlmfVecAdd (x.data(), s.data(), -1); }, d },
        { "sqrt", [&] (auto& x) { x = { 4, 9, 0.25f, 0, -0.0f }; ops.tlmfVecSqrt (x.data(), n); }, { 2, 3, 0.5f, 0, -0.0f } },
        { "exp", [&] (auto& x) { x = { 0, 0, 0, -inf, 0 }; ops.tlmfVecExp (x.data(), n); }, { 1, 1, 1, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        auto x = d;
        c.run (x);
        EXPECT_TRUE (sameBits (x, c.expected)) << c.name;
    }
}

TEST_P (VectorSetTest, ElementwiseOperationsMatchThePortableSetBitForBit)
{
    // All operations share one signature so that a single loop can run them; an entry that needs
    // fewer inputs ignores the others.
    struct Op
    {
        const char* name;
        std::function<void (const VecOperationSet&, float*, const float*, const float*, std::int32_t)> run;
    };
    const std::vector<Op> operations {
        { "add", [] (auto& o, float* d, const float* a, const float*, std::int32_t n) { o.tlmfVecAdd (d, a, n); } },
        { "sub", [] (auto& o, float* d, const float* a, const float*, std::int32_t n) { o.tlmfVecSub (d, a, n); } },
        { "mul", [] (auto& o, float* d, const float* a, const float*, std::int32_t n) { o.tlmfVecMul (d, a, n); } },
        { "div", [] (auto& o, float* d, const float* a, const float*, std::int32_t n) { o.tlmfVecDiv (d, a, n); } },
        { "max", [] (auto& o, float* d, const float* a, const float*, std::int32_t n) { o.tlmfVecMax (d, a, n); } },
        { "mulAdd", [] (auto& o, float* d, const float* a, const float* b, std::int32_t n) { o.tlmfVecMulAdd (d, a, b, n); } },
        { "scale", [] (auto& o, float* d, const float*, const float*, std::int32_t n) { o.tlmfVecScale (d, n, 0.7f); } },
        { "abs", [] (auto& o, float* d, const float*, const float*, std::int32_t n) { o.tlmfVecAbs (d, n); } },
        { "wrapPhase", [] (auto& o, float* d, const float* a, const float*, std::int32_t n) { o.tlmfVecWrapPhase (d, a, n); } },
    };
    for (const auto& op : operations)
        for (const auto n : lengths)
        {
            const auto a = testData ((std::size_t) n, 2, true);
            const auto b = testData ((std::size_t) n, 3, true);
            auto expected = testData ((std::size_t) n, 1, true);
            // The operations update the destination in place or overwrite it, so both runs need
            // the same starting content. The sources are shared because they are const.
            auto actual = expected;
            op.run (portable, expected.data(), a.data(), b.data(), n);
            op.run (ops, actual.data(), a.data(), b.data(), n);
            EXPECT_TRUE (sameBits (actual, expected)) << op.name << " n=" << n;
        }
}

TEST_P (VectorSetTest, MaxTakesTheSourceUnlessTheDestinationIsStrictlyGreater)
{
    // NaN in either array and equal zeros of either sign: the source wins.
    std::vector<float> d { qnan, 1.0f, 0.0f, -0.0f, 5.0f, qnan, 2.0f, -1.0f, 3.0f };
    const std::vector<float> s { 1.0f, qnan, -0.0f, 0.0f, 4.0f, qnan, 2.5f, -2.0f, 3.0f };
    // Equivalent to taking d if d > s and s otherwise. A comparison with NaN is false, so NaN
    // against 1 gives 1, but 1 against NaN gives NaN. Swapping the operands of a vector maximum
    // would change those results and the sign of the zeros. Nine elements also reach the code for
    // the tail after a block of eight.
    ops.tlmfVecMax (d.data(), s.data(), (std::int32_t) d.size());
    EXPECT_TRUE (sameBits (d, { 1.0f, qnan, -0.0f, 0.0f, 5.0f, qnan, 2.5f, -1.0f, 3.0f }));
}

TEST_P (VectorSetTest, OverlappingArraysBehaveAsTheInOrderLoop)
{
    for (const std::size_t shift : { 1u, 3u, 7u, 8u, 15u, 16u, 20u })
        for (const auto n : { 9, 40, 77 })
        {
            auto expected = testData ((std::size_t) n + shift, 4, false);
            auto actual = expected;
            // The destination starts shift elements into the source, so the in-order loop reads
            // sums it has just written. With three ones and a shift of 1 it gives 1, 2, 3; loading
            // the whole source first would give 1, 2, 2. A set may therefore use wide loads on
            // overlapping arrays just where the distance allows it.
            portable.tlmfVecAdd (expected.data() + shift, expected.data(), n);
            ops.tlmfVecAdd (actual.data() + shift, actual.data(), n);
            EXPECT_TRUE (sameBits (actual, expected)) << "add shift=" << shift << " n=" << n;

            expected = testData ((std::size_t) n + shift, 5, false);
            actual = expected;
            const auto b = testData ((std::size_t) n, 6, false);
            // Here the destination overlaps the first factor, while the second one is a separate
            // array.
            portable.tlmfVecMulAdd (expected.data() + shift, expected.data(), b.data(), n);
            ops.tlmfVecMulAdd (actual.data() + shift, actual.data(), b.data(), n);
            EXPECT_TRUE (sameBits (actual, expected)) << "mulAdd shift=" << shift << " n=" << n;
        }
}

TEST_P (VectorSetTest, ReductionsAgreeWithAnExactSumWithinRounding)
{
    for (const auto n : lengths)
    {
        // The standard deviation divides by n - 1, and the results for counts below 2 have a test
        // of their own.
        if (n < 2)
            continue;
        const auto a = testData ((std::size_t) n, 7, false);
        const auto b = testData ((std::size_t) n, 8, false);
        // The reference is summed in double, whose error is negligible beside that of a float sum.
        // The sums of magnitudes are needed for the tolerance: positive and negative terms can
        // nearly cancel, and an error relative to the small remainder would be far too strict.
        double dot = 0, dotMagnitude = 0, sum = 0, sumMagnitude = 0, squares = 0;
        for (std::int32_t i = 0; i < n; ++i)
        {
            dot += (double) a[i] * b[i];
            dotMagnitude += std::fabs ((double) a[i] * b[i]);
            sum += a[i];
            sumMagnitude += std::fabs (a[i]);
            squares += (double) a[i] * a[i];
        }
        const double mean = sum / n;
        double deviations = 0;
        for (std::int32_t i = 0; i < n; ++i)
            deviations += (a[i] - mean) * (a[i] - mean);

        // Any summation order is within n rounding errors of the exact sum of magnitudes.
        const double bound = 2.0 * n * std::numeric_limits<float>::epsilon();
        // For n = 257 the bound is about 6.1e-5, to be multiplied by the magnitude of what was
        // summed.
        float out = 0;
        ops.tlmfVecDotProduct (a.data(), b.data(), &out, n);
        EXPECT_NEAR (out, dot, bound * dotMagnitude) << "dot n=" << n;
        ops.tlmfVecMean (a.data(), &out, n);
        EXPECT_NEAR (out, mean, bound * sumMagnitude / n) << "mean n=" << n;
        ops.tlmfVecRms (a.data(), &out, n);
        EXPECT_NEAR (out, std::sqrt (squares / n), bound * std::sqrt (squares / n)) << "rms n=" << n;
        ops.tlmfVecStdDev (a.data(), &out, n);
        // Subtracting a rounded mean adds to the error of the summation, so the tolerance is four
        // times as wide and scaled by the raw squares, not by the smaller deviations.
        EXPECT_NEAR (out, std::sqrt (deviations / (n - 1)), 4 * bound * std::sqrt (squares / (n - 1))) << "stdDev n=" << n;
    }
}

TEST_P (VectorSetTest, ReductionsOfTooFewValues)
{
    const float one[] = { 2.5f };
    // The odd start value shows that a result is written even if there is nothing to sum.
    float out = 123.0f;
    ops.tlmfVecDotProduct (one, one, &out, 0);
    EXPECT_TRUE (sameBits (out, 0.0f));
    ops.tlmfVecDotProduct (one, one, &out, -4);
    EXPECT_TRUE (sameBits (out, 0.0f));
    ops.tlmfVecMean (one, &out, 0);
    EXPECT_TRUE (std::isnan (out));
    ops.tlmfVecRms (one, &out, 0);
    EXPECT_TRUE (std::isnan (out));
    ops.tlmfVecStdDev (one, &out, 0);
    // Dividing a sum of 0 by n - 1 = -1 gives -0.0, and the square root keeps the sign. With one
    // value the division is 0 / 0, hence the NaN below. A guard for small counts would change both
    // results.
    EXPECT_TRUE (out == 0.0f && std::signbit (out)) << out;
    ops.tlmfVecStdDev (one, &out, 1);
    EXPECT_TRUE (std::isnan (out));
    ops.tlmfVecMean (one, &out, 1);
    EXPECT_EQ (out, 2.5f);
}

// Tested for the portable set alone, because a set that sums in lanes may add in another order:
// 1e8 - 1e8 first and the two ones afterwards gives 2, which is also within the tolerance used for
// the others.
TEST (VectorPortableSetTest, ReductionsSumInIndexOrder)
{
    const auto& ops = tlmfVecPortableSet();
    // In index order, 1e8 + 1 rounds back to 1e8: only the last 1 survives.
    const float values[] = { 1e8f, 1.0f, -1e8f, 1.0f };
    const float ones[] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float out = 0;
    ops.tlmfVecDotProduct (values, ones, &out, 4);
    EXPECT_EQ (out, 1.0f);
    ops.tlmfVecMean (values, &out, 4);
    EXPECT_EQ (out, 0.25f);
}

TEST_P (VectorSetTest, MaxAndMinIndexTakeTheFirstOccurrence)
{
    const float values[] = { 3.0f, 7.0f, 7.0f, 1.0f, qnan, 1.0f };
    float value = 0;
    std::uint32_t index = 99;
    // 7 stands at index 1 and 2, and 1 at index 3 and 5; the earlier place wins because a later
    // equal value doesn't replace it. The NaN at index 4 is passed over, since no comparison with
    // it is true.
    ops.tlmfVecMaxIndex (values, &value, &index, 6);
    EXPECT_EQ (value, 7.0f);
    EXPECT_EQ (index, 1u);
    ops.tlmfVecMinIndex (values, &value, &index, 6);
    EXPECT_EQ (value, 1.0f);
    EXPECT_EQ (index, 3u);

    // Values not beyond the start value are never taken.
    const float low[] = { -2e37f, -1e37f, qnan };
    // The search for the maximum starts from -1e37 with index 0. None of these values is greater,
    // not even the equal one at index 1, so the start value comes back. Index 0 therefore doesn't
    // prove that element 0 holds the returned value.
    ops.tlmfVecMaxIndex (low, &value, &index, 3);
    EXPECT_EQ (value, -1e37f);
    EXPECT_EQ (index, 0u);

    // Set to 99 again to show that an empty search writes the index as well as the value.
    index = 99;
    ops.tlmfVecMaxIndex (values, &value, &index, 0);
    EXPECT_EQ (value, -1e37f);
    EXPECT_EQ (index, 0u);
    ops.tlmfVecMinIndex (values, &value, &index, 0);
    EXPECT_EQ (value, 1e37f);
}

TEST_P (VectorSetTest, LogReplacesValuesBelowTheFloorFirst)
{
    std::vector<float> x { 1.0f, 0.0f, -3.0f, std::exp (2.0f) };
    ops.tlmfVecLog (x.data(), 4, 0.5f, 1.0f);
    // The portable set replaces with the replacement, the fast set with the floor itself.
    const float replaced = fast ? std::log (0.5f) : 0.0f;
    // The last expected value repeats the rounding of exp (2) to float instead of assuming 2,
    // because the comparison is by bits.
    EXPECT_TRUE (sameBits (x, { 0.0f, replaced, replaced, std::log (std::exp (2.0f)) }));
}

TEST_P (VectorSetTest, WrapPhaseMapsIntoMinusPiToPi)
{
    const std::vector<float> in { 3.0f * pi / 2.0f, -pi, pi, 0.0f, -3.0f * pi / 2.0f, 7.0f, -100.0f };
    std::vector<float> out (in.size());
    ops.tlmfVecWrapPhase (out.data(), in.data(), (std::int32_t) in.size());
    // The result lies above -pi and up to pi inclusive, so an input of -pi comes out as pi. -100
    // needs 16 full turns, which gives about 0.531; its tolerance is wider because floats near 100
    // are already about 7.6e-6 apart.
    EXPECT_NEAR (out[0], -pi / 2.0f, 1e-6f);
    EXPECT_EQ (out[1], pi);
    EXPECT_EQ (out[2], pi);
    EXPECT_NEAR (out[3], 0.0f, 1e-6f);
    EXPECT_NEAR (out[4], pi / 2.0f, 1e-6f);
    EXPECT_NEAR (out[5], 7.0f - 2.0f * pi, 1e-6f);
    EXPECT_NEAR (out[6], -100.0f + 32.0f * pi, 1e-5f);
    for (const float y : out)
        EXPECT_TRUE (y > -pi && y <= pi) << y;
}

TEST_P (VectorSetTest, SinCos)
{
    const std::vector<float> in { 0.0f, pi / 2.0f, pi, -1.0f };
    std::vector<float> s (4), c (4);
    ops.tlmfVecSinCos (s.data(), c.data(), in.data(), 4);
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_NEAR (s[i], std::sin ((double) in[i]), 1e-6);
        EXPECT_NEAR (c[i], std::cos ((double) in[i]), 1e-6);
    }
}

TEST_P (VectorSetTest, AllocationAndRelease)
{
    tlmfSetAllocationFunctions (CapturingAllocator::allocate, nullptr, nullptr);
    float* array = ops.tlmfVecAlloc (10);
    // The default functions are restored before the first assertion that can end the test, so a
    // failure can't leave the recording allocator in place for later tests.
    tlmfSetAllocationFunctions (nullptr, nullptr, nullptr);
    ASSERT_NE (array, nullptr);
    // Ten floats take 40 bytes, so the request holds no extra space for bookkeeping.
    EXPECT_EQ (CapturingAllocator::lastBytes, 40u);
    EXPECT_EQ (CapturingAllocator::lastAlignment, fast ? 64u : 8u);
    ops.tlmfVecFree (&array);

    array = ops.tlmfVecAlloc (10); // the default allocator
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (array) % (fast ? 64 : 8), 0u);
    ops.tlmfVecZero (array, 10);
    ops.tlmfVecFree (&array);
    EXPECT_EQ (array, nullptr);
    ops.tlmfVecFree (&array); // a nulled pointer is left alone
}

TEST_P (VectorSetTest, PackedSpectrumLayoutAndRoundTrip)
{
    // The 16 packed floats hold 9 real and 7 imaginary values, because DC and Nyquist have no
    // imaginary part. That is why im is one element shifted against the bin number: bin k is
    // stored at k - 1.
    constexpr std::int32_t n = 16, bins = n / 2;
    std::vector<float> re (bins + 1), im (bins - 1);
    for (std::int32_t k = 0; k <= bins; ++k)
        re[(std::size_t) k] = 10.0f + (float) k;
    for (std::int32_t k = 1; k < bins; ++k)
        im[(std::size_t) k - 1] = -20.0f - (float) k;

    // Filled with NaN, which equals nothing, so an element that packing leaves unwritten fails the
    // comparisons below.
    std::vector<float> packed (n, qnan);
    ops.tlmfSpecPack (packed.data(), re.data(), im.data(), n);
    EXPECT_EQ (packed[0], re[0]);
    // The sets store spectra differently. The fast sets keep the real values together, then
    // Nyquist at index bins and the imaginary values after it; the portable set interleaves them
    // and puts Nyquist at index 1. Bin 3 of 8 is thus at 3 and 11, or at 6 and 7. Code that goes
    // through the index functions works with both, but a packed array must not pass from one kind
    // of set to the other.
    EXPECT_EQ (packed[fast ? bins : 1], re[bins]);
    for (std::int32_t k = 1; k < bins; ++k)
    {
        EXPECT_EQ (ops.tlmfSpecRealIndex (k), fast ? k : 2 * k);
        EXPECT_EQ (ops.tlmfSpecImagIndex (k, bins), fast ? k + bins : 2 * k + 1);
        EXPECT_EQ (packed[(std::size_t) ops.tlmfSpecRealIndex (k)], re[(std::size_t) k]);
        EXPECT_EQ (packed[(std::size_t) ops.tlmfSpecImagIndex (k, bins)], im[(std::size_t) k - 1]);
    }

    std::vector<float> re2 (re.size()), im2 (im.size());
    ops.tlmfSpecUnpack (re2.data(), im2.data(), packed.data(), n);
    EXPECT_EQ (re2, re);
    EXPECT_EQ (im2, im);

    // Conjugation negates bins 1 .. n/2 - 1 only.
    ops.tlmfSpecConjugate (packed.data(), n);
    ops.tlmfSpecUnpack (re2.data(), im2.data(), packed.data(), n);
    EXPECT_EQ (re2, re);
    for (std::size_t k = 0; k < im.size(); ++k)
        EXPECT_EQ (im2[k], -im[k]);
}

TEST_P (VectorSetTest, SpectrumArithmeticTreatsBinZeroAsTwoRealValues)
{
    constexpr std::int32_t n = 8, bins = n / 2;
    // a: DC 2, Nyquist -3, bins 1..3 = 1+2i, -1+0.5i, 3-1i; b: DC 4, Nyquist 5, bins 2-1i, 1+1i, 0+2i
    const float aRe[] = { 2, 1, -1, 3, -3 }, aIm[] = { 2, 0.5f, -1 };
    const float bRe[] = { 4, 2, 1, 0, 5 }, bIm[] = { -1, 1, 2 };
    std::vector<float> a (n), b (n);
    ops.tlmfSpecPack (a.data(), aRe, aIm, n);
    ops.tlmfSpecPack (b.data(), bRe, bIm, n);

    // Bin 1 is (1 + 2i)(2 - 1i) = 4 + 3i. DC and Nyquist share the first packed bin but are
    // multiplied separately, 2 * 4 = 8 and -3 * 5 = -15; a complex product of that bin would give
    // 23 and -2 instead.
    const float productRe[] = { 8, 4, -1.5f, 2, -15 }, productIm[] = { 3, -0.5f, 6 };
    std::vector<float> re (bins + 1), im (bins - 1);

    auto product = a;
    // The arithmetic operations take the number of bins, here 4, whereas packing, unpacking and
    // conjugation take the transform length, here 8. Mixing them up would process half or twice
    // the data.
    ops.tlmfSpecMul (product.data(), b.data(), bins);
    ops.tlmfSpecUnpack (re.data(), im.data(), product.data(), n);
    EXPECT_EQ (re, std::vector<float> (productRe, productRe + 5));
    EXPECT_EQ (im, std::vector<float> (productIm, productIm + 3));

    auto accumulated = a; // a + a * b
    ops.tlmfSpecMulAdd (accumulated.data(), a.data(), b.data(), bins);
    ops.tlmfSpecUnpack (re.data(), im.data(), accumulated.data(), n);
    for (int k = 0; k <= bins; ++k)
        EXPECT_EQ (re[(std::size_t) k], aRe[k] + productRe[k]);
    for (int k = 0; k < bins - 1; ++k)
        EXPECT_EQ (im[(std::size_t) k], aIm[k] + productIm[k]);

    auto sum = a;
    ops.tlmfSpecAdd (sum.data(), b.data(), bins);
    ops.tlmfSpecUnpack (re.data(), im.data(), sum.data(), n);
    EXPECT_EQ (re[0], 6.0f);
    EXPECT_EQ (re[bins], 2.0f);
    EXPECT_EQ (im[0], 1.0f);

    std::vector<float> magnitude (bins), phase (bins);
    ops.tlmfSpecMagnitude (magnitude.data(), a.data(), bins);
    EXPECT_EQ (magnitude[0], 2.0f); // |DC|; the Nyquist value is not output
    EXPECT_FLOAT_EQ (magnitude[1], std::sqrt (5.0f));
    EXPECT_FLOAT_EQ (magnitude[3], std::sqrt (10.0f));

    ops.tlmfSpecPhase (phase.data(), a.data(), bins);
    EXPECT_FLOAT_EQ (phase[1], std::atan2 (2.0f, 1.0f));
    EXPECT_FLOAT_EQ (phase[2], std::atan2 (0.5f, -1.0f));
    // For a DC of 2 the portable set reports pi, so code that has to run on both kinds of set
    // can't rely on the phase of bin 0.
    EXPECT_EQ (phase[0], fast ? 0.0f : pi); // fast: atan2 (0, DC) for a positive DC

    // A negative DC has phase pi in both sets; a bin of two zeros has phase 0.
    const float zeroRe[] = { -1, 0, 0, 0, 0 }, zeroIm[] = { -0.0f, 0, 0 };
    std::vector<float> z (n);
    ops.tlmfSpecPack (z.data(), zeroRe, zeroIm, n);
    ops.tlmfSpecPhase (phase.data(), z.data(), bins);
    EXPECT_EQ (phase[0], pi);
    EXPECT_EQ (phase[1], 0.0f);
}

TEST_P (VectorSetTest, FftIsMadeAndDestroyedThroughTheSet)
{
    // The transforms themselves are tested in RealFftTest.
    CtlmfFFT_If* fft = nullptr;
    // Creation writes the handle through its address, and destruction sets it back to null. A
    // second destroy with the same variable is therefore reported as an invalid argument and
    // doesn't release the object twice.
    EXPECT_EQ (ops.tlmfFFTCreate (&fft, 64, 1, 0), ErrorCodes::success);
    EXPECT_NE (fft, nullptr);
    EXPECT_EQ (ops.tlmfFFTDestroy (&fft), ErrorCodes::success);
    EXPECT_EQ (fft, nullptr);
    EXPECT_EQ (ops.tlmfFFTDestroy (&fft), ErrorCodes::invalidArgument);
    EXPECT_EQ (ops.tlmfFFTDestroy (nullptr), ErrorCodes::invalidArgument);
    ops.tlmfSpecReserved();
}

INSTANTIATE_TEST_SUITE_P (Sets, VectorSetTest, ::testing::ValuesIn (setsUnderTest()),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- The process-wide table --------------------------------------------------------------

namespace
{
bool tableIsFull()
{
    // The macro list names the table entries, so an operation added there is checked here without
    // further change. One missing entry is enough to make the result false.
    bool full = true;
#define TULMAR_CHECK_VEC_ENTRY(name, signature) full = full && name.get() != nullptr;
    TULMAR_VEC_OPERATION_ENTRIES (TULMAR_CHECK_VEC_ENTRY)
#undef TULMAR_CHECK_VEC_ENTRY
    return full;
}

/** Starts each test from an empty table and leaves the start-up state behind. */
class VectorTableTest : public ::testing::Test
{
protected:
    // Once the portable set is installed, later calls can't raise the level again. Without this
    // reset, a test that lowered it would decide the outcome of the next one.
    void SetUp() override { tlmfVecUninstallForTesting(); }
    void TearDown() override
    {
        tlmfVecUninstallForTesting();
        tlmfVecInit (-1);
    }
};
} // namespace

TEST_F (VectorTableTest, TheFirstCallInstallsAFullTableWhateverTheLevel)
{
    // Pairs of requested level and returned level. Of these, 0 alone selects the portable set;
    // negative values, 5 and values above 10 all end up at 10.
    const std::pair<std::int32_t, std::int32_t> levels[] = { { -1, 10 }, { 0, 0 }, { 5, 10 }, { 10, 10 }, { 20, 10 } };
    for (const auto& [level, installed] : levels)
    {
        tlmfVecUninstallForTesting();
        ASSERT_FALSE (tableIsFull());
        EXPECT_EQ (tlmfVecInit (level), installed) << "level " << level;
        EXPECT_TRUE (tableIsFull()) << "level " << level;
        const auto& expected = installed == 0 ? tlmfVecPortableSet() : tlmfVecFastSet();
        // One vector and one spectrum entry stand for the rest, because both groups have to come
        // from the same set: the index functions describe the layout that the spectrum operations
        // expect.
        EXPECT_EQ (tlmfVecDotProduct.get(), expected.tlmfVecDotProduct) << "level " << level;
        EXPECT_EQ (tlmfSpecRealIndex.get(), expected.tlmfSpecRealIndex) << "level " << level;
    }
}

TEST_F (VectorTableTest, LaterCallsCanOnlyLowerTheLevel)
{
    EXPECT_EQ (tlmfVecInit (-1), 10);
    EXPECT_EQ (tlmfVecInit (-1), 10);
    EXPECT_EQ (tlmfVecMulAdd.get(), tlmfVecFastSet().tlmfVecMulAdd);
    // Bin 3 of 8 has its imaginary part at 3 + 8 = 11 in the fast layout and at 2 * 3 + 1 = 7 once
    // the level has been lowered. A spectrum packed before such a change would be misread after
    // it.
    EXPECT_EQ (tlmfSpecImagIndex (3, 8), 11);

    EXPECT_EQ (tlmfVecInit (5), 10); // reinstalls both sets
    EXPECT_EQ (tlmfVecMulAdd.get(), tlmfVecFastSet().tlmfVecMulAdd);

    EXPECT_EQ (tlmfVecInit (0), 0);
    EXPECT_EQ (tlmfVecMulAdd.get(), tlmfVecPortableSet().tlmfVecMulAdd);
    EXPECT_EQ (tlmfSpecImagIndex (3, 8), 7);
    // After level 0 has been installed, asking for more has no effect, and the return value tells
    // the caller what is really in use.
    for (const std::int32_t level : { -1, 0, 5, 10 })
        EXPECT_EQ (tlmfVecInit (level), 0);
    EXPECT_EQ (tlmfVecMulAdd.get(), tlmfVecPortableSet().tlmfVecMulAdd);
    EXPECT_TRUE (tableIsFull());
}

TEST_F (VectorTableTest, InstancesStartingAtOnceShareOneFullTable)
{
    // Several plug-in instances initialise the table at the same moment and use it at once.
    constexpr int threads = 8;
    std::atomic<int> waiting { threads };
    std::atomic<int> failures { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&, t] {
            // A simple barrier: each thread counts itself in and waits until the counter is 0, so
            // the calls to tlmfVecInit start as close together as possible. Starting the threads
            // alone could let the first finish before the last begins.
            waiting.fetch_sub (1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Half the threads ask for the default and half for level 10. Both have to report 10,
            // whichever call comes first.
            if (tlmfVecInit (t % 2 == 0 ? -1 : 10) != 10)
                failures.fetch_add (1);
            float* a = tlmfVecAlloc (64);
            for (int i = 0; i < 64; ++i)
                a[i] = 1.0f;
            float dot = 0;
            // 64 products of 1 add up to exactly 64 in any order, so the result can be compared
            // without a tolerance.
            tlmfVecDotProduct (a, a, &dot, 64);
            tlmfVecFree (&a);
            if (dot != 64.0f)
                failures.fetch_add (1);
        });
    for (auto& thread : pool)
        thread.join();
    // Read after the joins, when no thread can change the counter any more.
    EXPECT_EQ (failures.load(), 0);
    EXPECT_TRUE (tableIsFull());
}

// ---- Allocator ---------------------------------------------------------------------------

namespace
{
void* failingAllocate (std::uint64_t, std::uint64_t) { return nullptr; }
void* failingReallocate (void*, std::uint64_t) { return nullptr; }

// The hooks are reset here and not just at the end of a test body, because a failed ASSERT leaves
// the body early and the failing allocator would stay installed for the whole process.
struct DefaultAllocatorAfterTest : ::testing::Test
{
    void TearDown() override { tlmfSetAllocationFunctions (nullptr, nullptr, nullptr); }
};
using AllocatorTest = DefaultAllocatorAfterTest;
} // namespace

TEST_F (AllocatorTest, CountsHandedOutBytesAndThrowsWhenOutOfMemory)
{
    // The total covers the whole process and may already include earlier allocations, so the test
    // compares differences.
    const auto before = tlmfAllocatedBytesTotal();
    void* block = tlmfMalloc (100, 8);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (tlmfAllocatedBytesTotal(), before + 100);

    block = tlmfRealloc (block, 1000);
    EXPECT_EQ (tlmfAllocatedBytesTotal(), before + 100); // a reallocation is not counted

    // A null returned by a hook must come out as std::bad_alloc, also through the array allocation
    // of both kinds of set, and must not be counted. The third argument is null, which keeps the
    // default release function.
    tlmfSetAllocationFunctions (failingAllocate, failingReallocate, nullptr);
    EXPECT_THROW (tlmfMalloc (100, 8), std::bad_alloc);
    EXPECT_THROW (tlmfVecPortableSet().tlmfVecAlloc (10), std::bad_alloc);
    EXPECT_THROW (tlmfVecFastSet().tlmfVecAlloc (10), std::bad_alloc);
    EXPECT_THROW (tlmfRealloc (block, 2000), std::bad_alloc);
    EXPECT_EQ (tlmfAllocatedBytesTotal(), before + 100);
    tlmfSetAllocationFunctions (nullptr, nullptr, nullptr);

    static_cast<char*> (block)[999] = 1; // still the caller's after the failed reallocation
    tlmfFree (block);
    tlmfFree (nullptr);
}

TEST_F (AllocatorTest, WideAlignmentsAreHonoured)
{
    for (const std::uint64_t alignment : { 32u, 64u, 4096u })
        for (const std::uint64_t bytes : { 0u, 1u, 100u, 4096u })
        {
            void* block = tlmfMalloc (bytes, alignment);
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % alignment, 0u) << alignment << " " << bytes;
            block = tlmfRealloc (block, bytes + 10000); // still a valid block, maybe less aligned
            // Touches the last byte of the enlarged block, so a block that came back too short is
            // caught by a memory checker.
            static_cast<char*> (block)[bytes + 9999] = 1;
            tlmfFree (block);
        }
    void* odd = tlmfMalloc (10, 24); // not a power of two: malloc's alignment
    tlmfFree (odd);
}

TEST_F (AllocatorTest, ReallocatingToZeroBytesKeepsAValidBlock)
{
    void* block = tlmfMalloc (64, 16);
    // Standard realloc with a size of 0 may free the block and return null. Here the result has to
    // be a block that can be resized again and needs one release, so callers don't have to treat 0
    // as a special case.
    block = tlmfRealloc (block, 0);
    ASSERT_NE (block, nullptr);
    block = tlmfRealloc (block, 32);
    static_cast<char*> (block)[31] = 1;
    tlmfFree (block); // exactly one release: ASan reports a double free otherwise
}
