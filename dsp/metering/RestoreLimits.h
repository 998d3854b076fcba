#pragma once

#include <cstdint>

/** Limits on what the meters accept when they restore a snapshot: stored values come from
    untrusted bytes, and these keep them far beyond anything a host or profile produces and far
    below what would exhaust memory. A stored value beyond a limit makes the snapshot count as
    damaged. */
namespace tulmar::Metering::RestoreLimits
{

/** Largest stored block, hop or host block size in samples (about 22 s at 48 kHz). */
inline constexpr std::uint32_t maxBlockSize = 1u << 20;

/** Most loudness histogram bins a stored gate and resolution may need. */
inline constexpr double maxHistogramBins = 1 << 24;

/** Largest stored time line position or grid offset in samples: 2^53, exact in a double. */
inline constexpr double maxTimeInSamples = 9007199254740992.0;

} // namespace tulmar::Metering::RestoreLimits
