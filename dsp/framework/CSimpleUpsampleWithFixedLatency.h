#pragma once

#include "dsp/framework/CTBuffer.h"

#include <cstdint>
#include <utility>

namespace tulmar
{

/** Integer-ratio interpolation by 4 or 6 with a fixed 96-tap linear-phase low-pass prototype
    (UpsamplerPrototypes.h), split into `factor` polyphase sub-filters of 24 (4x) or 16 (6x) taps.

    The output is delayed by 47.5 output samples; getLatency reports it rounded to 48 output
    samples, 12 (4x) or 8 (6x) input samples. All memory is allocated by init; process allocates
    nothing and checks nothing. One thread at a time per instance.

    Arithmetic: every output sample is the single-precision dot product of a coefficient row and the
    history, summed in tap order (the portable set's tlmfVecDotProduct). While the portable vector
    set is installed, process calls tlmfVecDotProduct through the table once per output sample;
    otherwise it computes many output samples at once with SIMD (a multiply and an add per tap,
    never fused), which gives the same result bit for bit. */
class CSimpleUpsampleWithFixedLatency
{
public:
    CSimpleUpsampleWithFixedLatency();
    virtual ~CSimpleUpsampleWithFixedLatency();

    CSimpleUpsampleWithFixedLatency (const CSimpleUpsampleWithFixedLatency&) = delete;
    CSimpleUpsampleWithFixedLatency& operator= (const CSimpleUpsampleWithFixedLatency&) = delete;

    /** Allocates the zeroed history (numChannels x (maxBlockSize + 48)) and the coefficient rows,
        fills the rows from the prototype of the factor and sets taps and latencies. Returns 0, or
        -1, changing nothing, when factor is neither 4 nor 6, numChannels < 1 or maxBlockSize is
        negative or above maxSupportedBlockSize. Calling it again clears the history. Throws
        std::bad_alloc. */
    std::int32_t init (std::int32_t numChannels, std::int32_t maxBlockSize, std::int32_t factor);

    /** Upsamples numSamples (0..maxBlockSize) samples of each of the numChannels input arrays into
        numSamples x factor samples of the matching output array. Returns numSamples x factor (0
        before a successful init). */
    std::int32_t process (const float* const* input, std::int32_t numSamples, float* const* output);

    /** Upsamples like process, but keeps of each channel's output only its largest magnitude (into
        peaks[c]): the magnitude of a value that process would write, bit for bit. Returns false, changing nothing, for fewer than 1
        sample, before a successful init, or when a sample of the input or of the kept history is
        a NaN or beyond +-1e30 (where the sums could overflow into infinities): use process then. */
    bool processLargestMagnitude (const float* const* input, std::int32_t numSamples, float* peaks);

    /** (n / factor, n % factor): an output length n fits an input length of the first when the
        second is 0. */
    std::pair<std::int32_t, std::int32_t> splitLength (std::int32_t n) const noexcept { return { n / factor, n % factor }; }

    /** Latency in input samples: 12 at 4x, 8 at 6x, 0 before a successful init. */
    std::int32_t getLatency() const noexcept { return latencyAtInputRate; }

    /** Latency in output samples: 48 after a successful init. */
    std::int32_t getLatencyAtOutputRate() const noexcept { return latencyAtOutputRate; }

    std::int32_t getFactor() const noexcept { return factor; }
    std::int32_t getNumTapsPerPhase() const noexcept { return taps; }

    /** True when process computes with SIMD (the fast vector set was installed at init). */
    bool isVectorised() const noexcept { return vectorised; }

    /** The most coefficients a phase has (at 4x). */
    static constexpr std::int32_t maxTapsPerPhase = 24;

    /** Largest maxBlockSize init accepts. */
    static constexpr std::int32_t maxSupportedBlockSize = (INT32_MAX - 48) / 6;

private:
    void appendToHistory (const float* const* input, std::int32_t numSamples) noexcept;
    void keepHistoryTail (std::int32_t numSamples) noexcept;
    void getRowsOfPhases (const float** rowOfPhase) const noexcept;

    CTBuffer<float> history;
    CTBuffer<float> coefficients;
    std::int32_t factor = 1;
    std::int32_t taps = 0;
    std::int32_t phaseOfRank[6] = {}; ///< the output phases by falling gain
    float gainOfRank[6] = {};          ///< bounds a phase's output magnitude over the largest it reads
    std::int32_t latencyAtOutputRate = 0;
    std::int32_t latencyAtInputRate = 0;
    std::int32_t numChannels = 0;
    std::int32_t maxBlockSize = 0;
    bool vectorised = false;
};

} // namespace tulmar
