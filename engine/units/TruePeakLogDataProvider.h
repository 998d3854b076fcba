#pragma once

#include "engine/units/ConstantLogger.h"

namespace Audio
{

class TruePeakMeasuringWithHistoryUnit;

/** A true-peak column of the constant log: the largest true peak (dBTP) of the internal blocks
    (0.1 s) that end in a row, over all channels (channel -1) or of one channel, never below the
    initial value. A row has a value when some internal block of the measurement ends in it.
    Any thread but the audio thread; the unit outlives the provider. */
class TruePeakLogDataProvider : public ConstantLogger::AbstractDataProvider
{
public:
    static constexpr int allChannels = -1;

    TruePeakLogDataProvider (juce::String name, int channel, double initialValueInDBTP, TruePeakMeasuringWithHistoryUnit& unit);

    juce::String getName() const override { return name; }
    bool hasValue (const TimeRange& range) override;
    double getValue (const TimeRange& range) override;

    int getChannel() const noexcept { return channel; }

private:
    const juce::String name;
    const int channel;
    const double initialValue;
    TruePeakMeasuringWithHistoryUnit& unit;
};

} // namespace Audio
