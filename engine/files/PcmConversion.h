#pragma once

#include "dsp/framework/InstructionSets.h"

#include <cstdint>

namespace Audio::PcmConversion
{

/** The samples of interleaved little-endian PCM frames as JUCE's WAV reader gives them:
    16- and 24-bit integers as a 32-bit value scaled by 1 / 0x7fffffff (as float), 32-bit floats as
    they are. `numFrames` frames of `numChannels` samples of `bits` bits (16, 24, or 32 with
    `isFloat`) from `bytes` into `channels[0 .. numChannels - 1]`, each from its start. Any thread,
    no allocation. */
void toFloat (int bits, bool isFloat, const std::uint8_t* bytes, int numFrames, int numChannels, float* const* channels) noexcept;

/** `toFloat` with the kernels of `set` (a set this processor lacks converts as `portable`); every
    set gives the same samples to the bit. For tests. */
void toFloatWith (tulmar::InstructionSet set, int bits, bool isFloat, const std::uint8_t* bytes, int numFrames,
                  int numChannels, float* const* channels) noexcept;

/** Integer samples of `validBits` bits that stand left-justified in containers of
    `containerBytes` bytes (1 to 4; a single byte holds an unsigned sample, as in WAV files, more
    bytes a signed little-endian one), the padding bits below each sample ignored: a 12-bit sample
    in 2 bytes, a 20-bit one in 3. Scaled as JUCE's readers scale a sample of the container's size
    (left-aligned in 32 bits, by 1 / 0x7fffffff). Interleaved frames as `toFloat`; any thread, no
    allocation. */
void justifiedToFloat (int containerBytes, int validBits, const std::uint8_t* bytes, int numFrames, int numChannels,
                       float* const* channels) noexcept;

} // namespace Audio::PcmConversion
