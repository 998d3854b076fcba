/*
 * Checks a histogram of loudness values with fixed-width bins and the statistics read from its
 * counts: percentiles, energy means above a gate and the loudness range. Values are rounded to a
 * bin, so results are those of the bins rather than of the exact inputs. Bins must be set up by
 * init before values are added; clear empties the counts but keeps the bins, and release removes
 * them. The last test compares the visit of non-empty bins with a plain scan.
 */
#include "dsp/metering/LoudnessHistogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using tulmar::LoudnessHistogram;

// Another exception type is not caught here and fails the test through GoogleTest.
template <typename Exception, typename Function>
void expectThrowWithText (Function&& f, const std::string& text)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    }
    catch (const Exception& e)
    {
        EXPECT_EQ (std::string (e.what()), text);
    }
}

TEST (LoudnessHistogram, BinGeometryFollowsTheResolution)
{
    // The bin count is (max - min) * 10^decimals, for example (80 + 81) * 10 = 1610.
    struct Case { int decimals; float min, max; int bins; float width; };
    for (const auto& c : { Case { 1, -81.0f, 80.0f, 1610, 0.1f },
                           Case { 1, -91.0f, 90.0f, 1810, 0.1f },
                           Case { 2, -82.0f, 80.0f, 16200, 0.01f } })
    {
        LoudnessHistogram h;
        h.init (c.decimals, c.min, c.max);
        EXPECT_EQ (h.getNumberOfBins(), c.bins);
        EXPECT_EQ (h.getBinWidth(), c.width);
        EXPECT_EQ (h.getMinValue(), c.min);
    }
}

TEST (LoudnessHistogram, BinIndexRoundsHalfAwayFromZeroAndClamps)
{
    tulmar::Histogram<int> h;
    h.init (10, 0.0f, 1.0f);
    // With width 1 and minimum 0 the index is the rounded value; -0.5 rounds to -1 and is clamped
    // to 0.
    EXPECT_EQ (h.getBinIndex (2.5f), 3);
    EXPECT_EQ (h.getBinIndex (2.49f), 2);
    EXPECT_EQ (h.getBinIndex (-0.5f), 0);
    EXPECT_EQ (h.getBinIndex (-1000.0f), 0);
    EXPECT_EQ (h.getBinIndex (9.4f), 9);
    EXPECT_EQ (h.getBinIndex (1.0e9f), 9);

    // Values whose index does not fit an int: no undefined conversion, the nearest end.
    EXPECT_EQ (h.getBinIndex (std::numeric_limits<float>::infinity()), 9);
    EXPECT_EQ (h.getBinIndex (-std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ (h.getBinIndex (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (h.getBinIndex (std::numeric_limits<float>::max()), 9);
    EXPECT_EQ (h.getBinIndex (std::numeric_limits<float>::lowest()), 0);

    // Such values are counted in the bin getBinIndex names, not dropped.
    h.addValue (std::numeric_limits<float>::quiet_NaN());
    h.addValue (std::numeric_limits<float>::infinity());
    EXPECT_EQ (h.getCount (0), 1);
    EXPECT_EQ (h.getCount (9), 1);
}

TEST (LoudnessHistogram, PercentilesWalkTheCounts)
{
    tulmar::Histogram<int> h;
    h.init (10, 0.0f, 1.0f);
    for (float v : { 2.0f, 3.0f, 3.0f, 7.0f })
        h.addValue (v);

    // The result is the first bin where the running count reaches the percentage of the 4 values:
    // 25 % needs 1 and stops at 2, 50 % and 75 % need 2 and 3 and stop at 3, 100 % needs 4 and
    // stops at 7.
    EXPECT_EQ (h.getPercentile (0.0f), 0.0f); // bin 0, although empty
    EXPECT_EQ (h.getPercentile (25.0f), 2.0f);
    EXPECT_EQ (h.getPercentile (50.0f), 3.0f);
    EXPECT_EQ (h.getPercentile (75.0f), 3.0f);
    EXPECT_EQ (h.getPercentile (100.0f), 7.0f);

    expectThrowWithText<std::invalid_argument> ([&] { h.getPercentile (100.5f); },
                                                "Percentage must be between 0.f and 100.f");
    // A NaN passes the percentage check, since its comparisons are false, and is refused only at
    // the bin index.
    expectThrowWithText<std::invalid_argument> ([&] { h.getPercentile (std::nanf ("")); }, "binIndex out of range");

    // The bins remain, so the error is the one for an empty histogram.
    h.clear();
    expectThrowWithText<std::runtime_error> ([&] { h.getPercentile (50.0f); },
                                             "Cannot compute a percentile of an empty histogram.");
}

TEST (LoudnessHistogram, ErrorsAndNotSetUpState)
{
    LoudnessHistogram h;
    expectThrowWithText<std::runtime_error> ([&] { h.addValue (-23.0f); }, "histogram does not contain any bins");
    expectThrowWithText<std::runtime_error> ([&] { h.getGatedLoudness (-70.0f); }, "histogram does not contain any bins");
    expectThrowWithText<std::runtime_error> ([&] { h.getPercentile (10.0f); }, "histogram does not contain any bins");

    h.init (1, -80.0f, 0.0f);
    h.addValue (-20.0f);
    // The qualified name reaches the base class init, which takes a bin count, a minimum and a
    // width.
    expectThrowWithText<std::invalid_argument> ([&] { h.tulmar::Histogram<int>::init (10, 0.0f, 0.0f); },
                                                "binWidth must be greater than 0.");
    expectThrowWithText<std::invalid_argument> ([&] { h.tulmar::Histogram<int>::init (0, 0.0f, 1.0f); },
                                                "numberOfBins must be greater than 0.");
    EXPECT_EQ (h.getNumberOfBins(), 800); // a failed init keeps the old bins
    EXPECT_EQ (h.getCountFrom (0), 1);

    // Valid bins are 0 to 799.
    expectThrowWithText<std::invalid_argument> ([&] { tulmar::Histogram<int>::Section (h, 800, 1); },
                                                "binIndex out of range");
    h.release();
    EXPECT_FALSE (h.hasBins());
}

TEST (LoudnessHistogram, GatedMeansUseEnergiesOfTheBins)
{
    LoudnessHistogram h;
    h.init (1, -80.0f, 0.0f);

    h.addValue (-23.0f);
    EXPECT_NEAR (h.getGatedLoudness (-70.0f), -23.0f, 1.0e-4f);

    // Two blocks 10 LU apart: the energy mean, not the mean of the values.
    h.addValue (-33.0f);
    // About -25.6, whereas the mean of the two values would be -28.
    const double expected = 10.0 * std::log10 ((std::pow (10.0, -2.3) + std::pow (10.0, -3.3)) / 2.0);
    EXPECT_NEAR (h.getGatedLoudness (-70.0f), expected, 1.0e-3);
    EXPECT_NEAR (h.getRelativeGate (-70.0f, -10.0f), expected - 10.0, 1.0e-3);

    // Only blocks at or above the gate's bin count; none there gives NaN.
    EXPECT_NEAR (h.getGatedLoudness (-25.0f), -23.0f, 1.0e-4f);
    EXPECT_TRUE (std::isnan (h.getGatedLoudness (-10.0f)));
}

TEST (LoudnessHistogram, LoudnessRangeIsGatedRelativeAndAbsolute)
{
    LoudnessHistogram h;
    h.init (1, -90.0f, 0.0f);

    // 100 short-term blocks from -40 to -20.2 LUFS plus silence that the absolute gate drops.
    for (int i = 0; i < 100; ++i)
        h.addValue (-40.0f + 0.2f * (float) i);
    // -85 lies below the gate of -70, so the percentiles count 100 values, not 150.
    for (int i = 0; i < 50; ++i)
        h.addValue (-85.0f);

    const auto range = h.getLoudnessRange (-70.0f, -20.0f, 10.0f, 95.0f);
    ASSERT_TRUE (range.start.hasValue() && range.end.hasValue());
    // The 10th of the 100 values is -40 + 9 * 0.2 = -38.2 and the 95th is -40 + 94 * 0.2 = -21.2.
    // Their energy mean near -26.8 puts the relative gate near -46.8, below the whole ramp.
    EXPECT_NEAR (*range.start, -38.2f, 1.0e-4f);
    EXPECT_NEAR (*range.end, -21.2f, 1.0e-4f);
}

} // namespace

TEST (LoudnessHistogram, NonEmptyBinsAreVisitedInOrderWhateverWasAddedAndRemoved)
{
    // Random additions and removals (also of values whose bin is empty, and down to zero), a
    // clear and a new set-up: the bins visited from any first index, across the 64-bin words, are
    // exactly the non-empty ones in ascending order, for the histogram and for a section of it.
    LoudnessHistogram histogram;
    histogram.init (1, -70.0f, 0.0f); // 700 bins
    std::mt19937 random (3);
    // Wider than the histogram on both sides, so the end bins also collect clamped values.
    std::uniform_real_distribution<float> loudness (-75.0f, 5.0f);

    const auto expectVisits = [&] (const tulmar::Histogram<int>& h, int first) {
        std::vector<std::pair<int, int>> visited, expected;
        h.forEachNonEmptyBin (first, [&] (int i, int n) { visited.emplace_back (i, n); });
        // The expected list asks getCount bin by bin; a negative first bin means 0.
        for (int i = std::max (first, 0); i < h.getNumberOfBins(); ++i)
            if (h.getCount (i) != 0)
                expected.emplace_back (i, h.getCount (i));
        EXPECT_EQ (visited, expected) << "from bin " << first;
    };

    std::vector<float> added;
    for (int round = 0; round < 2000; ++round)
    {
        if (round == 1200)
        {
            histogram.clear();
            // Emptied together with the counts, or later removals would name values no longer
            // stored.
            added.clear();
        }
        if (round == 1600)
        {
            // Now 5000 bins of 0.01.
            histogram.init (2, -60.0f, -10.0f);
            added.clear();
        }
        if (! added.empty() && random() % 3 == 0)
        {
            const auto at = random() % added.size();
            histogram.removeValue (added[at]);
            added.erase (added.begin() + (std::ptrdiff_t) at);
        }
        else if (random() % 10 == 0)
        {
            // This can also take out a value still listed in added, so added only supplies values
            // and is no record of the counts.
            histogram.removeValue (loudness (random)); // perhaps an empty bin: stays empty
        }
        else
        {
            added.push_back (loudness (random));
            histogram.addValue (added.back());
        }
        // The starting points lie around the word boundaries at 64 and 128 and reach one past the
        // last bin, where nothing may be visited.
        if (round % 97 == 0)
            for (int first : { -3, 0, 63, 64, 65, 127, 128, 350, histogram.getNumberOfBins() - 1, histogram.getNumberOfBins() })
                expectVisits (histogram, first);
    }
    // Starting at bin 65, the section is not aligned to the 64-bin words.
    const tulmar::Histogram<int>::Section section (histogram, 65, 300);
    for (int first : { 0, 1, 70 })
        expectVisits (section, first);
}
