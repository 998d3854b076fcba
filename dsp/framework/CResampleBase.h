#pragma once

// Streaming sample-rate converter by bandlimited interpolation (Julius O. Smith's method): one
// wing of a Kaiser-windowed sinc table, read with linear interpolation between entries, left
// and right wings summed, the table stretched when downsampling. Interleaved multi-channel
// blocks, any rate ratio per call (factor f = outRate / inRate; rates in any common unit).
//
// Only the 32-bit float variant (CResampleFloat) is offered; creation with the 16-bit format is
// refused as an invalid argument.
//
// Latency: the first call holds back the look-ahead of Xoff input frames (2L + 2 while
// inRate / outRate is below 2, else trunc (inRate / outRate x (L + 1) + 1)); the output stream
// starts at the first input frame.
//
// Threads: one instance is used by one thread at a time. process allocates nothing;
// processToLength reallocates its staging buffer only for a larger output block than ever
// before. All other memory is allocated by create.

#include <cstdint>
#include <utility>

namespace tulmar
{

class CResampleBase
{
public:
    /** Creates a converter with interpolator length L (1..120), room for up to maxInputFrames
        frames per call and numChannels interleaved channels; sampleFormat must be 0 (float).
        Returns 0 and stores the object in *out, or 5000003 (invalid argument, *out null).
        Running out of memory throws std::bad_alloc; nothing is leaked. */
    static std::int32_t create (CResampleBase** out, std::int32_t interpolatorLength, std::int32_t maxInputFrames,
                                std::int32_t numChannels, std::int32_t sampleFormat, bool reserved);

    /** Deletes the object (if any) and nulls the pointer. Returns 0. */
    static std::int32_t destroy (CResampleBase** object);

    virtual ~CResampleBase();

    /** Converts inputFrames interleaved frames (at most maxInputFrames; numChannels as at
        creation and the same on every call) and returns the number of output frames written to
        dst. inRate / outRate must stay at or below about 1000. */
    virtual std::int32_t process (const float* src, float* dst, std::int32_t numChannels, std::int32_t inputFrames,
                                  float inRate, float outRate) = 0;

    /** Copies frames x numChannels samples into the history as the frames before the next
        input block (call right after a reset). Returns frames. */
    virtual std::int32_t preloadHistory (const float* samples, std::int32_t numChannels, std::int32_t frames) = 0;

    /** The output count process would give for inputFrames in the current state. */
    virtual std::int32_t getNumOutputFrames (std::int32_t inputFrames, float inRate, float outRate) const = 0;

    /** Back to the state after creation: history zero, look-ahead 2L + 2, first call pending. */
    virtual void reset() = 0;

    /** Like process, but writes exactly min (outputFrames, available) frames; the surplus of
        the call is staged and handed out first by the next call. Returns the frames written. */
    std::int32_t processToLength (const float* src, float* dst, std::int32_t numChannels, std::int32_t inputFrames,
                                  std::int32_t outputFrames, float inRate, float outRate);

    /** Input frames needed for outputFrames output frames in the current state (0 or more). */
    std::int32_t getRequiredInputFrames (std::int32_t outputFrames, float inRate, float outRate) const;

    /** The same for processToLength, which first hands out staged frames. */
    std::int32_t getRequiredInputFramesToLength (std::int32_t outputFrames, float inRate, float outRate) const;

    /** The look-ahead in input frames that a call with these rates holds back. */
    std::int32_t getLatency (float inRate, float outRate) const;

    /** Sets the output gain (0.99 at creation). Returns 0, or 5000003 for gain <= 0. */
    std::int32_t setGain (float gain);

    /** reset, then grows the look-ahead for these rates and delays the first output by
        `offset` input frames. */
    void resetWithOffset (float offset, float inRate, float outRate);

protected:
    CResampleBase (std::int32_t interpolatorLength, bool isInt16, bool reserved);

    virtual bool init (std::int32_t maxInputFrames, std::int32_t numChannels) = 0;
    virtual void deinit() = 0;
    virtual void buildFilterTable() = 0;

    /** Look-ahead for the factor f: max (Xoff, trunc (max (1, 1/f) x (L + 1) + 1)). */
    std::int32_t lookAheadFor (float factor) const;

    /** Grows the look-ahead for the factor f; the positions move with it, and so does the
        history's origin when moveOrigin is set (it then moves back into the front reserve). */
    void growLookAhead (float factor, bool moveOrigin);

    /** Moves frame 0 of the history `frames` frames back into the front reserve. */
    virtual void moveOriginBack (std::int32_t frames) = 0;

    /** Output count of one channel for nx input frames at factor f. */
    static std::int32_t outputCount (std::int32_t nx, float factor);

    std::int32_t interpolatorLength;
    std::int32_t nWing;                   // 256 x L table entries per wing
    std::int32_t entriesPerCrossing = 256;
    float rolloff;
    float beta = 9.0f;
    float gain = 0.99f;
    std::int32_t xOff = 0;                // look-ahead in frames
    std::int32_t xRead = 0;               // frame at which the next block is appended (+ R)
    std::int32_t xP = 0;                  // present position
    std::int32_t r = 0;                   // unprocessed frames carried (0 or negative)
    std::int32_t creep = 0;
    double time = 0.0;                    // next output position in input frames
    bool firstCall = true;
    bool int16Format;
    bool reservedFlag;
    std::int32_t numChannels = 0;
    float* staging = nullptr;             // output of processToLength not yet handed out
    std::int32_t stagingCapacity = 0;     // samples
    std::int32_t pendingFrames = 0;       // staged frames
    std::int32_t lastOutputCount = 0;
};

/** The 32-bit float converter. */
class CResampleFloat final : public CResampleBase
{
public:
    std::int32_t process (const float* src, float* dst, std::int32_t numChannels, std::int32_t inputFrames,
                          float inRate, float outRate) override;
    std::int32_t preloadHistory (const float* samples, std::int32_t numChannels, std::int32_t frames) override;
    std::int32_t getNumOutputFrames (std::int32_t inputFrames, float inRate, float outRate) const override;
    void reset() override;
    ~CResampleFloat() override;

    /** The filter wing (Nwing entries) for tests and design checks. */
    const float* getFilterTable() const { return imp; }

    /** With a whole number of input frames per output frame (48 to 16 kHz, for instance) every
        output of a call lies at the same phase between input frames, so its interpolated filter
        coefficients are worked out once per phase rather than for every output, and runs of
        outputs are summed side by side; the outputs are identical to the bit either way. On by
        default; off only to compare the two paths. */
    void setPhaseTablesEnabled (bool enabled) noexcept { phaseTablesEnabled = enabled; }

    /** With phase tables, runs of outputs are summed many at once in the lanes of the widest
        instruction set where the outputs step a whole number of frames and the channel is alone;
        the outputs are identical to the bit either way. On by default; off only to compare. */
    void setVectorSumsEnabled (bool enabled) noexcept { bulkSumsEnabled = enabled; }

private:
    friend class CResampleBase;
    CResampleFloat (std::int32_t interpolatorLength, bool reserved);

    bool init (std::int32_t maxInputFrames, std::int32_t numChannels) override;
    void deinit() override;
    void buildFilterTable() override;

    /** One output sample of one channel around `position` (frames from the origin); x points
        at frame 0 of the channel, frames are numChannels samples apart. */
    float filterOne (const float* x, double position, float factor) const;

    /** `runLength` outputs around the given centre frames from the phase table, which must
        hold their phase: the same sums as filterOne. */
    static constexpr int runLength = 8;
    void filterRunFromTable (const float* x, const std::int64_t* centres, float* y) const;

    /** Fills the phase table for a phase and table step; false when its taps do not fit. */
    bool buildPhaseTable (std::int32_t phase, std::int64_t tableStep);

    /** Up to `available` outputs of one channel from `position` on, at the phase table's phase
        `phase`, with the SIMD kernels of the widest instruction set: the same sums as
        filterRunFromTable, to the bit. Writes them scaled to dst and returns how many (a multiple
        of runLength; 0, writing nothing, where they do not all step a whole number of frames at
        that phase, or the channel is not alone) and the position after them. */
    std::pair<std::int32_t, double> sumRunsAtOnePhase (const float* x, double position, double step, std::int32_t phase,
                                                       std::int32_t available, float* dst, float scale);
    static void splitByPhaseOfStep (const float* x, std::int64_t span, std::int32_t stepFramesWhole, std::int64_t runLength,
                                    float* runs);

    void moveOriginBack (std::int32_t frames) override;
    float* frame (std::int64_t index) const { return history + originOffset + index * numChannels; }

    float* history = nullptr;             // whole allocation
    std::int64_t originOffset = 0;        // samples from the allocation start to frame 0
    std::int64_t frontReserveFrames = 0;
    std::int64_t historySamples = 0;
    float* imp = nullptr;
    float* impD = nullptr;

    // Coefficients of one phase, in the order the two wings use them (left wing from the centre
    // frame back, right wing from the next frame on); `phaseTableCapacity` floats per wing.
    static constexpr std::int32_t phaseTableCapacity = 2048;
    float* phaseTableLeft = nullptr;
    float* phaseTableRight = nullptr;
    std::int32_t phaseTableLeftTaps = 0;
    std::int32_t phaseTableRightTaps = 0;
    std::int32_t phaseTablePhase = -1;     // -1: empty
    std::int64_t phaseTableStep = 0;
    bool phaseTablesEnabled = true;

    // The frames of a run of outputs split by the phase of the step, and each tap's offset into
    // them (sumRunsAtOnePhase), followed by room for the run's sums.
    static constexpr std::int32_t maxBulkStep = 32;
    static constexpr std::int32_t maxBulkOutputs = 512;
    static constexpr std::int32_t stepFramesCapacity = 2 * phaseTableCapacity + maxBulkStep * (maxBulkOutputs + 1);
    float* stepFrames = nullptr;
    std::int32_t* tapOffsets = nullptr;
    bool bulkSumsEnabled = true;
};

} // namespace tulmar
