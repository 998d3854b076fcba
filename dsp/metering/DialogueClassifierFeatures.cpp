#include "dsp/metering/DialogueClassifierFeatures.h"

#include <cmath>

namespace tulmar::Metering::DialogueClassifierFeatures
{
namespace
{

// Rotation per step of the twiddle factor for each span s = 4, 8, ..., 1024:
// cos (2 pi / s) and -sin (2 pi / s) in single precision.
struct Rotation
{
    float cosine, sine;
};

constexpr Rotation rotations[] = {
    { 0.0f, -1.0f },                        // s = 4
    { 0.707106769f, -0.707106769f },        // 8
    { 0.923879504f, -0.382683426f },        // 16
    { 0.980785251f, -0.195090324f },        // 32
    { 0.99518472f, -0.0980171412f },        // 64
    { 0.99879545f, -0.0490676761f },        // 128
    { 0.999698818f, -0.024541229f },        // 256
    { 0.999924719f, -0.0122715384f },       // 512
    { 0.999981165f, -0.00613588467f },      // 1024
};

// Hamming windows with the half-sample offset, rounded from double precision once at start-up.
struct Windows
{
    float w512[512];
    float w1024[1024];

    Windows()
    {
        fill (w512, 512);
        fill (w1024, 1024);
    }

    static void fill (float* w, int size)
    {
        const double twoPi = 6.283185307179586476925286766559;
        for (int n = 0; n < size; ++n)
            w[n] = (float) (0.54 - 0.46 * std::cos (twoPi * ((double) n + 0.5) / (double) size));
    }
};

const Windows windows;

template <typename T, int Size>
void writeRing (T (&ring)[Size], std::int32_t& next, T value)
{
    ring[next] = value;
    next = (next + 1) % Size;
}

float ringSum (const float* ring, int size)
{
    float sum = 0.0f;
    for (int i = 0; i < size; ++i)
        sum += ring[i];
    return sum;
}

float ringSum (const std::int32_t* ring, int size)
{
    float sum = 0.0f;
    for (int i = 0; i < size; ++i)
        sum += (float) ring[i];
    return sum;
}

float largestMagnitude (const float* x, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::fabs (x[i]);
        if (a > peak)
            peak = a;
    }
    return peak;
}

// Power of every bin into the real array, imaginary parts cleared: the next forward transform
// then yields n times the circular autocorrelation.
void powerSpectrumInPlace (float* re, float* im, int n)
{
    for (int k = 0; k < n; ++k)
    {
        re[k] = re[k] * re[k] + im[k] * im[k];
        im[k] = 0.0f;
    }
}

} // namespace

int fft (float* re, float* im, int n)
{
    int log2n = 0;
    while ((1 << log2n) < n && log2n < 11)
        ++log2n;
    if (n < 2 || n > 1024 || (1 << log2n) != n)
        return -1;

    for (int span = n, stage = log2n - 2; span >= 4; span >>= 1, --stage)
    {
        const int half = span / 2;
        const Rotation rotation = rotations[stage];
        float wr = 1.0f, wi = 0.0f;

        for (int t = 0; t < half; ++t)
        {
            for (int j = t; j < n; j += span)
            {
                const int k = j + half;
                const float ar = re[j] - re[k];
                const float ai = im[j] - im[k];
                re[j] = re[j] + re[k];
                im[j] = im[j] + im[k];
                re[k] = ar * wr - ai * wi;
                im[k] = ar * wi + ai * wr;
            }
            const float nextWr = wr * rotation.cosine - wi * rotation.sine;
            wi = wr * rotation.sine + wi * rotation.cosine;
            wr = nextWr;
        }
    }

    for (int j = 0; j < n; j += 2)
    {
        const float ar = re[j], ai = im[j];
        re[j] = ar + re[j + 1];
        im[j] = ai + im[j + 1];
        re[j + 1] = ar - re[j + 1];
        im[j + 1] = ai - im[j + 1];
    }

    for (int i = 0, j = 0; i < n; ++i)
    {
        if (i < j)
        {
            const float tr = re[i], ti = im[i];
            re[i] = re[j];
            im[i] = im[j];
            re[j] = tr;
            im[j] = ti;
        }
        int bit = n >> 1;
        while (bit > 0 && (j & bit) != 0)
        {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    return 0;
}

const float* window512()
{
    return windows.w512;
}

const float* window1024()
{
    return windows.w1024;
}

float quarterHopEnergy (const float* x)
{
    float sum = 0.0f;
    for (int i = 0; i < quarterHopSize; ++i)
        sum += x[i] * x[i];
    return sum / 256.0f;
}

float quarterHopVariance (const float* x)
{
    float sum = 0.0f;
    for (int i = 0; i < quarterHopSize; ++i)
        sum += x[i];
    const float mean = sum / 256.0f;

    float squares = 0.0f;
    for (int i = 0; i < quarterHopSize; ++i)
    {
        const float d = x[i] - mean;
        squares += d * d;
    }
    return squares / 256.0f;
}

std::int32_t zeroCrossings (const float* x, std::int32_t& sign)
{
    std::int32_t count = 0;
    for (int i = 0; i < quarterHopSize; ++i)
    {
        if (sign == 0 && x[i] < 0.0f)
        {
            sign = 1;
            ++count;
        }
        else if (sign == 1 && x[i] > 0.0f)
        {
            sign = 0;
            ++count;
        }
    }
    return count;
}

float spectralSlope (const float* y)
{
    float sumY = 0.0f, sumKY = 0.0f;
    for (int k = 0; k < 256; ++k)
    {
        sumKY += (float) k * y[k];
        sumY += y[k];
    }
    // 32640 = sum of k, 357908480 = 256 x sum of k^2 - (sum of k)^2, for k = 0..255.
    return (256.0f * sumKY - 32640.0f * sumY) / 357908480.0f;
}

void updateSpectralFlux (SpectralFluxState& s, const float* hop)
{
    const float peak = std::fmax (1.0f, largestMagnitude (hop, hopSize));
    const float* w = windows.w1024;
    for (int n = 0; n < hopSize; ++n)
    {
        s.re[n] = (hop[n] / peak) * w[n];
        s.im[n] = 0.0f;
    }
    fft (s.re, s.im, hopSize);

    // Magnitudes of bins 0..511 go into the real array.
    float sumOfSquares = 0.0f;
    for (int k = 0; k < 512; ++k)
    {
        const float power = s.re[k] * s.re[k] + s.im[k] * s.im[k];
        const float magnitude = power > 0.0f ? std::sqrt (power) : 0.0f;
        s.re[k] = magnitude;
        sumOfSquares += magnitude * magnitude + s.previousMagnitude[k] * s.previousMagnitude[k];
    }
    const float meanSquare = sumOfSquares / 1024.0f;
    const float d = meanSquare > 0.0f ? std::sqrt (meanSquare) : 1.0f;

    float flux = 0.0f;
    for (int k = 0; k < 512; ++k)
    {
        // Bins 7..499: 109 Hz to 7.8 kHz.
        const float diff = (k >= 7 && k <= 499) ? (s.re[k] - s.previousMagnitude[k]) / d : 0.0f;
        flux += diff * diff;
        s.previousMagnitude[k] = s.re[k];
    }
    writeRing (s.flux, s.next, flux);
}

void updateSlopeSkew (SlopeSkewState& s, const float* x)
{
    float absoluteSum = 0.0f;
    for (int i = 0; i < halfHopSize; ++i)
        absoluteSum += std::fabs (x[i]);

    // A mean level below 10 steps counts as flat; the peak history is left alone.
    if (absoluteSum < 5120.0f)
    {
        writeRing (s.slopes, s.next, 0.0f);
        return;
    }

    float sum = 0.0f;
    for (int i = 0; i < halfHopSize; ++i)
        sum += x[i];
    const float mean = sum / 512.0f;

    writeRing (s.peaks, s.peakNext, std::fmax (1.0f, largestMagnitude (x, halfHopSize)));
    const float norm = std::fmax (1.0f, largestMagnitude (s.peaks, 16));

    const float* w = windows.w512;
    for (int n = 0; n < halfHopSize; ++n)
    {
        s.re[n] = ((x[n] - mean) * w[n]) / norm;
        s.im[n] = 0.0f;
    }
    fft (s.re, s.im, halfHopSize);

    // Level in dB of bins 0..255, written over the real parts.
    for (int k = 0; k < 256; ++k)
    {
        const float power = s.re[k] * s.re[k] + s.im[k] * s.im[k];
        s.re[k] = power > 0.0f ? 10.0f * std::log10 (power) : -120.0f;
    }
    writeRing (s.slopes, s.next, spectralSlope (s.re));
}

void updateEnergyDipCount (EnergyDipCountState& s, float energy)
{
    writeRing (s.energies, s.next, energy);
}

void updateZeroCrossingSkewness (ZeroCrossingSkewnessState& s, const float* x)
{
    writeRing (s.counts, s.next, zeroCrossings (x, s.sign));
}

void updateZeroCrossingMedianRatio (ZeroCrossingMedianRatioState& s, const float* x)
{
    writeRing (s.counts, s.next, zeroCrossings (x, s.sign));
}

void updateVariancePeriodicity (VariancePeriodicityState& s, float variance)
{
    writeRing (s.variances, s.next, variance);
}

void updateEnergyPeriodicity (EnergyPeriodicityState& s, float energy)
{
    writeRing (s.energies, s.next, energy);
}

float summariseSpectralFlux (const SpectralFluxState& s)
{
    const float mean = ringSum (s.flux, 32) / 32.0f;
    return mean > 0.0f ? (float) std::log ((double) mean) : 0.0f;
}

float summariseSlopeSkew (const SlopeSkewState& s)
{
    const float mean = ringSum (s.slopes, 64) / 64.0f;
    float cubes = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float d = s.slopes[i] - mean;
        cubes += d * d * d;
    }
    const float m3 = cubes / 64.0f;
    if (m3 == 0.0f || std::isnan (m3))
        return 0.0f;
    return (float) std::log (std::fabs ((double) m3));
}

float summariseEnergyDipCount (const EnergyDipCountState& s)
{
    const float mean = ringSum (s.energies, 128) / 128.0f;
    // Slot order, not time order: the pair (slot 127, slot 0) is never counted.
    int dips = 0;
    for (int i = 1; i < 128; ++i)
        if (4.0f * s.energies[i - 1] > mean && mean > 4.0f * s.energies[i])
            ++dips;
    return (float) dips;
}

float summariseZeroCrossingSkewness (const ZeroCrossingSkewnessState& s)
{
    const float mean = ringSum (s.counts, 128) / 128.0f;
    float squares = 0.0f, cubes = 0.0f;
    for (int i = 0; i < 128; ++i)
    {
        const float d = (float) s.counts[i] - mean;
        squares += d * d;
        cubes += d * d * d;
    }
    const float m2 = squares / 128.0f;
    const float m3 = cubes / 128.0f;
    if (m3 == 0.0f || std::isnan (m3) || ! (m2 > 0.0f))
        return 0.0f;
    return m3 / (std::sqrt (m2) * m2);
}

float summariseZeroCrossingMedianRatio (ZeroCrossingMedianRatioState& s)
{
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i)
    {
        s.sortArea[i] = (float) s.counts[i];
        sum += s.sortArea[i];
    }

    // Selection sort, descending; the first of equal values wins.
    for (int j = 0; j < 127; ++j)
    {
        float largest = -1e36f;
        int at = j;
        for (int i = j; i < 128; ++i)
        {
            if (s.sortArea[i] > largest)
            {
                largest = s.sortArea[i];
                at = i;
            }
        }
        const float swapped = s.sortArea[j];
        s.sortArea[j] = s.sortArea[at];
        s.sortArea[at] = swapped;
    }

    const float mean = sum / 128.0f;
    if (mean == 0.0f)
        return 0.0f;
    return (s.sortArea[63] + s.sortArea[64]) * 0.5f / mean;
}

float summariseVariancePeriodicity (VariancePeriodicityState& s)
{
    const float mean = ringSum (s.variances, 128) / 128.0f;
    if (! (mean > 0.0f))
        return 0.0f;

    float normalisedSum = 0.0f;
    for (int i = 0; i < 128; ++i)
        normalisedSum += s.variances[i] / mean;
    const float normalisedMean = normalisedSum / 128.0f;

    for (int k = 0; k < 128; ++k)
    {
        s.re[k] = s.variances[(s.next + k) % 128] / mean - normalisedMean;
        s.im[k] = 0.0f;
    }
    for (int k = 128; k < 256; ++k)
        s.re[k] = s.im[k] = 0.0f;

    fft (s.re, s.im, 256);
    powerSpectrumInPlace (s.re, s.im, 256);
    fft (s.re, s.im, 256);

    // Smoothed over three decisions: this one, half the previous, a quarter of the one before.
    float lagZero = 0.0f, peak = 0.0f;
    for (int k = 0; k < 128; ++k)
    {
        const float out = (s.re[k] + 0.5f * s.previousAutocorrelation[k]) + 0.25f * s.autocorrelationBefore[k];
        s.autocorrelationBefore[k] = s.previousAutocorrelation[k];
        s.previousAutocorrelation[k] = s.re[k];
        if (k == 0)
            lagZero = out;
        else if (k >= 10 && out > peak)
            peak = out;
    }
    return lagZero != 0.0f ? peak / lagZero : 0.0f;
}

float summariseEnergyPeriodicity (EnergyPeriodicityState& s)
{
    const float mean = (ringSum (s.energies, 128) + ringSum (s.olderEnergies, 128)) / 256.0f;

    for (int k = 0; k < 128; ++k)
    {
        s.re[k] = s.olderEnergies[k] - mean;
        s.re[128 + k] = s.energies[(s.next + k) % 128] - mean;
    }
    for (int k = 256; k < 512; ++k)
        s.re[k] = 0.0f;
    for (int k = 0; k < 512; ++k)
        s.im[k] = 0.0f;

    // The 32 oldest ring entries (overwritten by the next 32 quarter hops) move into the older
    // energies, so that older energies and ring always hold the last 256 quarter hops.
    for (int i = 0; i < 96; ++i)
        s.olderEnergies[i] = s.olderEnergies[i + 32];
    for (int i = 0; i < 32; ++i)
        s.olderEnergies[96 + i] = s.energies[(s.next + i) % 128];

    fft (s.re, s.im, 512);
    powerSpectrumInPlace (s.re, s.im, 512);
    fft (s.re, s.im, 512);

    float peak = 0.0f;
    for (int k = 30; k < 256; ++k)
        if (s.re[k] > peak)
            peak = s.re[k];
    return s.re[0] > 0.0f ? peak / s.re[0] : 0.0f;
}

} // namespace tulmar::Metering::DialogueClassifierFeatures
