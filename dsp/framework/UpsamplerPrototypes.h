#pragma once

// The prototype low-pass filters of the fixed-latency polyphase upsampler: 96 symmetric taps per
// factor (coefficient m equals coefficient 95 - m; the centre lies between taps 47 and 48), gain
// about `factor` at DC. Designed and checked by tools/upsampler_prototype.py, which also writes
// the table (UpsamplerPrototypes.cpp).

#include <array>

namespace tulmar::UpsamplerPrototypes
{

inline constexpr int numTaps = 96;

/** 4x: within 0.06 dB up to 0.45 fs, -6.0 dB at 0.5 fs. */
extern const std::array<double, numTaps> factor4;

/** 6x: within 0.1 dB up to 0.4 fs, -6.7 dB at 0.5 fs. */
extern const std::array<double, numTaps> factor6;

} // namespace tulmar::UpsamplerPrototypes
