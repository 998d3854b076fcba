#pragma once

#include "dsp/metering/TruePeakMeter.h"
#include "engine/units/MeasuringUnitBase.h"
#include "engine/units/PerChannelValues.h"

#include <vector>

namespace Audio
{

/** Measures true peak without history (while no measurement runs, so that the bar meters still
    move): per channel the true peak of the latest block and the maximum since the latest
    `init` or `reset`, as linear amplitudes (0 for -100 dBTP or less; -120 in every channel
    until a block was measured).

    Threads: `process` on the worker; `init` and `reset` are control operations; the
    per-channel values are read from any thread. */
class TruePeakMeasuringUnit : public MeasuringUnitBase<tulmar::Metering::TruePeakMeter>
{
public:
    TruePeakMeasuringUnit() = default;
    ~TruePeakMeasuringUnit() override = default;

    /** True peak of the latest block per channel, linear. */
    const PerChannelValues& getLatestTruePeaks() const noexcept { return latestTruePeaks; }

    /** Largest of `getLatestTruePeaks` since the latest `init` or `reset`, per channel. */
    const PerChannelValues& getMaxTruePeaks() const noexcept { return maxTruePeaks; }

protected:
    bool onInit (const tulmar::AudioStreamDescription& description, const juce::NamedValueSet& properties) override;
    int onProcess (const ProcessingBlock& block) override;
    void onReset (InstanceHolder& holder) override;

private:
    std::vector<float*> channelPointers;
    PerChannelValues latestTruePeaks;
    PerChannelValues maxTruePeaks;
    tulmar::MultiChannel<Vector<float>> inputView;
    tulmar::MultiChannel<float> output;
};

} // namespace Audio
