#pragma once

#include "engine/AbstractTimeLinePosition.h"

namespace Audio
{

/** The time line counts the measured samples ("processedSampleCounter"; used when a dropped
    file is measured). Always has a position, also before the first update (rate 0.0); the count
    is not rescaled when the rate changes. Saved key: "sampleCounter". */
class ProcessedSamplesTimePosition : public AbstractTimeLinePosition
{
public:
    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    std::optional<Time> getPosition() const override { return Time { sampleCounter, sampleRate }; }
    void advance (std::int64_t numSamples) override { sampleCounter += numSamples; }
    void rewind (std::int64_t numSamples) override { sampleCounter -= numSamples; }
    void reset() override { sampleCounter = 0; }
    void update (double newSampleRate, const std::optional<juce::AudioPlayHead::PositionInfo>&) override { sampleRate = newSampleRate; }

private:
    std::int64_t sampleCounter = 0;
    double sampleRate = 0.0;
};

} // namespace Audio
