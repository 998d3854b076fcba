#pragma once

// The dialogue classifier engine: decides for one mono stream whether the most recent 2.048 s
// are speech. It takes float samples (full scale +-1.0) at 16000, 32000, 44100 or 48000 Hz in
// blocks of any length up to a maximum fixed at initialisation, converts them to 16 kHz, updates
// seven feature measurements on every hop of 1024 samples (64 ms) and, every 8 hops (0.512 s),
// sums the votes of 20 decision stumps over the last four decisions.
//
// Three plain functions over one memory block that the caller allocates: the engine allocates
// nothing, takes no locks and calls nothing but the maths library, so it can run on an audio
// thread. One engine serves one stream from one thread at a time; separate engines are
// independent. Its arithmetic is compiled without contraction or reassociation so that its
// decisions are reproducible.

#include <cstdint>

#include "dsp/metering/DialogueClassifierFeatures.h"

namespace tulmar::Metering
{

/** Decisions returned by dialogueClassifierProcess. */
enum DialogueClassifierDecision : std::int32_t
{
    dialogueClassifierNoDecisionYet = -1,
    dialogueClassifierNoSpeech = 0,
    dialogueClassifierSpeech = 1
};

/** Result of dialogueClassifierInit for an input rate without a converter configuration. */
constexpr std::int32_t dialogueClassifierUnsupportedRate = -1;

/** The rate converter to 16 kHz: an FIR low-pass evaluated polyphase (up L, down M), producing
    one 1024-sample hop per run. Lives in the engine's memory block. */
struct DialogueRateConverter
{
    std::int32_t up;               // L
    std::int32_t down;             // M
    std::int32_t outputLength;     // 1024
    std::int32_t inputPerHop;      // N
    std::int32_t taps;
    std::int32_t historyLength;    // H, a power of two
    std::int32_t historyMask;      // H - 1
    std::uint32_t phase;
    std::int32_t writePosition;
    std::int32_t pending;          // a sample of the last run is held back for the next
    const float* coefficients;
    float* history;
    float pendingSample;
    std::int32_t primed;
};

/** First-in first-out store of scaled input samples waiting for a complete hop. */
struct DialogueInputFifo
{
    float* samples;
    std::uint32_t capacity;
    std::int32_t write;
    std::int32_t read;
};

/** Votes of the last four decision periods. */
struct DialogueDecisionRing
{
    float scores[4];
    std::int32_t next;
};

/** The engine's state record at the start of its memory block. */
struct DialogueClassifierEngine
{
    DialogueClassifierFeatures::SlopeSkewState* slopeSkew;
    DialogueClassifierFeatures::EnergyPeriodicityState* energyPeriodicity;
    DialogueClassifierFeatures::EnergyDipCountState* energyDipCount;
    DialogueClassifierFeatures::VariancePeriodicityState* variancePeriodicity;
    DialogueClassifierFeatures::SpectralFluxState* spectralFlux;
    DialogueClassifierFeatures::ZeroCrossingMedianRatioState* zeroCrossingMedianRatio;
    DialogueClassifierFeatures::ZeroCrossingSkewnessState* zeroCrossingSkewness;
    DialogueInputFifo* fifo;
    DialogueDecisionRing* decisions;
    DialogueRateConverter* converter;
    float features[DialogueClassifierFeatures::numFeatures];
    float* hopInput;          // input-rate samples of one hop
    float* hop16k;            // 1024 samples at 16 kHz
    std::int32_t sampleRate;
    std::int32_t hopCounter;  // -24 after init: the first decision comes after 32 hops
    float* scaledInput;       // one maximum block
    std::int32_t latestDecision;
};

/** Bytes of engine memory for an input rate and maximum block (in samples). Rates without a
    converter configuration count no converter. Pure; any thread. */
std::uint64_t dialogueClassifierGetMemorySize (std::int32_t sampleRate, std::uint32_t maxBlockSize);

/** Lays the engine out in `memory` (at least dialogueClassifierGetMemorySize bytes for the same
    rate and maximum block, aligned for pointers; `memorySize` is not examined) and starts it
    from scratch. Returns 0, or dialogueClassifierUnsupportedRate without touching the memory
    when the rate is not 16000, 32000, 44100 or 48000 Hz (the engine must then not be run). */
std::int32_t dialogueClassifierInit (void* memory, std::uint64_t memorySize, std::int32_t sampleRate,
                                     std::uint32_t maxBlockSize);

/** Feeds `count` samples (at most the maximum block; 0 is allowed) and returns the latest
    decision: -1 before the first one (2.048 s of input), then 1 speech or 0 no speech. The
    samples are only read. */
std::int32_t dialogueClassifierProcess (void* memory, const float* samples, std::uint32_t count);

} // namespace tulmar::Metering
