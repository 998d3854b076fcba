#pragma once

// Parameter, runtime-parameter and aux-output keys of the algorithm framework. Every key is
// defined once here; callers use these constants, never their own string literals.

namespace tulmar::Keys
{

/** Every 64-bit key value travels as `long long` (on this platform std::int64_t is `long`, and
    tulmar::any_cast is exact, so a value stored as int64_t would not be found under these keys).
    Time line positions and durations in samples use this type. */
using SampleTime = long long;

/** The channel layout of a multi-mono wrapper: ReferenceWrapper<MultiChannelLayout const>. */
inline constexpr const char* channelLayout = "channelLayout";

/** Sample rate in Hz (float). */
inline constexpr const char* sampleRate = "sampleRate";

/** Runtime parameter of the meters with history: the time line position (SampleTime) of the first
    sample of the next block. */
inline constexpr const char* startTimeOfNextInputInSamples = "startTimeOfNextInputInSamples";

// Biquad filter.
/** Runtime parameter: the filter's coefficients, ReferenceWrapper<Filter::Coefficients const>. */
inline constexpr const char* coefficients = "coefficients";
/** Runtime parameter and aux output: the filter memory (two state values),
    ReferenceWrapper<Vector<float> const>. */
inline constexpr const char* delayContent = "delayContent";
/** Order of a filter (int); the biquad's is fixed at 2 and nothing registers this key. */
inline constexpr const char* filterOrder = "filterOrder";

// Resamplers: preparation parameters.
/** Input and output rate in Hz (float). */
inline constexpr const char* inputSampleRate = "inputSampleRate";
inline constexpr const char* outputSampleRate = "outputSampleRate";
/** True: every call takes a fixed input block; false: every call yields a fixed output block (bool). */
inline constexpr const char* useFixedInputBlockSize = "useFixedInputBlockSize";
/** Largest block of the fixed side, in samples (int). */
inline constexpr const char* maxFixedBlockSize = "maxFixedBlockSize";
/** Length of the interpolation filter's wing in zero crossings (int, 1..120, default 16). */
inline constexpr const char* interpolatorLength = "interpolatorLength";
/** Channels of a multi-channel resampler (int). */
inline constexpr const char* numChannels = "numChannels";

// Resamplers: runtime parameters.
/** Block size of the fixed side (int). */
inline constexpr const char* fixedBlockSize = "fixedBlockSize";
/** Wanted block size of the other side; the fixed side follows from it (int). */
inline constexpr const char* desiredNonFixedBlockSize = "desiredNonFixedBlockSize";
/** Delay of the first output in input samples, 0..1, right after a reset (float). */
inline constexpr const char* fractionalInputBlockOffset = "fractionalInputBlockOffset";
/** History before the first input, right after a reset: ReferenceWrapper<Vector<float> const>
    (ReferenceWrapper<MultiChannel<Vector<float>> const> for the multi-channel resampler). */
inline constexpr const char* prefillSamples = "prefillSamples";

// Resamplers: aux outputs.
/** Input samples the converter holds back, and the length "prefillSamples" must have (int). */
inline constexpr const char* numberOfPrefillSamples = "numberOfPrefillSamples";

} // namespace tulmar::Keys
