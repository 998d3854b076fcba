/*
 * Runs one set of tests over two real FFT back ends whose spectra are packed differently. A table
 * gives each back end's create and destroy entries, and a bin accessor hides the packing, so
 * expected values are written once. The fixture creates transforms through the table and destroys
 * them after each test. The tests pin down accepted sizes, sign, scale, windows, and the pairing
 * of a transform with the vector operations and destroy function of its own set.
 */
#include "dsp/framework/CtlmfFFT_If.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/framework/ErrorCodes.h"
#include "dsp/framework/VectorOperationSets.h"
#include "support/Signals.h"

using namespace tulmar;

namespace
{

/** One back end: its entries and where its layout keeps bin k. */
struct Backend
{
    const char* name;
    std::int32_t (*create) (CtlmfFFT_If**, std::int32_t, std::int32_t, std::uint32_t);
    std::int32_t (*destroy) (CtlmfFFT_If**);
    bool split;
    const VecOperationSet& (*set)();

    // Bins 0 and N/2 of a real signal have no imaginary part, so N floats hold all N/2 + 1 bins.
    // Interleaved keeps bin N/2 in slot 1, where bin 0's imaginary part would be; split keeps it
    // in slot N/2. With N = 8, bin 1 is at slots 2 and 3 when interleaved, at 1 and 5 when split.
    // k must lie in 0..N/2.
    std::complex<double> bin (const std::vector<float>& spectrum, int k) const
    {
        const int n = (int) spectrum.size(), half = n / 2;
        if (k == 0)
            return spectrum[0];
        if (k == half)
            return spectrum[split ? (size_t) half : 1];
        return split ? std::complex<double> (spectrum[(size_t) k], spectrum[(size_t) (half + k)])
                     : std::complex<double> (spectrum[(size_t) (2 * k)], spectrum[(size_t) (2 * k + 1)]);
    }
};

// The order matters: the test of mismatched destroy calls picks the other entry by index, 0 for
// interleaved and 1 for split.
const Backend backends[] = {
    { "interleaved", tlmfFFTCreatePortable, tlmfFFTDestroyPortable, false, tlmfVecPortableSet },
    { "split", tlmfFFTCreateFast, tlmfFFTDestroyFast, true, tlmfVecFastSet },
};

class RealFft : public ::testing::TestWithParam<Backend>
{
protected:
    CtlmfFFT_If* make (int frameSize, int padding, std::uint32_t window = 0)
    {
        CtlmfFFT_If* fft = nullptr;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ (GetParam().create (&fft, frameSize, padding, window), ErrorCodes::success);
        made.push_back (fft);
        return fft;
    }

    void TearDown() override
    {
        // The loop variable is a copy, so destroy clears that copy and not the entry in made. The
        // fixture is discarded right after, so the stale entries aren't used again.
        for (auto* fft : made)
            GetParam().destroy (&fft);
    }

    std::vector<CtlmfFFT_If*> made;
};

} // namespace

TEST_P (RealFft, SizesAndWindowTypesAreChecked)
{
    struct Case
    {
        int frameSize, padding;
        std::uint32_t window;
        std::int32_t expected;
    };
    // Frame sizes are powers of two from 4 up, padding factors 0 and 3 are refused, and window
    // types end at 7. Most rows break one rule and leave the other arguments valid.
    const Case cases[] = {
        { 4, 1, 0, ErrorCodes::success },          { 2, 1, 0, ErrorCodes::invalidArgument },
        { 6, 1, 0, ErrorCodes::invalidArgument },  { 12, 1, 0, ErrorCodes::invalidArgument },
        { 64, 0, 0, ErrorCodes::invalidArgument }, { 64, 3, 0, ErrorCodes::invalidArgument },
        { 64, 2, 7, ErrorCodes::success },         { 64, 1, 8, ErrorCodes::invalidArgument },
    };
    for (const auto& c : cases)
    {
        // Starts as a non-null value that is no transform, so the null check below passes on
        // failure only if create itself cleared the pointer.
        CtlmfFFT_If* fft = reinterpret_cast<CtlmfFFT_If*> (this);
        EXPECT_EQ (GetParam().create (&fft, c.frameSize, c.padding, c.window), c.expected) << c.frameSize << " " << c.padding;
        EXPECT_EQ (fft != nullptr, c.expected == ErrorCodes::success);
        GetParam().destroy (&fft);
    }
}

TEST_P (RealFft, MatchesTheDftInItsLayout)
{
    for (int n = 4; n <= 4096; n *= 2)
    {
        for (const int padding : { 1, 2 })
        {
            // The transform length is frame times padding, so the frame is n / padding. For n = 4
            // with padding 2 that would be 2, below the minimum, and the unpadded size 4 is used
            // instead. For n = 8 it is a frame of 4 padded to 8.
            auto* fft = make (n / padding < 4 ? 4 : n / padding, n / padding < 4 ? 1 : padding);
            const int length = fft->getTransformLength(), frame = fft->getFrameSize();
            const auto x = orvala::test::whiteNoise ((size_t) frame, 0.0, (std::uint32_t) length);
            std::vector<float> spectrum ((size_t) length);
            fft->forward (spectrum.data(), x.data());

            double worst = 0.0;
            for (int k = 0; k <= length / 2; ++k)
            {
                std::complex<double> expected;
                // A direct DFT in double precision. Summing over the frame is enough, since the
                // padded samples are zero, but the angle uses the full transform length.
                for (int j = 0; j < frame; ++j)
                    expected += (double) x[(size_t) j] * std::polar (1.0, -2.0 * orvala::test::pi * j * k / length);
                worst = std::max (worst, std::abs (expected - GetParam().bin (spectrum, k)));
            }
            // Rounding error grows with the number of terms, so the bound scales with length:
            // about 0.008 at 4096.
            EXPECT_LT (worst, 2e-6 * length) << length;
        }
    }
}

TEST_P (RealFft, ImpulsesGiveTheSignConvention)
{
    const int n = 64;
    auto* fft = make (n, 1);
    std::vector<float> impulse ((size_t) n, 0.0f), spectrum ((size_t) n);
    impulse[0] = 1.0f;
    fft->forward (spectrum.data(), impulse.data());
    for (int k = 0; k <= n / 2; ++k)
    {
        // A unit impulse at time 0 is 1 in every bin, which also shows that forward doesn't scale.
        EXPECT_NEAR (GetParam().bin (spectrum, k).real(), 1.0, 1e-6) << k;
        EXPECT_NEAR (GetParam().bin (spectrum, k).imag(), 0.0, 1e-6) << k;
    }

    impulse[0] = 0.0f;
    impulse[1] = 1.0f;
    fft->forward (spectrum.data(), impulse.data());
    // Delayed by one sample, bin k becomes exp (-2 pi i k / n). The negative imaginary part at bin
    // 1, about -0.098, fixes the sign of the exponent.
    EXPECT_NEAR (GetParam().bin (spectrum, 1).imag(), -std::sin (2.0 * orvala::test::pi / n), 1e-6);
}

TEST_P (RealFft, InverseReturnsNTimesTheFrame)
{
    for (const int padding : { 1, 2 })
    {
        auto* fft = make (256, padding);
        const int n = fft->getTransformLength();
        const auto x = orvala::test::whiteNoise (256, -6.0, 3);
        // The result buffer holds the 256 frame samples even when the transform is 512 long: the
        // inverse returns the frame without the padding.
        std::vector<float> spectrum ((size_t) n), back (256);
        fft->forward (spectrum.data(), x.data());
        const auto copy = spectrum;
        fft->inverse (back.data(), spectrum.data());
        // The inverse must leave its input untouched when source and destination differ.
        EXPECT_EQ (spectrum, copy);
        // The factor is the transform length, so with padding 2 it is 512, not 256. Callers divide
        // by it themselves. The tolerance carries the same factor.
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (back[(size_t) i], (float) n * x[(size_t) i], 1e-3f * n) << padding << " " << i;
    }

    // In place: dst may be src.
    auto* fft = make (32, 1);
    auto x = orvala::test::whiteNoise (32, -6.0, 4);
    std::vector<float> separate (32);
    // The separate result has to come first, because the in-place call overwrites x.
    fft->forward (separate.data(), x.data());
    fft->forward (x.data(), x.data());
    EXPECT_EQ (x, separate);
}

TEST_P (RealFft, WindowsAreAppliedToTheFrame)
{
    const int l = 64;
    std::vector<float> ones ((size_t) l, 1.0f), spectrum ((size_t) l);

    auto* hamming = make (l, 1, 3);
    // Both end points are 0.08, so the window is symmetric over the frame and not the periodic
    // form.
    EXPECT_NEAR (hamming->getWindow()[0], 0.08f, 1e-6f);
    EXPECT_NEAR (hamming->getWindow()[l - 1], 0.08f, 1e-6f);
    hamming->forward (spectrum.data(), ones.data());
    double sum = 0.0;
    for (int i = 0; i < l; ++i)
        sum += hamming->getWindow()[i];
    // For a frame of ones, bin 0 is the plain sum of the window, which proves the window reaches
    // the data.
    EXPECT_NEAR (GetParam().bin (spectrum, 0).real(), sum, 1e-4);

    auto* triangle = make (l, 1, 5);
    EXPECT_EQ (triangle->getWindow()[0], 0.0f);
    EXPECT_EQ (triangle->getWindow()[l - 1], 0.0f);
    // With an even length the peak falls between samples 31 and 32, which are therefore equal.
    EXPECT_EQ (triangle->getWindow()[l / 2 - 1], triangle->getWindow()[l / 2]);
    auto* squared = make (l, 1, 6);
    EXPECT_FLOAT_EQ (squared->getWindow()[10], triangle->getWindow()[10] * triangle->getWindow()[10]);

    auto* zero = make (l, 1, 7);
    zero->forward (spectrum.data(), ones.data());
    for (float v : spectrum)
        EXPECT_EQ (v, 0.0f);
}

TEST_P (RealFft, TheSetsSpectrumOperationsReadItsLayout)
{
    // The set that makes the transform reads its spectrum: magnitudes of bins 0..N/2-1.
    auto* fft = make (128, 1);
    EXPECT_EQ (GetParam().set().tlmfFFTCreate, GetParam().create);
    const auto x = orvala::test::whiteNoise (128, -6.0, 5);
    std::vector<float> spectrum (128), magnitude (64);
    fft->forward (spectrum.data(), x.data());
    // 64 is N/2, so bin N/2 is left out. Bin 0 is the delicate one: the slot where its imaginary
    // part would be holds bin N/2 and mustn't enter the magnitude.
    GetParam().set().tlmfSpecMagnitude (magnitude.data(), spectrum.data(), 64);
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR (magnitude[(size_t) k], std::abs (GetParam().bin (spectrum, k)), 1e-4) << k;
    // For bin 3 of 64: split gives 64 + 3 = 67, interleaved 2 x 3 + 1 = 7.
    EXPECT_EQ (GetParam().set().tlmfSpecImagIndex (3, 64), GetParam().split ? 67 : 7);
}

TEST_P (RealFft, DestroyedOnlyByItsOwnSet)
{
    const auto& other = backends[GetParam().split ? 0 : 1];
    CtlmfFFT_If* fft = nullptr;
    ASSERT_EQ (GetParam().create (&fft, 16, 1, 0), ErrorCodes::success);
    // The wrong set refuses and leaves the pointer alone, so the owner can still release the
    // transform.
    EXPECT_EQ (other.destroy (&fft), ErrorCodes::invalidArgument);
    EXPECT_NE (fft, nullptr);
    EXPECT_EQ (GetParam().destroy (&fft), ErrorCodes::success);
    EXPECT_EQ (fft, nullptr);
    // The successful call nulled the pointer, so a repeated destroy is an error result and not a
    // double free.
    EXPECT_EQ (GetParam().destroy (&fft), ErrorCodes::invalidArgument);
}

// The back end's name becomes the suffix of each test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Layouts, RealFft, ::testing::ValuesIn (backends),
                          [] (const auto& info) { return std::string (info.param.name); });
