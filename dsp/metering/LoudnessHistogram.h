#pragma once

#include "dsp/framework/Range.h"
#include "dsp/metering/Histogram.h"

#include <vector>

namespace tulmar
{

/** Counts block loudness values (LUFS) in bins of 10^-resultResolutionInDecimalPlaces LU and
    computes the gated energy means of ITU-R BS.1770 and the EBU loudness range from them. Every
    block counts with the loudness of the bin it was rounded into. */
class LoudnessHistogram : public Histogram<int>
{
public:
    LoudnessHistogram() = default;

    /** Sets up bins of width 10^-resultResolutionInDecimalPlaces from minLoudness up to (not
        including) maxLoudness; all counts 0. */
    void init (int resultResolutionInDecimalPlaces, float minLoudness, float maxLoudness) override;

    void release() override;

    /** Energy mean (LUFS) of all blocks in the bins from the bin of `gateInLUFS` up. NaN when no
        block is there. */
    float getGatedLoudness (float gateInLUFS) const;

    /** getGatedLoudness (absoluteGateInLUFS) + relativeGateInLU. */
    float getRelativeGate (float absoluteGateInLUFS, float relativeGateInLU) const;

    /** The low and high percentiles of the blocks that pass both the absolute gate and the gate
        relative to their energy mean (EBU loudness range with 10 and 95). */
    Range<float> getLoudnessRange (float absoluteGateInLUFS, float relativeGateInLU, float lowPercentile,
                                   float highPercentile) const;

private:
    /** The mean square each bin's loudness stands for, 10^((L + 0.691) / 10), made by init. */
    float getBinEnergy (int index) const;

    std::vector<float> binEnergies;
};

} // namespace tulmar
