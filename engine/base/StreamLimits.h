#pragma once

namespace Audio
{

/** The sample rates the engine measures a file or a saved session at, in Hz. Below, the
    loudness filters lose their meaning; above, no audio interface or file format goes. */
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 768000.0;

/** The largest block, in samples per channel, that the engine is prepared for from a file or a
    saved session: the worker's ring holds a block of this size beside its seconds of samples. */
constexpr int maxBlockSize = 65536;

} // namespace Audio
