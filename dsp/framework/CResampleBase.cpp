/*
 * Converts the sample rate of interleaved float audio by evaluating a windowed-sinc filter table
 * at each output's fractional input position. create allocates a converter through init, which
 * ends in reset; process then appends input to the history, filters the outputs it covers and
 * moves the frames still needed to the front. processToLength puts a staging buffer on top to
 * deliver blocks of a requested length. Outputs that share one phase take faster paths through a
 * coefficient table, the others go through filterOne. xOff, xRead, xP, time and r carry the state
 * between calls and must change together.
 */
#include "dsp/framework/CResampleBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/framework/Allocator.h"
#include "dsp/framework/ErrorCodes.h"
#include "dsp/framework/InstructionSets.h"
#include "dsp/framework/VectorOperations.h"

namespace tulmar
{

namespace
{
    using SumsKernel = void (*) (const float* frames, const std::int32_t* offsets, const float* leftCoefficients,
                                 std::int32_t numLeft, const float* rightCoefficients, std::int32_t numRight,
                                 std::int32_t numOutputs, float* y);

    #define TULMAR_KERNELS_FILE "dsp/framework/ResamplerKernels.inc"
    #include "dsp/framework/KernelsPerInstructionSet.inc"

    SumsKernel chooseSumsKernel()
    {
#if TULMAR_X86
        switch (widestInstructionSet())
        {
            case InstructionSet::avx512: return avx512::sumsAtOnePhase;
            case InstructionSet::avx: return avx::sumsAtOnePhase;
            default: return sse2::sumsAtOnePhase;
        }
#else
        return portable::sumsAtOnePhase;
#endif
    }

    const SumsKernel sumsKernel = chooseSumsKernel();
} // namespace

namespace
{

[[maybe_unused]] const std::int32_t vectorTableReady = tlmfVecInit (-1);

constexpr float pi = 3.1415927f;
constexpr int fractionBits = 15;            // fixed-point time: 15 fraction bits
constexpr std::int32_t phaseMask = 0x7FFF;
constexpr std::int32_t entryFractionBits = 7;  // table position in 1/128 entries

// The front reserve holds a look-ahead growth of up to this many frames (inRate / outRate up to
// about 1000).
std::int64_t frontReserveFramesFor (std::int32_t l)
{
    return 1000ll * l + 1001;
}

// Zeroth-order modified Bessel function by its power series, accumulated in single precision;
// stops after the first term below 1e-21 of the sum.
float besselI0 (float z)
{
    // Each term follows from the one before by the factor (z / 2 / k)², so no factorial is formed:
    // for z = 2 the terms are 1, 1, 0.25, 0.0278 and so on, towards 2.2796.
    float sum = 1.0f, term = 1.0f;
    const float half = z / 2.0f;
    for (int k = 1; k < 1000; ++k)
    {
        const float t = half / (float) k;
        term = term * (t * t);
        sum += term;
        if ((double) term < (double) sum * 1e-21)
            break;
    }
    return sum;
}

// Step through the filter table, in 1/128 entries, for one input frame at the factor f.
std::int64_t tableStepFor (float factor)
{
    // One input frame spans 256 entries at full bandwidth, so factors of 1 and above give 32768.
    // At 0.5 the step is 16384, which spreads the filter over twice as many input frames and
    // lowers its cutoff to suit the slower output.
    return (std::int64_t) (std::min (256.0f, factor * 256.0f) * 128.0f + 0.5f);
}

// The filter coefficient at table position h (in 1/128 entries), interpolated linearly.
inline float coefficientAt (const float* imp, const float* impD, std::int64_t h)
{
    // For h = 200 the entry is 1 and the fraction 72 / 128 = 0.5625, giving imp[1] + 0.5625 ×
    // impD[1].
    const std::int64_t entry = h >> entryFractionBits;
    return imp[entry] + (float) (h & 127) * 0.0078125f * impD[entry];
}

} // namespace

// ---- CResampleBase -------------------------------------------------------------------------

CResampleBase::CResampleBase (std::int32_t l, bool isInt16, bool reserved)
    : interpolatorLength (l),
      nWing (256 * l),
      rolloff ((float) l * 0.025f * 0.03125f + 0.9f),
      int16Format (isInt16),
      reservedFlag (reserved)
{
}

CResampleBase::~CResampleBase() = default;

std::int32_t CResampleBase::create (CResampleBase** out, std::int32_t l, std::int32_t maxInputFrames,
                                    std::int32_t channels, std::int32_t sampleFormat, bool reserved)
{
    if (out == nullptr)
        return ErrorCodes::invalidArgument;
    *out = nullptr;
    // Only the float format is offered; the sizes must describe a real buffer.
    if (l < 1 || l > 120 || sampleFormat != 0 || channels < 1 || maxInputFrames < 0)
        return ErrorCodes::invalidArgument;

    tlmfVecInit (-1);
    // Ownership passes to the caller only after init succeeds; on both failure paths the converter
    // is deleted here and *out stays null.
    auto* converter = new CResampleFloat (l, reserved);
    bool initialised = false;
    try
    {
        initialised = converter->init (maxInputFrames, channels);
    }
    catch (const std::bad_alloc&)
    {
        delete converter;
        throw std::bad_alloc();
    }
    if (! initialised)
    {
        delete converter;
        return ErrorCodes::outOfMemory;
    }
    *out = converter;
    return ErrorCodes::success;
}

std::int32_t CResampleBase::destroy (CResampleBase** object)
{
    if (object != nullptr)
    {
        delete *object;
        *object = nullptr;
    }
    return ErrorCodes::success;
}

std::int32_t CResampleBase::lookAheadFor (float factor) const
{
    const float inverse = 1.0f / factor;
    const float stretch = inverse > 1.0f ? inverse : 1.0f;
    // Downsampling stretches the filter, so the need grows with 1 / factor. With l = 10 and xOff =
    // 22, factor 0.5 gives 2 × 11 + 1 = 23, while factor 1 needs 12 and keeps 22: the result is
    // never below the present look-ahead.
    const auto needed = (std::int32_t) (stretch * (float) (interpolatorLength + 1) + 1.0f);
    return std::max (xOff, needed);
}

// Shifts the read, processing and time markers by the same d, which keeps their distances. With
// moveOrigin the origin moves back by d too, so the raised frame numbers still name the samples
// already stored and nothing is copied; this uses up front reserve until the next reset.
void CResampleBase::growLookAhead (float factor, bool moveOrigin)
{
    const std::int32_t grown = lookAheadFor (factor);
    if (grown <= xOff)
        return;
    const std::int32_t d = grown - xOff;
    if (moveOrigin)
        moveOriginBack (d);
    xRead += d;
    xP += d;
    time += d;
    xOff = grown;
}

std::int32_t CResampleBase::outputCount (std::int32_t nx, float factor)
{
    // ceil (nx x f) with a tolerance of 1/100 of an input frame.
    if (factor >= 1.0f)
    {
        // Rounding to hundredths removes small errors of the product before the ceiling: 3 frames
        // at 1.5 give 450 and so 5 outputs, whereas 400.4 becomes 400 and gives 4, not 5.
        const auto f100 = (std::int64_t) std::nearbyint ((float) nx * factor * 100.0f);
        return f100 > 0 ? (std::int32_t) ((f100 + 99) / 100) : 0;
    }
    if (nx <= 0)
        return 0;
    const float inverse = 1.0f / factor;
    const std::int64_t target = 100ll * nx;
    auto reaches = [&] (std::int64_t h) { return (std::int64_t) std::nearbyint ((float) h * inverse * 100.0f) >= target; };
    // Finds the smallest h whose input distance h / factor reaches nx. The estimate may land on
    // either side, so one loop walks down and the other up: for nx = 5 and factor 0.5 it starts at
    // 1 and rises to 3, as 2 outputs span only 4 frames.
    std::int64_t h = std::max<std::int64_t> (1, (std::int64_t) std::ceil ((double) nx * (double) factor) - 2);
    while (h > 1 && reaches (h - 1))
        --h;
    while (! reaches (h))
        ++h;
    return (std::int32_t) h;
}

std::int32_t CResampleBase::processToLength (const float* src, float* dst, std::int32_t channels,
                                             std::int32_t inputFrames, std::int32_t outputFrames, float inRate,
                                             float outRate)
{
    // Room for the frames already staged and everything this call produces, never less than
    // the requested block plus some slack.
    const std::int64_t produced = getNumOutputFrames (inputFrames, inRate, outRate);
    const std::int64_t neededFrames = std::max<std::int64_t> ((std::int64_t) outputFrames + 256, pendingFrames + produced);
    const std::int64_t needed = (std::int64_t) channels * neededFrames;
    if (stagingCapacity < needed)
    {
        staging = static_cast<float*> (tlmfRealloc (staging, (std::uint64_t) needed * sizeof (float)));
        stagingCapacity = (std::int32_t) needed;
    }

    const std::int32_t made = process (src, staging + (std::int64_t) pendingFrames * channels, channels,
                                       inputFrames, inRate, outRate);
    // With 3 frames pending, 130 made and 128 requested, 128 are delivered and 5 wait for the next
    // call. When too few are available, the smaller count is returned and the rest of dst stays
    // untouched.
    const std::int32_t available = pendingFrames + made;
    const std::int32_t copied = std::max (0, std::min (outputFrames, available));
    std::memcpy (dst, staging, (size_t) copied * (size_t) channels * sizeof (float));
    pendingFrames = std::max (0, available - outputFrames);
    std::memmove (staging, staging + (std::int64_t) copied * channels,
                  (size_t) pendingFrames * (size_t) channels * sizeof (float));
    return copied;
}

std::int32_t CResampleBase::getRequiredInputFrames (std::int32_t outputFrames, float inRate, float outRate) const
{
    const float ratio = inRate / outRate;
    double needed;
    // Before the first output the look-ahead must be filled too, worked out here for the given
    // ratio because process may not have grown xOff yet. Later calls need only the outputs' own
    // span less the balance r: 480 outputs at ratio 2 with r = -1 need 961 frames.
    if (firstCall)
    {
        const double stretch = (double) std::max (1.0f, ratio) * (double) (interpolatorLength + 1) + 1.0;
        needed = std::ceil (std::max ((double) xOff, stretch) + (double) outputFrames * (double) ratio);
    }
    else
    {
        needed = std::ceil ((float) outputFrames * ratio - (float) r);
    }
    return needed > 0.0 ? (std::int32_t) needed : 0;
}

std::int32_t CResampleBase::getRequiredInputFramesToLength (std::int32_t outputFrames, float inRate,
                                                            float outRate) const
{
    if (firstCall)
        return getRequiredInputFrames (outputFrames, inRate, outRate);
    const float ratio = inRate / outRate;
    // Each pending output saves `ratio` input frames: 480 outputs at ratio 2 with 5 pending and r
    // = 0 need 950 instead of 960.
    const float needed = std::ceil ((float) outputFrames * ratio - (float) r - ratio * (float) pendingFrames);
    return needed > 0.0f ? (std::int32_t) needed : 0;
}

std::int32_t CResampleBase::getLatency (float inRate, float outRate) const
{
    return lookAheadFor (outRate / inRate);
}

std::int32_t CResampleBase::setGain (float newGain)
{
    if (newGain <= 0.0f)
        return ErrorCodes::invalidArgument;
    gain = newGain;
    return ErrorCodes::success;
}

void CResampleBase::resetWithOffset (float offset, float inRate, float outRate)
{
    reset();
    // reset has zeroed the history, so no stored frame must keep its number and the origin can
    // stay. The offset, in input frames and possibly fractional, comes last because reset
    // overwrites time.
    growLookAhead (outRate / inRate, false);
    time += offset;
}

// ---- CResampleFloat ------------------------------------------------------------------------

CResampleFloat::CResampleFloat (std::int32_t l, bool reserved) : CResampleBase (l, false, reserved)
{
}

CResampleFloat::~CResampleFloat()
{
    deinit();
}

bool CResampleFloat::init (std::int32_t maxInputFrames, std::int32_t channels)
{
    numChannels = channels;
    frontReserveFrames = frontReserveFramesFor (interpolatorLength);
    const std::int64_t backFrames = (std::int64_t) maxInputFrames + 1002ll * interpolatorLength + 1003;
    // The front part lets the origin move back as the look-ahead grows; the rest holds one call's
    // input and the frames kept between calls. Later calls must keep to this channel count and
    // block size, which process takes as given.
    const std::int64_t samples = (std::int64_t) channels * (frontReserveFrames + backFrames);

    history = static_cast<float*> (tlmfMalloc ((std::uint64_t) samples * sizeof (float), 8));
    historySamples = samples;
    // One allocation holds the coefficients and, in its second half, their differences, so deinit
    // frees imp alone. The two phase tables share memory in the same way.
    imp = tlmfVecAlloc (2 * nWing);
    impD = imp + nWing;
    phaseTableLeft = tlmfVecAlloc (2 * phaseTableCapacity);
    phaseTableRight = phaseTableLeft + phaseTableCapacity;
    phaseTablePhase = -1;
    stepFrames = tlmfVecAlloc (stepFramesCapacity + maxBulkOutputs);
    tapOffsets = static_cast<std::int32_t*> (tlmfMalloc (2 * (std::uint64_t) phaseTableCapacity * sizeof (std::int32_t), 8));
    staging = tlmfVecAlloc (512);
    stagingCapacity = 512;
    tlmfVecZero (staging, 512);

    buildFilterTable();
    reset();
    return true;
}

void CResampleFloat::deinit()
{
    tlmfFree (history);
    history = nullptr;
    tlmfVecFree (&imp);
    impD = nullptr;
    if (phaseTableLeft != nullptr)
        tlmfVecFree (&phaseTableLeft);
    phaseTableRight = nullptr;
    phaseTablePhase = -1;
    if (stepFrames != nullptr)
        tlmfVecFree (&stepFrames);
    tlmfFree (tapOffsets);
    tapOffsets = nullptr;
    tlmfFree (staging);
    staging = nullptr;
    stagingCapacity = 0;
}

void CResampleFloat::buildFilterTable()
{
    const std::int32_t n = nWing;
    const float i0Beta = besselI0 (beta);
    const float step = 1.0f / (float) (n - 1);

    // At x = 0 the formula below would divide zero by zero; its limit is rolloff.
    imp[0] = rolloff;
    for (std::int32_t i = 1; i < n; ++i)
    {
        const float x = (float) i / 256.0f;
        const float sinc = std::sin (rolloff * (x * pi)) / (x * pi);
        const float u = step * (float) i;
        const float window = besselI0 (beta * std::sqrt (1.0f - u * u)) / i0Beta;
        imp[i] = window * sinc;
    }
    for (std::int32_t i = 0; i < n - 1; ++i)
        impD[i] = imp[i + 1] - imp[i];
    impD[n - 1] = 0.0f;
}

void CResampleFloat::reset()
{
    // Returns to the smallest look-ahead and the original origin, which gives back the front
    // reserve. xRead and time both start at xOff, so the first output is centred on the first
    // input frame, with zeros before it. The gain and the filter table are kept.
    std::memset (history, 0, (size_t) historySamples * sizeof (float));
    originOffset = (std::int64_t) numChannels * frontReserveFrames;
    xOff = xRead = xP = 2 * (interpolatorLength + 1);
    time = 2.0 * (interpolatorLength + 1);
    r = 0;
    pendingFrames = 0;
    creep = 0;
    lastOutputCount = 0;
    firstCall = true;
}

void CResampleFloat::moveOriginBack (std::int32_t frames)
{
    originOffset -= (std::int64_t) frames * numChannels;
}

float CResampleFloat::filterOne (const float* x, double position, float factor) const
{
    const std::int64_t stride = numChannels;
    // Position 10.25 becomes t = 335872, so centre is 10 and phase 8192. At factor 1 the left wing
    // starts a quarter frame into the filter at frame 10, the right wing three quarters in at
    // frame 11, and both walk outwards.
    const auto t = (std::int64_t) (position * 32768.0);
    const std::int64_t centre = t >> fractionBits;
    const auto phase = (std::int32_t) (t & phaseMask);
    const auto dh = tableStepFor (factor);

    float left = 0.0f;
    const std::int64_t leftEnd = (std::int64_t) nWing << entryFractionBits;
    std::int64_t s = centre;
    for (std::int64_t h = ((std::int64_t) phase * dh) >> fractionBits; h < leftEnd; h += dh, --s)
        left += coefficientAt (imp, impD, h) * x[s * stride];

    float right = 0.0f;
    const std::int64_t rightEnd = (std::int64_t) (nWing - 1) << entryFractionBits;
    std::int64_t h = ((std::int64_t) ((32768 - phase) & phaseMask) * dh) >> fractionBits;
    // At phase 0 the mask turns the distance 32768 into 0, which belongs to the centre frame the
    // left wing has already taken; the next frame is one whole step away.
    if (phase == 0)
        h += dh;
    s = centre + 1;
    for (; h < rightEnd; h += dh, ++s)
        right += coefficientAt (imp, impD, h) * x[s * stride];
    return left + right;
}

// Stores the coefficients filterOne would compute for this phase and step. Until both wings are
// complete the table is marked with -1, which no masked phase can equal, so giving up halfway, as
// when the taps exceed the capacity, leaves nothing that process would reuse.
bool CResampleFloat::buildPhaseTable (std::int32_t phase, std::int64_t dh)
{
    // The same positions as filterOne walks, in the same order.
    phaseTablePhase = -1;
    if (phaseTableLeft == nullptr || dh <= 0)
        return false;

    std::int32_t taps = 0;
    const std::int64_t leftEnd = (std::int64_t) nWing << entryFractionBits;
    for (std::int64_t h = ((std::int64_t) phase * dh) >> fractionBits; h < leftEnd; h += dh)
    {
        if (taps == phaseTableCapacity)
            return false;
        phaseTableLeft[taps++] = coefficientAt (imp, impD, h);
    }
    phaseTableLeftTaps = taps;

    taps = 0;
    const std::int64_t rightEnd = (std::int64_t) (nWing - 1) << entryFractionBits;
    std::int64_t h = ((std::int64_t) ((32768 - phase) & phaseMask) * dh) >> fractionBits;
    if (phase == 0)
        h += dh;
    for (; h < rightEnd; h += dh)
    {
        if (taps == phaseTableCapacity)
            return false;
        phaseTableRight[taps++] = coefficientAt (imp, impD, h);
    }
    phaseTableRightTaps = taps;

    phaseTablePhase = phase;
    phaseTableStep = dh;
    return true;
}

void CResampleFloat::filterRunFromTable (const float* x, const std::int64_t* centres, float* y) const
{
    // Each output accumulates its taps in the order filterOne uses; the outputs of the run are
    // independent of each other, so their sums advance side by side.
    const std::int64_t stride = numChannels;
    // Left tap j reads j frames before the centre, right tap j reads j + 1 after it. The wings are
    // joined only at the end, as in filterOne, because floating-point sums depend on their order.
    float left[runLength] = {}, right[runLength] = {};
    for (std::int32_t j = 0; j < phaseTableLeftTaps; ++j)
    {
        const float coefficient = phaseTableLeft[j];
        for (int b = 0; b < runLength; ++b)
            left[b] += coefficient * x[(centres[b] - j) * stride];
    }
    for (std::int32_t j = 0; j < phaseTableRightTaps; ++j)
    {
        const float coefficient = phaseTableRight[j];
        for (int b = 0; b < runLength; ++b)
            right[b] += coefficient * x[(centres[b] + 1 + j) * stride];
    }
    for (int b = 0; b < runLength; ++b)
        y[b] = left[b] + right[b];
}

namespace
{
    /** Frame f of the `span` frames from x goes to run f % S at f / S; each run `runLength` long. */
    template <int S>
    void splitByPhaseOf (const float* x, std::int64_t span, std::int64_t runLength, float* runs)
    {
        // For S = 2 and 5 frames, with runs of length 3, run 0 receives frames 0, 2, 4 and run 1
        // frames 1, 3. The last loop places what is left after the whole groups, here frame 4.
        const std::int64_t whole = span / S;
        std::int64_t i = 0;
#if TULMAR_X86
        if constexpr (S == 3)
        {
            // Twelve frames a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3 at a time into four of each run.
            float* const a = runs;
            float* const b = runs + runLength;
            float* const c = runs + 2 * runLength;
            for (; i + 4 <= whole; i += 4)
            {
                const __m128 x0 = _mm_loadu_ps (x + 3 * i), x1 = _mm_loadu_ps (x + 3 * i + 4), x2 = _mm_loadu_ps (x + 3 * i + 8);
                // A shuffle takes two lanes from each operand, so a2 and a3, which sit in
                // different vectors, are paired first and joined with a0 and a1 by a second
                // shuffle.
                const __m128 a2a3 = _mm_shuffle_ps (x1, x2, _MM_SHUFFLE (1, 1, 2, 2));
                const __m128 b0b1 = _mm_shuffle_ps (x0, x1, _MM_SHUFFLE (0, 0, 1, 1));
                const __m128 b2b3 = _mm_shuffle_ps (x1, x2, _MM_SHUFFLE (2, 2, 3, 3));
                const __m128 c0c1 = _mm_shuffle_ps (x0, x1, _MM_SHUFFLE (1, 1, 2, 2));
                _mm_storeu_ps (a + i, _mm_shuffle_ps (x0, a2a3, _MM_SHUFFLE (2, 0, 3, 0)));
                _mm_storeu_ps (b + i, _mm_shuffle_ps (b0b1, b2b3, _MM_SHUFFLE (2, 0, 2, 0)));
                _mm_storeu_ps (c + i, _mm_shuffle_ps (c0c1, x2, _MM_SHUFFLE (3, 0, 2, 0)));
            }
        }
#endif
        for (; i < whole; ++i)
            for (int q = 0; q < S; ++q)
                runs[q * runLength + i] = x[S * i + q];
        for (std::int64_t f = whole * S; f < span; ++f)
            runs[(f % S) * runLength + f / S] = x[f];
    }
} // namespace

void CResampleFloat::splitByPhaseOfStep (const float* x, std::int64_t span, std::int32_t stepFramesWhole, std::int64_t runLength,
                                         float* runs)
{
    switch (stepFramesWhole)
    {
        case 2: splitByPhaseOf<2> (x, span, runLength, runs); return;
        case 3: splitByPhaseOf<3> (x, span, runLength, runs); return;
        case 6: splitByPhaseOf<6> (x, span, runLength, runs); return;
        default:
            for (std::int64_t f = 0; f < span; ++f)
                runs[(f % stepFramesWhole) * runLength + f / stepFramesWhole] = x[f];
    }
}

namespace
{
    /** Whether walking from `position` >= 0 by `steps` whole steps of `step` frames, one addition
        at a time, rounds none of the sums: they all stay below 2^e, and position and step are
        multiples of 2^(e - 53), the spacing of doubles just below 2^e. */
    bool wholeStepsAreExact (double position, double step, std::int32_t steps)
    {
        if (! (position >= 0.0) || ! (step >= 1.0 && step <= 65536.0) || step != std::floor (step) || steps < 1)
            return false;
        int e = 0;
        // frexp gives an e with the farthest sum below 2^e. Position 10.25 with 16 steps of 2
        // gives 44.25 and e = 6; 10.25 × 2^47 is whole, so the walk is exact. The step needs no
        // such test: being whole, it is a multiple of the spacing while e is at most 53.
        std::frexp (position + step * ((double) steps + 1.0), &e);
        if (e > 53)
            return false;
        const double scaled = std::ldexp (position, 53 - e);
        return scaled == std::floor (scaled);
    }
} // namespace

// Computes up to maxBulkOutputs outputs in one kernel call, using the phase table already built
// for `phase`, and returns how many it took and the position after them. A count of 0 means dst
// was not written, and process computes a single run instead.
std::pair<std::int32_t, double> CResampleFloat::sumRunsAtOnePhase (const float* x, double position, double step, std::int32_t phase,
                                                                    std::int32_t available, float* dst, float scale)
{
    // One channel whose outputs step a whole number S of frames: the frames a tap reads for
    // consecutive outputs are S apart. Split the frames the outputs read into S runs of every S-th
    // frame, and a tap's frames for consecutive outputs lie one after the other in one of them.
    const auto stepFramesWhole = (std::int32_t) step;
    if (! bulkSumsEnabled || numChannels != 1 || stepFramesWhole < 1 || stepFramesWhole > maxBulkStep)
        return { 0, position };

    const std::int32_t numLeft = phaseTableLeftTaps, numRight = phaseTableRightTaps;
    const std::int32_t m = std::min (available, maxBulkOutputs) / runLength * runLength;
    if (m < runLength || numLeft < 1)
        return { 0, position };

    // The centres, worked out as the runs work them out, one output after the other: each must
    // be the first one plus a whole number of steps at the same phase.
    double next = position;
    const auto firstT = (std::int64_t) (next * 32768.0);
    const std::int64_t firstCentre = firstT >> fractionBits;
    if ((std::int32_t) (firstT & phaseMask) != phase)
        return { 0, position };
    if (wholeStepsAreExact (position, step, m))
    {
        // Every sum of the walk is the exact position, so each output is a whole number of steps
        // on at the first one's phase.
        next = position + (double) m * step;
    }
    else
    {
        // The additions may round here, so each output's fixed-point time is compared with the
        // exact progression; a mismatch would mean another centre or phase, for which the shared
        // offsets and coefficients are wrong.
        const std::int64_t tStep = (std::int64_t) stepFramesWhole << fractionBits;
        std::int64_t expected = firstT;
        bool regular = true;
        for (std::int32_t b = 0; b < m; ++b)
        {
            regular &= (std::int64_t) (next * 32768.0) == expected;
            expected += tStep;
            next += step;
        }
        if (! regular)
            return { 0, position };
    }

    // Frames from the first the left wing reads (base) to the last the right wing reads.
    const std::int64_t base = firstCentre - (numLeft - 1);
    // With 3 left taps, 2 right taps, S = 2 and m = 4, the outputs read 2 + 2 + 1 + 6 = 11 frames,
    // so each of the two runs is 6 long.
    const std::int64_t span = (std::int64_t) (numLeft - 1) + numRight + 1 + (std::int64_t) stepFramesWhole * (m - 1);
    const std::int64_t runLengthOfStream = (span + stepFramesWhole - 1) / stepFramesWhole;
    if (runLengthOfStream * stepFramesWhole > stepFramesCapacity)
        return { 0, position };

    splitByPhaseOfStep (x + base, span, stepFramesWhole, runLengthOfStream, stepFrames);

    // In that example the first centre, frame 2 from the base, maps to 0 × 6 + 1 = 1 and the next
    // output's centre, frame 4, to 2, right beside it. One offset per tap therefore serves all m
    // outputs.
    const auto offsetOf = [&] (std::int64_t frameFromBase) {
        return (std::int32_t) ((frameFromBase % stepFramesWhole) * runLengthOfStream + frameFromBase / stepFramesWhole);
    };
    for (std::int32_t j = 0; j < numLeft; ++j)
        tapOffsets[j] = offsetOf ((std::int64_t) (numLeft - 1) - j);
    for (std::int32_t j = 0; j < numRight; ++j)
        tapOffsets[numLeft + j] = offsetOf ((std::int64_t) numLeft + j);

    float* y = stepFrames + stepFramesCapacity; // room for maxBulkOutputs sums after the runs
    sumsKernel (stepFrames, tapOffsets, phaseTableLeft, numLeft, phaseTableRight, numRight, m, y);
    for (std::int32_t b = 0; b < m; ++b)
        dst[b] = y[b] * scale;

    return { m, next };
}

std::int32_t CResampleFloat::process (const float* src, float* dst, std::int32_t channels, std::int32_t n,
                                      float inRate, float outRate)
{
    numChannels = channels;
    const float factor = outRate / inRate;
    // Must precede the copy below, because growth changes both xRead and the origin.
    growLookAhead (factor, true);

    const std::int32_t rAtStart = r;
    const std::int32_t xReadAtStart = xRead;
    if (n > 0)
        std::memcpy (frame (xRead + r), src, (size_t) n * (size_t) channels * sizeof (float));

    std::int32_t nx = r + n;
    if (firstCall)
    {
        // The first xOff frames only fill the look-ahead. nx may drop to zero or below, for which
        // outputCount returns 0.
        nx -= xOff;
        firstCall = false;
    }

    const std::int32_t count = outputCount (nx, factor);
    // Below factor 1 the stretched filter sums about 1 / factor times as many taps; multiplying by
    // the factor evens out the level.
    const float scale = factor >= 1.0f ? gain : factor * gain;
    const double step = (double) (1.0f / factor);
    // A whole step keeps every output of the call at one phase (see setPhaseTablesEnabled).
    const auto dh = tableStepFor (factor);
    // The last condition bounds the left taps: with nWing = 2560 and factor 0.5, 327680 / 16384 +
    // 1 = 21 must fit the table.
    const bool wholeSteps = phaseTablesEnabled && step >= 1.0 && step == std::floor (step) && dh > 0
                         && (((std::int64_t) nWing << entryFractionBits) / dh + 1 <= phaseTableCapacity);
    // Every channel walks the same positions from `time` by the same additions.
    double endPosition = time;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        double position = time;
        const float* x = frame (0) + c;
        std::int32_t k = 0;
        if (wholeSteps)
        {
            // Runs of outputs that share one phase come from the table.
            std::int64_t centres[runLength];
            float y[runLength];
            while (k + runLength <= count)
            {
                double next = position;
                bool onePhase = true;
                std::int32_t phase = 0;
                for (int b = 0; b < runLength; ++b)
                {
                    const auto t = (std::int64_t) (next * 32768.0);
                    centres[b] = t >> fractionBits;
                    const auto p = (std::int32_t) (t & phaseMask);
                    onePhase = onePhase && (b == 0 || p == phase);
                    phase = p;
                    next += step;
                }
                // The table is rebuilt only when phase or step differ from the stored ones, so
                // later channels, which start from the same time, can reuse it. Mixed phases or a
                // failed build end this loop and leave the remaining outputs to filterOne.
                if (! onePhase || ! ((phase == phaseTablePhase && dh == phaseTableStep) || buildPhaseTable (phase, dh)))
                    break;

                if (const auto taken = sumRunsAtOnePhase (x, position, step, phase, count - k, dst + c + (std::int64_t) channels * k, scale);
                    taken.first > 0)
                {
                    k += taken.first;
                    position = taken.second;
                    continue;
                }

                filterRunFromTable (x, centres, y);
                for (int b = 0; b < runLength; ++b)
                    dst[c + (std::int64_t) channels * (k + b)] = y[b] * scale;
                k += runLength;
                position = next;
            }
        }
        for (; k < count; ++k)
        {
            dst[c + (std::int64_t) channels * k] = filterOne (x, position, factor) * scale;
            position += step;
        }
        endPosition = position;
    }
    // Without channels no position was walked, yet time must advance all the same.
    if (channels < 1)
        for (std::int32_t k = 0; k < count; ++k)
            endPosition += step;

    // Rebases time to near xOff. With xOff = xP = 22, nx = 5 and three outputs of step 2 from time
    // 22, the end position 28 gives time 23; creep is then 1, time returns to 22 and the history
    // moves by 5 + 1 = 6 frames.
    time = endPosition - nx;
    // r is added to the next call's input count. In steady running it equals minus the creep of
    // the call before, so frames already skipped are not counted twice; growth of the look-ahead
    // lowers it further.
    r = (rAtStart + n) + xReadAtStart - 2 * xOff - nx;
    xP += nx;
    creep = (std::int32_t) (time - xOff);
    if (creep != 0)
    {
        time -= creep;
        xP += creep;
    }

    // Keep the frames from -Xoff on that later outputs still need, at the start of the history.
    const std::int64_t shift = xP - xOff;
    // Continuing that example with r = 0, frames -22 to 42 are kept and the next input lands at
    // xRead + r = 43, directly behind them. Source and destination overlap, hence memmove.
    const std::int64_t lastFrame = (std::int64_t) r + nx + 3ll * xOff - xP - 1;
    const std::int64_t frames = lastFrame + xOff + 1;
    if (frames > 0 && shift != 0)
        std::memmove (frame (-xOff), frame (-xOff + shift), (size_t) (frames * channels) * sizeof (float));
    xRead = nx + 3 * xOff - xP;
    xP = xOff;

    lastOutputCount = count;
    return count;
}

// Places samples from frame 0 on and lets the next input follow them. Call it between reset and
// the first process, as it overwrites xRead. With xOff = 22, preloading 30 frames makes the first
// process leave r = 8, which the second adds to its input.
std::int32_t CResampleFloat::preloadHistory (const float* samples, std::int32_t channels, std::int32_t frames)
{
    numChannels = channels;
    if (frames > 0)
        std::memcpy (frame (0), samples, (size_t) frames * (size_t) channels * sizeof (float));
    xRead = frames;
    return frames;
}

std::int32_t CResampleFloat::getNumOutputFrames (std::int32_t inputFrames, float inRate, float outRate) const
{
    const float factor = outRate / inRate;
    std::int32_t nx = r + inputFrames;
    // Uses the look-ahead process would have after growing it, but changes no state, so the
    // prediction matches that call's count; processToLength sizes its staging buffer by it.
    if (firstCall)
        nx -= lookAheadFor (factor);
    return outputCount (nx, factor);
}

} // namespace tulmar
