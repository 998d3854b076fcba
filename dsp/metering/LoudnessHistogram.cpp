/*
 * Turns counts of binned loudness values into gated energy means and percentiles. init lays out
 * the bins and tabulates one energy per bin; getGatedLoudness weights these by the counts and
 * converts the mean back to a level. getRelativeGate and getLoudnessRange both build on that mean,
 * so init has to come before the queries.
 */
#include "dsp/metering/LoudnessHistogram.h"

#include <cmath>

namespace tulmar
{

namespace
{
    constexpr float loudnessOffset = -0.691f;
    constexpr float smallestNormalFloat = 1.1754944e-38f;

    float exp10Float (float x)
    {
#if defined(__GLIBC__)
        return ::exp10f (x);
#else
        return std::pow (10.0f, x);
#endif
    }

    int roundHalfAwayFromZero (float value)
    {
        double r = (double) value;
        r += r >= 0.0 ? 0.5 : -0.5;
        // Written so that NaN fails too and gives 0, as do values outside the int range, whose
        // cast would be undefined.
        if (! (r > -2147483648.0 && r < 2147483648.0))
            return 0;
        return (int) r;
    }
} // namespace

void LoudnessHistogram::init (int resultResolutionInDecimalPlaces, float minLoudness, float maxLoudness)
{
    const auto width = (float) (1.0 / std::pow (10.0, (double) resultResolutionInDecimalPlaces));
    // Rounding absorbs the float error of the quotient: -70 to 5 at one decimal place gives 75 /
    // 0.1 = 750 bins.
    const int count = roundHalfAwayFromZero ((maxLoudness - minLoudness) / width);
    // Must run before the table is filled, which relies on numberOfBins and getBinValue for the
    // new layout.
    Histogram<int>::init (count, minLoudness, width);

    binEnergies.resize ((std::size_t) numberOfBins);
    for (int i = 0; i < numberOfBins; ++i)
        binEnergies[(std::size_t) i] = exp10Float ((getBinValue (i) + 0.691f) / 10.0f);
}

void LoudnessHistogram::release()
{
    Histogram<int>::release();
    binEnergies.clear();
}

float LoudnessHistogram::getBinEnergy (int index) const
{
    // A table whose size differs from the bin count is not used; the energy is then computed
    // directly.
    if ((std::size_t) numberOfBins == binEnergies.size())
        return binEnergies[(std::size_t) index];
    return exp10Float ((getBinValue (index) + 0.691f) / 10.0f);
}

float LoudnessHistogram::getGatedLoudness (float gateInLUFS) const
{
    throwIfNoBins();

    float total = 0.0f;
    int count = 0;
    const bool tabled = (std::size_t) numberOfBins == binEnergies.size();

    // Most bins are empty; they add exactly nothing (every bin energy is finite), so skipping them
    // leaves the sum as it is, to the bit.
    forEachNonEmptyBin (getBinIndex (gateInLUFS), [&] (int i, int n) {
        total += (float) n * (tabled ? binEnergies[(std::size_t) i] : getBinEnergy (i));
        count += n;
    });

    // Averages energies, not levels: one block at -20 and one at -30 give about -22.6, not -25.
    // The tiny addend keeps the logarithm finite for a zero mean, but 0 / 0 without blocks stays
    // NaN.
    return 10.0f * std::log10 (total / (float) count + smallestNormalFloat) + loudnessOffset;
}

float LoudnessHistogram::getRelativeGate (float absoluteGateInLUFS, float relativeGateInLU) const
{
    return getGatedLoudness (absoluteGateInLUFS) + relativeGateInLU;
}

Range<float> LoudnessHistogram::getLoudnessRange (float absoluteGateInLUFS, float relativeGateInLU,
                                                  float lowPercentile, float highPercentile) const
{
    const float mean = getGatedLoudness (absoluteGateInLUFS);
    throwIfNoBins();

    const float relativeGate = mean + relativeGateInLU;
    // The stricter gate wins: with -70 and -20, a mean of -23 gives -43, while -55 gives -75 and
    // so -70. A NaN mean fails the comparison and leaves the absolute gate.
    const float gate = relativeGate > absoluteGateInLUFS ? relativeGate : absoluteGateInLUFS;
    const int firstBin = getBinIndex (gate);

    const Section gated (*this, firstBin, numberOfBins - firstBin);
    const float low = gated.getPercentile (lowPercentile);
    const float high = gated.getPercentile (highPercentile);

    return Range<float> (low, high > low ? high : low);
}

} // namespace tulmar
