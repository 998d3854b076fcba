#pragma once

#include "engine/AbstractTimeLinePosition.h"

namespace Audio
{

/** The time line follows the host's play head ("hostTime"). Empty until the first block with
    play-head information; afterwards it advances with the measured blocks and takes the host's
    time whenever that differs by more than one sample. Saved key: "position". */
class HostTimePosition : public AbstractTimeLinePosition
{
public:
    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    std::optional<Time> getPosition() const override { return position; }
    void advance (std::int64_t numSamples) override;
    void rewind (std::int64_t numSamples) override;
    void reset() override { position.reset(); }
    void update (double sampleRate, const std::optional<juce::AudioPlayHead::PositionInfo>& info) override;

private:
    std::optional<Time> position;
};

} // namespace Audio
