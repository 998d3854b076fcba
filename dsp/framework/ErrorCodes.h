#pragma once

// Integer result codes of the plain-function layer of the measuring library (vector-operation
// table, FFT creation, resampler core).

#include <cstdint>

namespace tulmar::ErrorCodes
{

constexpr std::int32_t success = 0;
constexpr std::int32_t invalidArgument = 5000003;
constexpr std::int32_t outOfMemory = 1000001;

} // namespace tulmar::ErrorCodes
