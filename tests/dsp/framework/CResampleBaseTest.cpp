#include "dsp/framework/CResampleBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "dsp/framework/ErrorCodes.h"
#include "support/Signals.h"

using namespace tulmar;

namespace
{

struct Destroy
{
    void operator() (CResampleBase* p) const { CResampleBase::destroy (&p); }
};
using Converter = std::unique_ptr<CResampleBase, Destroy>;

Converter make (std::int32_t l, std::int32_t maxFrames, std::int32_t channels = 1)
{
    CResampleBase* p = nullptr;
    EXPECT_EQ (CResampleBase::create (&p, l, maxFrames, channels, 0, true), ErrorCodes::success);
    return Converter (p);
}

/** Output counts of consecutive calls of `block` frames each. */
std::vector<int> counts (CResampleBase& c, int block, int calls, float inRate, float outRate)
{
    std::vector<float> in ((size_t) block, 0.25f), out ((size_t) block * 8 + 64);
    std::vector<int> result;
    for (int i = 0; i < calls; ++i)
        result.push_back (c.process (in.data(), out.data(), 1, block, inRate, outRate));
    return result;
}

} // namespace

TEST (CResampleBase, CreationChecksItsArguments)
{
    CResampleBase* p = reinterpret_cast<CResampleBase*> (0x1);
    EXPECT_EQ (CResampleBase::create (&p, 0, 512, 1, 0, true), ErrorCodes::invalidArgument);
    EXPECT_EQ (p, nullptr);
    EXPECT_EQ (CResampleBase::create (&p, 121, 512, 1, 0, true), ErrorCodes::invalidArgument);
    EXPECT_EQ (CResampleBase::create (&p, 8, 512, 1, 2, true), ErrorCodes::invalidArgument);
    // The 16-bit format is not offered; channel counts and sizes must describe a buffer.
    EXPECT_EQ (CResampleBase::create (&p, 8, 512, 1, 1, true), ErrorCodes::invalidArgument);
    EXPECT_EQ (CResampleBase::create (&p, 8, 512, 0, 0, true), ErrorCodes::invalidArgument);
    EXPECT_EQ (CResampleBase::create (&p, 8, -1, 1, 0, true), ErrorCodes::invalidArgument);
    EXPECT_EQ (p, nullptr);

    auto c = make (1, 16);
    EXPECT_EQ (c->setGain (0.0f), ErrorCodes::invalidArgument);
    EXPECT_EQ (c->setGain (-1.0f), ErrorCodes::invalidArgument);
    EXPECT_EQ (c->setGain (0.5f), ErrorCodes::success);

    CResampleBase* none = nullptr;
    EXPECT_EQ (CResampleBase::destroy (&none), ErrorCodes::success);
}

TEST (CResampleBase, CountSequences)
{
    struct Case
    {
        const char* name;
        int block, calls;
        float inRate, outRate;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "unity", 512, 4, 48000.0f, 48000.0f, { 494, 512, 512, 512 } },
        { "44.1 to 48 kHz", 441, 4, 44100.0f, 48000.0f, { 461, 480, 480, 480 } },
        { "short first call", 10, 6, 48000.0f, 48000.0f, { 0, 10, 2, 10, 10, 10 } },
        { "48 to 16 kHz", 3072, 3, 48000.0f, 16000.0f, { 1015, 1024, 1024 } },
    };
    for (const auto& c : cases)
    {
        auto converter = make (8, 4096);
        EXPECT_EQ (counts (*converter, c.block, c.calls, c.inRate, c.outRate), c.expected) << c.name;
    }

    // From the third 10-frame call on exactly 10 k - 18 frames have come out after k calls.
    auto converter = make (8, 16);
    const auto tens = counts (*converter, 10, 50, 1.0f, 1.0f);
    for (int k = 3; k <= 50; ++k)
        EXPECT_EQ (std::accumulate (tens.begin(), tens.begin() + k, 0), 10 * k - 18) << k;
}

TEST (CResampleBase, LookAheadGrowsWhenDownsampling)
{
    auto c = make (8, 512);
    EXPECT_EQ (c->getLatency (48000.0f, 48000.0f), 18);
    EXPECT_EQ (c->getLatency (48000.0f, 16000.0f), 28);
    EXPECT_EQ (c->getNumOutputFrames (512, 48000.0f, 16000.0f), 162);
    counts (*c, 512, 1, 48000.0f, 16000.0f);
    // Grown for good: even a unity ratio now reports the larger look-ahead.
    EXPECT_EQ (c->getLatency (48000.0f, 48000.0f), 28);

    auto l16 = make (16, 512);
    EXPECT_EQ (l16->getRequiredInputFramesToLength (160, 48000.0f, 16000.0f), 532);
    EXPECT_EQ (l16->getLatency (48000.0f, 16000.0f), 52);
}

TEST (CResampleBase, UnityRatioIsTheSymmetricTableFir)
{
    auto c = make (8, 512);
    ASSERT_EQ (c->setGain (1.0f), ErrorCodes::success);
    const float* imp = static_cast<CResampleFloat&> (*c).getFilterTable();
    const auto x = orvala::test::whiteNoise (1024, -6.0);
    std::vector<float> y (1024);
    int produced = c->process (x.data(), y.data(), 1, 512, 1.0f, 1.0f);
    produced += c->process (x.data() + 512, y.data() + produced, 1, 512, 1.0f, 1.0f);
    ASSERT_EQ (produced, 1006);

    auto in = [&] (int i) { return i >= 0 && i < 1024 ? x[(size_t) i] : 0.0f; };
    for (int k = 0; k < produced; ++k)
    {
        float left = 0.0f, right = 0.0f;
        for (int m = 0; m < 8; ++m)
            left += imp[256 * m] * in (k - m);
        for (int m = 1; m < 8; ++m)
            right += imp[256 * m] * in (k + m);
        ASSERT_EQ (y[(size_t) k], (left + right) * 1.0f) << k;
    }
}

TEST (CResampleBase, DownsampledToneKeepsLevelAndTime)
{
    // 48 kHz to 16 kHz in uneven blocks: a 1 kHz tone keeps its level and its phase (output
    // sample k belongs to input time 3 k).
    auto c = make (16, 1000);
    c->setGain (1.0f);
    const auto x = orvala::test::sine (48000.0, 0.5, 1000.0, -6.0);
    std::vector<float> y;
    std::vector<float> out (1000);
    const int blocks[] = { 1000, 17, 480, 999, 3, 640 };
    size_t at = 0;
    for (int i = 0; at + 1000 <= x.size(); ++i)
    {
        const int n = blocks[i % 6];
        const int made = c->process (x.data() + at, out.data(), 1, n, 48000.0f, 16000.0f);
        y.insert (y.end(), out.begin(), out.begin() + made);
        at += (size_t) n;
    }
    const double gain = orvala::test::dbToGain (-6.0);
    for (size_t k = 100; k < y.size(); ++k)
        ASSERT_NEAR (y[k], gain * std::sin (2.0 * orvala::test::pi * 1000.0 * 3.0 * (double) k / 48000.0), 2e-3) << k;
}

TEST (CResampleBase, OffsetAndPrefillPlaceTheFirstOutput)
{
    // A slow ramp: with an offset of 0.5 frames every output lies half a frame later.
    std::vector<float> ramp (600);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.001f * (float) i;
    auto c = make (16, 600);
    c->setGain (1.0f);
    c->resetWithOffset (0.5f, 1.0f, 1.0f);
    std::vector<float> y (600);
    const int made = c->process (ramp.data(), y.data(), 1, 600, 1.0f, 1.0f);
    ASSERT_EQ (made, 600 - 34);
    for (int k = 20; k < made; ++k)
        EXPECT_NEAR (y[(size_t) k], 0.001f * ((float) k + 0.5f), 2e-5f) << k;

    // A prefilled history gives a steady start instead of a ramp-in from zeros.
    const int prefill = c->getLatency (1.0f, 1.0f);
    std::vector<float> ones (600, 1.0f);
    c->resetWithOffset (0.0f, 1.0f, 1.0f);
    EXPECT_EQ (c->preloadHistory (ones.data(), 1, prefill), prefill);
    c->process (ones.data(), y.data(), 1, 600, 1.0f, 1.0f);
    EXPECT_NEAR (y[0], 1.0f, 2e-3f);

    c->reset();
    c->process (ones.data(), y.data(), 1, 600, 1.0f, 1.0f);
    EXPECT_GT (std::fabs (y[0] - 1.0f), 0.02f);
}

TEST (CResampleBase, ProcessToLengthStagesTheSurplus)
{
    auto c = make (8, 4096);
    std::vector<float> in (4096, 0.5f), out (8192);

    // More output asked for than one call makes: the smaller count, nothing staged.
    EXPECT_EQ (c->processToLength (in.data(), out.data(), 1, 100, 200, 1.0f, 1.0f), 82);
    EXPECT_EQ (c->getRequiredInputFramesToLength (100, 1.0f, 1.0f), 100);

    // A call that makes 300 for a request of 100 stages 200 and hands them out first.
    EXPECT_EQ (c->processToLength (in.data(), out.data(), 1, 300, 100, 1.0f, 1.0f), 100);
    EXPECT_EQ (c->getRequiredInputFramesToLength (100, 1.0f, 1.0f), 0);
    EXPECT_EQ (c->processToLength (in.data(), out.data(), 1, 0, 150, 1.0f, 1.0f), 150);

    // A surplus far beyond the requested block plus slack grows the staging buffer instead of
    // overrunning it.
    EXPECT_EQ (c->processToLength (in.data(), out.data(), 1, 4096, 10, 1.0f, 1.0f), 10);
    EXPECT_EQ (c->processToLength (in.data(), out.data(), 1, 0, 8192, 1.0f, 1.0f), 50 + 4096 - 10);
}

TEST (CResampleBase, PhaseTablesAndVectorSumsGiveTheSameOutputsBitForBit)
{
    // Whole-step ratios (1, 2, 3, 4, 6, 24, and 48, beyond what the vector sums take) take the
    // phase tables, one channel alone also the vector sums; the others the plain path on every
    // side. Random noise in random block sizes, a fractional start offset (a phase other than 0)
    // and several channels.
    struct Case
    {
        std::int32_t length;
        float inRate, outRate, offset;
        std::int32_t channels;
    };
    const Case cases[] = { { 3, 48000.0f, 16000.0f, 0.0f, 1 },  { 3, 48000.0f, 16000.0f, 0.37f, 2 },
                           { 16, 32000.0f, 16000.0f, 0.0f, 1 }, { 3, 96000.0f, 16000.0f, 0.81f, 1 },
                           { 8, 48000.0f, 48000.0f, 0.5f, 1 },  { 3, 44100.0f, 16000.0f, 0.0f, 1 },
                           { 3, 16000.0f, 48000.0f, 0.0f, 1 },  { 3, 64000.0f, 16000.0f, 0.25f, 1 },
                           { 3, 384000.0f, 16000.0f, 0.0f, 1 }, { 3, 768000.0f, 16000.0f, 0.5f, 1 } };
    constexpr int maxFrames = 2000;
    std::mt19937 random (11);

    for (const auto& test : cases)
    {
        SCOPED_TRACE (testing::Message() << "L " << test.length << ", " << test.inRate << " -> " << test.outRate
                                         << ", offset " << test.offset << ", " << test.channels << " channels");
        auto plain = make (test.length, maxFrames, test.channels);
        auto tabled = make (test.length, maxFrames, test.channels);
        auto summed = make (test.length, maxFrames, test.channels);
        static_cast<CResampleFloat&> (*plain).setPhaseTablesEnabled (false);
        static_cast<CResampleFloat&> (*tabled).setVectorSumsEnabled (false);
        for (auto* c : { plain.get(), tabled.get(), summed.get() })
            c->resetWithOffset (test.offset, test.inRate, test.outRate);

        const auto noise = orvala::test::whiteNoise ((size_t) maxFrames * (size_t) test.channels, -1.0, random());
        std::vector<float> expected ((size_t) maxFrames * 8 * (size_t) test.channels), actual (expected.size());
        for (int call = 0; call < 60; ++call)
        {
            const int frames = (int) (random() % maxFrames);
            const int made = plain->process (noise.data(), expected.data(), test.channels, frames, test.inRate, test.outRate);
            for (auto* c : { tabled.get(), summed.get() })
            {
                ASSERT_EQ (c->process (noise.data(), actual.data(), test.channels, frames, test.inRate, test.outRate), made);
                for (size_t i = 0; i < (size_t) made * (size_t) test.channels; ++i)
                    ASSERT_EQ (actual[i], expected[i]) << (c == summed.get() ? "vector sums" : "tables") << ", call " << call
                                                       << ", sample " << i;
            }
        }
    }
}
