#pragma once

namespace tulmar::Metering
{

/** One biquad stage of the K-weighting filter: b0, b1, b2 over a0, a1, a2 (a0 = 1). */
struct KWeightingStage
{
    float b0, b1, b2;
    float a0, a1, a2;
};

/** The high-shelf pre-filter of ITU-R BS.1770 at `sampleRate` Hz. At exactly 48000 Hz this is the
    standard's table; at other rates it is designed by the bilinear transform in double precision
    and rounded to float. */
KWeightingStage designKWeightingShelf (float sampleRate);

/** The RLB high-pass of ITU-R BS.1770 at `sampleRate` Hz (table at 48000 Hz, designed elsewhere). */
KWeightingStage designKWeightingHighPass (float sampleRate);

} // namespace tulmar::Metering
