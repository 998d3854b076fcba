#pragma once

// The seven feature measurements of the dialogue classifier engine and the engine's own FFT.
//
// All samples are 16 kHz samples in 16-bit units (full scale 32768). Each feature keeps a small
// state block inside the engine's memory (the structs below are laid out there, their sizes are
// part of the engine's memory size), is updated on every hop of 1024 samples (or on each of its
// half or quarter hops) and is summarised into one value of the feature vector once per
// decision. Arithmetic is single precision unless a comment says otherwise; this file is
// compiled without floating-point contraction so that every result is reproducible (the
// classifier's thresholds sit close together).
//
// Plain functions and plain data: no allocation, no locks, no framework types.

#include "dsp/framework/InstructionSets.h"

#include <cstdint>

namespace tulmar::Metering::DialogueClassifierFeatures
{

constexpr int hopSize = 1024;
constexpr int halfHopSize = 512;
constexpr int quarterHopSize = 256;

/** Indices of the feature vector. */
enum FeatureIndex
{
    spectralFluxIndex = 0,
    slopeSkewIndex = 1,
    energyDipCountIndex = 2,
    zeroCrossingSkewnessIndex = 3,
    zeroCrossingMedianRatioIndex = 4,
    variancePeriodicityIndex = 5,
    energyPeriodicityIndex = 6,
    numFeatures = 7
};

/** Feature 0: spectral change from hop to hop over the last 32 hops. */
struct SpectralFluxState
{
    float flux[32];
    std::int32_t next;
    float previousMagnitude[512];
    float re[1024];
    float im[1024];
};

/** Feature 1: skewness of the spectral tilt of the last 64 half hops. */
struct SlopeSkewState
{
    float slopes[64];
    std::int32_t next;
    float peaks[16];    // peak of each of the last 16 loud half hops; 32768 at the start
    std::int32_t peakNext;
    float re[512];
    float im[512];
};

/** Feature 2: how often the quarter-hop energy falls through a quarter of its mean. */
struct EnergyDipCountState
{
    float energies[128];
    std::int32_t next;
};

/** Feature 3: skewness of the zero-crossing counts of the last 128 quarter hops. */
struct ZeroCrossingSkewnessState
{
    std::int32_t counts[128];
    std::int32_t next;
    std::int32_t sign;    // 1 after a negative sample, 0 after a positive one
};

/** Feature 4: median over mean of the zero-crossing counts of the last 128 quarter hops. */
struct ZeroCrossingMedianRatioState
{
    std::int32_t counts[128];
    std::int32_t next;
    std::int32_t sign;
    float sortArea[128];
};

/** Feature 5: rhythm of the quarter-hop variance (autocorrelation peak, lags 160 ms to 2 s). */
struct VariancePeriodicityState
{
    float variances[128];
    std::int32_t next;
    float previousAutocorrelation[128];
    float autocorrelationBefore[128];
    float re[256];
    float im[256];
};

/** Feature 6: rhythm of the quarter-hop energy over 4.096 s (lags 480 ms to 4.08 s). */
struct EnergyPeriodicityState
{
    float energies[128];
    std::int32_t next;
    float olderEnergies[128];    // the 128 quarter hops before the ring, in time order
    float re[512];
    float im[512];
};

static_assert (sizeof (SpectralFluxState) == 10372);
static_assert (sizeof (SlopeSkewState) == 4424);
static_assert (sizeof (EnergyDipCountState) == 516);
static_assert (sizeof (ZeroCrossingSkewnessState) == 520);
static_assert (sizeof (ZeroCrossingMedianRatioState) == 1032);
static_assert (sizeof (VariancePeriodicityState) == 3588);
static_assert (sizeof (EnergyPeriodicityState) == 5124);

/** In-place unnormalised forward DFT (X[k] = sum x[n] e^(-2 pi i n k / N)) of n points held as
    separate real and imaginary arrays, radix 2 by decimation in frequency. Returns 0, or -1 (and
    leaves the arrays untouched) unless n is a power of two from 2 to 1024. Any thread; no
    allocation, 8 KB of stack for work arrays. */
int fft (float* re, float* im, int n);

/** The bins 0 .. n / 2 - 1 of `fft`, bit for bit, into the lower halves of the arrays; the upper
    halves are left as work space, their values unspecified. */
int fftLowerHalf (float* re, float* im, int n);

/** `fft` (or, lowerHalfOnly, `fftLowerHalf`) on the given instruction set, for tests and
    benchmarks; `fft` takes the widest this processor has (AVX at most). Every set gives the same
    floats to the bit. -1 as well when this processor (or this build) lacks the set, or the
    transform has no kernels for it (AVX-512). */
int fftWith (InstructionSet set, float* re, float* im, int n, bool lowerHalfOnly = false);

/** The 512- and 1024-point Hamming windows, w[n] = 0.54 - 0.46 cos (2 pi (n + 0.5) / size). */
const float* window512();
const float* window1024();

/** The largest absolute value of `n` samples, 0 for none; NaNs are passed over (as by fmax). */
float largestMagnitude (const float* x, int n);

/** The energy (mean square) and the variance (mean square about the mean) of each of the four
    quarter hops of 256 samples of a hop, each a single-precision sum in sample order divided by
    256. */
void quarterHopMeasures (const float* hop, float (&energies)[4], float (&variances)[4]);

/** Sign changes within the quarter hop; `sign` carries the state across calls. */
std::int32_t zeroCrossings (const float* x, std::int32_t& sign);

/** Least-squares slope of 256 values against their index. */
float spectralSlope (const float* y);

// Updates. The engine calls them on every hop in this order: slope skew (half hops 1, 2),
// energy periodicity, energy dip count and variance periodicity (quarter hops 1 to 4 each),
// spectral flux (whole hop), zero-crossing median ratio and skewness (quarter hops 1 to 4, both
// at once).
void updateSpectralFlux (SpectralFluxState& s, const float* hop);
/** updateSpectralFlux where the hop's largestMagnitude is known. */
void updateSpectralFlux (SpectralFluxState& s, const float* hop, float largestMagnitudeOfHop);
void updateSlopeSkew (SlopeSkewState& s, const float* halfHop);
/** updateSlopeSkew on the first half of the hop, then on the second. */
void updateSlopeSkewOfHop (SlopeSkewState& s, const float* hop);
void updateEnergyDipCount (EnergyDipCountState& s, float energy);
void updateZeroCrossingSkewness (ZeroCrossingSkewnessState& s, const float* quarterHop);
void updateZeroCrossingMedianRatio (ZeroCrossingMedianRatioState& s, const float* quarterHop);
/** Both zero-crossing updates on one quarter hop, the crossings counted once where both states
    have the same sign (as they have from the start on the same samples). */
void updateZeroCrossingFeatures (ZeroCrossingMedianRatioState& ratio, ZeroCrossingSkewnessState& skewness, const float* quarterHop);
void updateVariancePeriodicity (VariancePeriodicityState& s, float variance);
void updateEnergyPeriodicity (EnergyPeriodicityState& s, float energy);

// Summaries, once per decision. Only the two periodicity summaries (and the median ratio's
// sort area) change their state.
float summariseSpectralFlux (const SpectralFluxState& s);
float summariseSlopeSkew (const SlopeSkewState& s);
float summariseEnergyDipCount (const EnergyDipCountState& s);
float summariseZeroCrossingSkewness (const ZeroCrossingSkewnessState& s);
float summariseZeroCrossingMedianRatio (ZeroCrossingMedianRatioState& s);
float summariseVariancePeriodicity (VariancePeriodicityState& s);
float summariseEnergyPeriodicity (EnergyPeriodicityState& s);

} // namespace tulmar::Metering::DialogueClassifierFeatures
