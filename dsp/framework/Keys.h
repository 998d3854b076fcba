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

} // namespace tulmar::Keys
