/*
 * Classifies audio as speech or not by turning it into 16 kHz hops, measuring seven features and
 * letting weighted threshold votes decide. Samples are scaled, queued in a FIFO and taken out one
 * hop at a time; each hop is resampled where needed and updates the feature states, and every
 * eighth hop after the warm-up yields a decision. All state lives in one caller-supplied block,
 * carved up by a layout that the size query and the init call compute alike. Init must succeed on
 * the block before it is processed, and the block needs no teardown beyond being freed.
 */
#include "dsp/metering/DialogueClassifierEngine.h"

#include <cmath>
#include <cstring>

#include "dsp/metering/DialogueClassifierRateFilters.h"

namespace tulmar::Metering
{
namespace
{

namespace Features = DialogueClassifierFeatures;

constexpr std::int32_t hopSize = Features::hopSize;
// Eight hops of 1024 samples at 16 kHz last 0.512 s, the interval between decisions.
constexpr std::int32_t hopsPerDecision = 8;
constexpr std::int32_t warmUpHops = 24;    // plus one decision period: 32 hops fill the windows
constexpr std::int32_t decisionRingSize = 4;
constexpr float inputScale = 32768.0f;     // full scale to 16-bit steps

// One supported input rate and its resampling to 16 kHz by up / down, for example 44100 x 160 /
// 441 = 16000. The coefficients point to static tables, so engines can share them.
struct RateConfiguration
{
    std::int32_t sampleRate;
    std::int32_t up, down, taps;
    const float* coefficients;
};

// Gives the 16000 Hz entry a valid one-tap filter; processing bypasses the converter at that rate.
constexpr float passThrough[1] = { 1.0f };

const RateConfiguration* findConfiguration (std::int32_t sampleRate)
{
    namespace Filters = DialogueClassifierRateFilters;
    static const RateConfiguration configurations[] = {
        { 16000, 1, 1, 1, passThrough },
        { 32000, 1, 2, (std::int32_t) Filters::rate32000Taps, Filters::rate32000.data() },
        { 44100, 160, 441, (std::int32_t) Filters::rate44100Taps, Filters::rate44100.data() },
        { 48000, 1, 3, (std::int32_t) Filters::rate48000Taps, Filters::rate48000.data() },
    };
    for (const auto& c : configurations)
        if (c.sampleRate == sampleRate)
            return &c;
    return nullptr;
}

// Input samples per hop: 1024 x M / L, rounded up.
std::int32_t inputPerHop (const RateConfiguration& c)
{
    // At 44100 Hz, 1024 x 441 / 160 is 2822.4: the integer division gives 2822 and the remainder
    // of 441 / 160 adds one, making 2823. At 48000 Hz the result is exactly 3072.
    return hopSize * c.down / c.up + ((c.down % c.up) != 0 ? 1 : 0);
}

// Finds the smallest power of two that holds the input samples one output needs, which is the tap
// count divided by up, rounded up. The power of two lets the converter wrap its positions with a
// bit mask; 10 taps at up = 1 would give 16.
std::int32_t historyLength (const RateConfiguration& c)
{
    const std::int32_t perPhase = (c.taps + c.up - 1) / c.up;
    std::int32_t h = 1;
    while (h < perPhase)
        h *= 2;
    return h;
}

// One stump: votes `polarity x weight` when feature - threshold is not below 0, else the reverse.
struct Stump
{
    // Index into the engine's features array, so the order of the feature indices and this table
    // must change together.
    int feature;
    float threshold;
    float polarity;
    float weight;
};

// Features recur with different thresholds, so a feature's total vote moves in steps as its value
// rises. The weights add up to about 4.973, which bounds the score of one decision in both
// directions.
constexpr Stump stumps[] = {
    { 0, 5.694554f, 1.0f, 1.123807f },
    { 3, 1.44407f, 1.0f, 0.765697f },
    { 4, 0.844887f, -1.0f, 0.412701f },
    { 0, 5.807882f, 1.0f, 0.42657f },
    { 6, 0.24544f, -1.0f, 0.458908f },
    { 5, 0.200922f, -1.0f, 0.32631f },
    { 5, 0.196127f, -1.0f, 0.292287f },
    { 0, 5.82425f, 1.0f, 0.306604f },
    { 4, 0.862523f, -1.0f, 0.262362f },
    { 1, -10.885657f, 1.0f, 0.14712f },
    { 2, 6.042284f, 1.0f, 0.084314f },
    { 0, 5.820881f, 1.0f, 0.077929f },
    { 5, 0.194203f, -1.0f, 0.046505f },
    { 2, 5.974709f, 1.0f, 0.101153f },
    { 0, 5.818805f, 1.0f, 0.023984f },
    { 5, 0.194148f, -1.0f, 0.014321f },
    { 4, 0.866923f, -1.0f, 0.045337f },
    { 5, 0.194921f, -1.0f, 0.022334f },
    { 0, 5.820068f, 1.0f, 0.015777f },
    { 4, 0.868066f, -1.0f, 0.01912f },
};

// The parts of the memory block, in the order they are laid out. The three records that hold
// pointers come first so that every part is naturally aligned; the sizes (and so the total) are
// those of the published memory-size formula.
struct Layout
{
    // Byte offsets from the start of the block, not pointers.
    std::uint64_t engine, converter, fifo;
    std::uint64_t slopeSkew, decisions, energyPeriodicity, energyDipCount, variancePeriodicity, spectralFlux,
        zeroCrossingMedianRatio, zeroCrossingSkewness;
    std::uint64_t converterHistory, scaledInput, hopInput, hop16k, fifoSamples;
    std::uint64_t total;
};

// Assigns offsets by advancing a running position, with no padding between parts. The order of the
// place calls is therefore the memory order, and a changed part size shifts everything after it.
Layout makeLayout (std::int32_t n, std::int32_t h, std::uint32_t maxBlockSize, std::uint32_t fifoCapacity)
{
    Layout l {};
    std::uint64_t at = 0;
    auto place = [&at] (std::uint64_t bytes) { const auto start = at; at += bytes; return start; };
    l.engine = place (sizeof (DialogueClassifierEngine));
    l.converter = place (sizeof (DialogueRateConverter));
    l.fifo = place (sizeof (DialogueInputFifo));
    l.slopeSkew = place (sizeof (Features::SlopeSkewState));
    l.decisions = place (sizeof (DialogueDecisionRing));
    l.energyPeriodicity = place (sizeof (Features::EnergyPeriodicityState));
    l.energyDipCount = place (sizeof (Features::EnergyDipCountState));
    l.variancePeriodicity = place (sizeof (Features::VariancePeriodicityState));
    l.spectralFlux = place (sizeof (Features::SpectralFluxState));
    l.zeroCrossingMedianRatio = place (sizeof (Features::ZeroCrossingMedianRatioState));
    l.zeroCrossingSkewness = place (sizeof (Features::ZeroCrossingSkewnessState));
    // The factor 4 in this and the following sizes is the number of bytes in a float.
    l.converterHistory = place (4ull * (std::uint64_t) h);
    l.scaledInput = place (4ull * maxBlockSize);
    l.hopInput = place (4ull * (std::uint64_t) n);
    l.hop16k = place (4ull * hopSize);
    l.fifoSamples = place (4ull * fifoCapacity);
    l.total = at;
    return l;
}

// These three records take 152 + 64 + 24 = 240 bytes, a multiple of 8, so the part after them
// starts 8-byte aligned if the block does. A new field in one of them changes the block size and
// stops the build here.
static_assert (sizeof (DialogueClassifierEngine) == 152, "engine record of a 64-bit build");
static_assert (sizeof (DialogueRateConverter) == 64, "converter record of a 64-bit build");
static_assert (sizeof (DialogueInputFifo) == 24, "FIFO record of a 64-bit build");
static_assert (sizeof (DialogueDecisionRing) == 20);

// Twice the larger of hop and block leaves room for any permitted write: processing leaves at most
// n - 1 samples behind, and a block adds at most maxBlockSize. The sum stays below the capacity,
// which matters because equal read and write positions mean empty, so a full FIFO could not be
// told apart.
std::uint32_t fifoCapacityFor (std::int32_t n, std::uint32_t maxBlockSize)
{
    return 2u * ((std::uint32_t) n > maxBlockSize ? (std::uint32_t) n : maxBlockSize);
}

std::uint32_t fifoAvailable (const DialogueInputFifo& f)
{
    // A negative difference means the writer has wrapped: with capacity 8, write 2 and read 6, -4
    // becomes 4.
    std::int32_t available = f.write - f.read;
    if (available < 0)
        available += (std::int32_t) f.capacity;
    return (std::uint32_t) available;
}

// Copies in up to two pieces, split at the end of the ring. With capacity 8, write position 6 and
// 5 samples, 2 go to the end, 3 to the start, and the position becomes 3. Free space is not
// checked here; the capacity chosen by fifoCapacityFor provides it.
void fifoWrite (DialogueInputFifo& f, const float* x, std::uint32_t count)
{
    const std::uint32_t start = (std::uint32_t) f.write;
    const std::uint32_t first = count < f.capacity - start ? count : f.capacity - start;
    std::memcpy (f.samples + start, x, first * sizeof (float));
    std::memcpy (f.samples, x + first, (count - first) * sizeof (float));
    f.write = (std::int32_t) ((start + count) % f.capacity);
}

// The mirror image of fifoWrite. The caller must first make sure that fifoAvailable covers the
// count, or old samples would be read again.
void fifoRead (DialogueInputFifo& f, float* x, std::uint32_t count)
{
    const std::uint32_t start = (std::uint32_t) f.read;
    const std::uint32_t first = count < f.capacity - start ? count : f.capacity - start;
    std::memcpy (x, f.samples + start, first * sizeof (float));
    std::memcpy (x + first, f.samples, (count - first) * sizeof (float));
    f.read = (std::int32_t) ((start + count) % f.capacity);
}

// n input samples in, one 16 kHz hop out. Consumes n or n - 1 of them; the first unconsumed one
// is held back as the pending sample.
void convert (DialogueRateConverter& c, const float* input, std::int32_t n, float* output)
{
    std::int32_t consumed = 0;
    // Delivers the sample held back by the previous hop before any of this one, which keeps the
    // stream in order across calls.
    auto nextInput = [&]() -> float
    {
        if (c.pending != 0)
        {
            c.pending = 0;
            return c.pendingSample;
        }
        // The hop sizes guarantee that a run never needs more than its n samples; should it
        // ever, the last sample is repeated rather than reading beyond the hop.
        const float x = input[consumed < n ? consumed : n - 1];
        ++consumed;
        return x;
    };

    // Only the first hop after init loads a sample ahead of the filter, so that the first output
    // has a newest sample to work on.
    if (c.primed == 0)
    {
        c.writePosition = 0;
        c.history[0] = nextInput();
        c.primed = 1;
    }

    const std::uint32_t up = (std::uint32_t) c.up;
    for (std::int32_t i = 0; i < c.outputLength; ++i)
    {
        float sum = 0.0f;
        std::int32_t p = c.writePosition;
        // Computes one output of a polyphase filter: of the taps, only every up-th one from the
        // current phase meets a real input sample. While k climbs, p walks back from the newest
        // sample to older ones, wrapping through the mask.
        for (std::int32_t k = (std::int32_t) c.phase; k < c.taps; k += c.up)
        {
            sum += c.coefficients[k] * c.history[p];
            p = (p - 1) & c.historyMask;
        }
        output[i] = sum;

        c.phase += (std::uint32_t) c.down;
        // The phase may rest at up itself, so the next input is drawn only when an output requires
        // it. At 48000 Hz the first hop thus draws 1 priming sample, 2 after the first output and
        // 3 after each of the other 1023: exactly 3072. Wrapping at equality would ask for one
        // more than the hop holds.
        while (c.phase > up)
        {
            c.phase -= up;
            c.writePosition = (c.writePosition + 1) & c.historyMask;
            c.history[c.writePosition] = nextInput();
        }
    }

    // At 44100 Hz the first hop uses all 2823 samples, but the second needs only 2822. The spare
    // one has already left the FIFO, so it must be kept for the next call, which then reads one
    // sample less.
    if (consumed < n)
    {
        c.pendingSample = input[consumed];
        c.pending = 1;
    }
    else
    {
        c.pending = 0;
    }
}

// `largest` is the hop's largest magnitude, or negative where it is not known.
void updateFeatures (DialogueClassifierEngine& e, const float* hop, float largest)
{
    using namespace Features;
    updateSlopeSkewOfHop (*e.slopeSkew, hop);

    float energies[4], variances[4];
    // Energies and variances are computed once per quarter hop and shared by the three trackers
    // below, each of which receives its four values in time order.
    quarterHopMeasures (hop, energies, variances);
    for (int q = 0; q < 4; ++q)
        updateEnergyPeriodicity (*e.energyPeriodicity, energies[q]);
    for (int q = 0; q < 4; ++q)
        updateEnergyDipCount (*e.energyDipCount, energies[q]);
    for (int q = 0; q < 4; ++q)
        updateVariancePeriodicity (*e.variancePeriodicity, variances[q]);

    if (largest < 0.0f)
        updateSpectralFlux (*e.spectralFlux, hop);
    else
        updateSpectralFlux (*e.spectralFlux, hop, largest);

    // The two zero-crossing states are independent: one quarter hop after the other, both at once.
    for (int q = 0; q < 4; ++q)
        updateZeroCrossingFeatures (*e.zeroCrossingMedianRatio, *e.zeroCrossingSkewness, hop + q * quarterHopSize);
}

std::int32_t decide (DialogueClassifierEngine& e)
{
    using namespace Features;
    // The summaries are stored under the index constants that the stumps refer to, and all seven
    // must be written before the vote, or a stump would read the previous decision's value.
    float* f = e.features;
    f[spectralFluxIndex] = summariseSpectralFlux (*e.spectralFlux);
    f[slopeSkewIndex] = summariseSlopeSkew (*e.slopeSkew);
    f[energyDipCountIndex] = summariseEnergyDipCount (*e.energyDipCount);
    f[zeroCrossingSkewnessIndex] = summariseZeroCrossingSkewness (*e.zeroCrossingSkewness);
    f[zeroCrossingMedianRatioIndex] = summariseZeroCrossingMedianRatio (*e.zeroCrossingMedianRatio);
    f[variancePeriodicityIndex] = summariseVariancePeriodicity (*e.variancePeriodicity);
    f[energyPeriodicityIndex] = summariseEnergyPeriodicity (*e.energyPeriodicity);

    float score = 0.0f;
    for (const auto& stump : stumps)
    {
        // A NaN difference counts as not below 0.
        const bool below = f[stump.feature] - stump.threshold < 0.0f;
        // With polarity -1 a low value votes for speech: feature 4 at 0.8 is below 0.844887, so
        // that stump adds +0.412701; at 0.9 it would subtract the same amount.
        score += stump.weight * (below ? -stump.polarity : stump.polarity);
    }

    DialogueDecisionRing& ring = *e.decisions;
    // Replaces the oldest of the last four scores.
    ring.scores[ring.next] = score;
    ring.next = (ring.next + 1) % decisionRingSize;

    // Summing four scores smooths the result, so one weak opposing score does not flip it: 2.0,
    // 1.0, 0.5 and -1.5 still give speech. Entries not yet filled are zero and do not sway the
    // sum; a sum of exactly 0 counts as speech.
    float sum = 0.0f;
    for (int i = 0; i < decisionRingSize; ++i)
        sum += ring.scores[i];
    return sum < 0.0f ? dialogueClassifierNoSpeech : dialogueClassifierSpeech;
}

// The offset is in bytes, hence the step through unsigned char. The result is aligned only if both
// the block and the offset are.
template <typename T>
T* at (void* memory, std::uint64_t offset)
{
    return reinterpret_cast<T*> (static_cast<unsigned char*> (memory) + offset);
}

} // namespace

std::uint64_t dialogueClassifierGetMemorySize (std::int32_t sampleRate, std::uint32_t maxBlockSize)
{
    const RateConfiguration* c = findConfiguration (sampleRate);
    // An unsupported rate still gets a size rather than an error; dialogueClassifierInit is what
    // rejects the rate. The 12 bytes per sample are 4 for the scaled input and 8 for a FIFO of two
    // blocks.
    if (c == nullptr)
    {
        // No converter and no hop input: the fixed parts and the block-sized buffers only.
        return makeLayout (0, 0, 0, 0).total - sizeof (DialogueRateConverter) + 12ull * maxBlockSize;
    }
    const std::int32_t n = inputPerHop (*c);
    return makeLayout (n, historyLength (*c), maxBlockSize, fifoCapacityFor (n, maxBlockSize)).total;
}

// The block must be at least as large as dialogueClassifierGetMemorySize returns for the same rate
// and block size, because everything up to that total is cleared and used.
std::int32_t dialogueClassifierInit (void* memory, std::uint64_t, std::int32_t sampleRate, std::uint32_t maxBlockSize)
{
    const RateConfiguration* c = findConfiguration (sampleRate);
    if (c == nullptr || memory == nullptr)
        return dialogueClassifierUnsupportedRate;

    const std::int32_t n = inputPerHop (*c);
    const std::int32_t h = historyLength (*c);
    const std::uint32_t fifoCapacity = fifoCapacityFor (n, maxBlockSize);
    const Layout l = makeLayout (n, h, maxBlockSize, fifoCapacity);

    // Every state starts at zero (FIFO empty, converter not primed, rings and histories clear).
    std::memset (memory, 0, (std::size_t) l.total);

    auto& e = *at<DialogueClassifierEngine> (memory, l.engine);
    // These pointers lead into the block itself, so an initialised engine cannot be moved or
    // duplicated by copying its bytes.
    e.slopeSkew = at<Features::SlopeSkewState> (memory, l.slopeSkew);
    e.energyPeriodicity = at<Features::EnergyPeriodicityState> (memory, l.energyPeriodicity);
    e.energyDipCount = at<Features::EnergyDipCountState> (memory, l.energyDipCount);
    e.variancePeriodicity = at<Features::VariancePeriodicityState> (memory, l.variancePeriodicity);
    e.spectralFlux = at<Features::SpectralFluxState> (memory, l.spectralFlux);
    e.zeroCrossingMedianRatio = at<Features::ZeroCrossingMedianRatioState> (memory, l.zeroCrossingMedianRatio);
    e.zeroCrossingSkewness = at<Features::ZeroCrossingSkewnessState> (memory, l.zeroCrossingSkewness);
    e.fifo = at<DialogueInputFifo> (memory, l.fifo);
    e.decisions = at<DialogueDecisionRing> (memory, l.decisions);
    e.converter = at<DialogueRateConverter> (memory, l.converter);
    e.hopInput = at<float> (memory, l.hopInput);
    e.hop16k = at<float> (memory, l.hop16k);
    e.sampleRate = sampleRate;
    // Counting from -24 up to 8 puts the first decision after 32 hops, or 2.048 s; later ones
    // follow every 8 hops.
    e.hopCounter = -warmUpHops;
    e.scaledInput = at<float> (memory, l.scaledInput);
    e.latestDecision = dialogueClassifierNoDecisionYet;

    // Until the history holds 16 loud half hops, the slope's normaliser is at least full scale.
    for (float& peak : e.slopeSkew->peaks)
        peak = 32768.0f;

    DialogueInputFifo& fifo = *e.fifo;
    fifo.samples = at<float> (memory, l.fifoSamples);
    fifo.capacity = fifoCapacity;

    DialogueRateConverter& converter = *e.converter;
    converter.up = c->up;
    converter.down = c->down;
    converter.outputLength = hopSize;
    converter.inputPerHop = n;
    converter.taps = c->taps;
    converter.historyLength = h;
    // Works as a wrap mask only because h is a power of two: a length of 16 gives 15, and stepping
    // back from position 0 lands on 15.
    converter.historyMask = h - 1;
    converter.coefficients = c->coefficients;
    converter.history = at<float> (memory, l.converterHistory);
    return 0;
}

// Accepts at most the maxBlockSize given to init, the length of the scaledInput buffer. The result
// is the most recent decision, possibly made in an earlier call, so short or empty blocks repeat
// it until enough hops have arrived.
std::int32_t dialogueClassifierProcess (void* memory, const float* samples, std::uint32_t count)
{
    auto& e = *static_cast<DialogueClassifierEngine*> (memory);
    DialogueInputFifo& fifo = *e.fifo;
    DialogueRateConverter& converter = *e.converter;

    for (std::uint32_t i = 0; i < count; ++i)
        e.scaledInput[i] = samples[i] * inputScale;
    fifoWrite (fifo, e.scaledInput, count);

    // Drains every complete hop, since one block may hold several: 8192 samples at 16000 Hz are 8
    // hops. What remains is shorter than a hop and waits for the next call.
    for (;;)
    {
        // A sample held back by the converter counts towards the hop, so one fewer is taken from
        // the FIFO.
        const std::int32_t n = converter.inputPerHop - converter.pending;
        if (fifoAvailable (fifo) < (std::uint32_t) n)
            break;

        fifoRead (fifo, e.hopInput, (std::uint32_t) n);

        // Hops quieter than one 16-bit step are analysed as digital silence.
        const float largest = Features::largestMagnitude (e.hopInput, n);
        // Silencing happens before resampling, so the converter's history receives the zeros as
        // well. The hop still passes through the features and counts towards the next decision.
        if (largest < 1.0f)
            std::memset (e.hopInput, 0, (std::size_t) n * sizeof (float));

        // At 16 kHz the input hop is the hop, its largest magnitude known (where it was silenced,
        // the largest below 1 and the silence's 0 are both taken as 1).
        if (e.sampleRate == 16000)
        {
            updateFeatures (e, e.hopInput, largest);
        }
        else
        {
            // Filtering can change the peak, so the magnitude measured on the input no longer
            // applies; -1 tells updateFeatures that it is unknown.
            convert (converter, e.hopInput, n, e.hop16k);
            updateFeatures (e, e.hop16k, -1.0f);
        }

        if (++e.hopCounter == hopsPerDecision)
        {
            e.latestDecision = decide (e);
            e.hopCounter = 0;
        }
    }
    return e.latestDecision;
}

} // namespace tulmar::Metering
