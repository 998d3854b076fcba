#pragma once

#include "engine/AbstractTimeLinePosition.h"
#include "engine/TimeLine.h"

#include <memory>
#include <optional>
#include <vector>

namespace Audio
{

/** Owns the time positions ("hostTime", "processedSampleCounter", "systemTime") and makes the
    one named by the engine property "timelineGenerationType" the time line's source.

    Used on the thread that builds, prepares or resets the engine and by the per-block step,
    never at the same time. Saved keys: "activePositionIdentifier" and one child tree per
    position, named by its identifier. */
class TimeLinePositionManager : public Restorable
{
public:
    explicit TimeLinePositionManager (TimeLine& timeLineToUse) : timeLine (timeLineToUse) {}

    /** Registers `position` under `identifier` and takes ownership. The first registered
        identifier becomes the active one; the time line's source is not changed. */
    void addPosition (const juce::Identifier& identifier, std::unique_ptr<AbstractTimeLinePosition> position);

    /** Makes the position registered under `identifier` the time line's source (none when the
        identifier is not registered); a change of source starts the time line over. */
    void setActivePosition (const juce::Identifier& identifier);

    std::optional<juce::Identifier> getActivePositionIdentifier() const { return activePositionIdentifier; }

    /** The registered positions, in order of registration (the per-block step updates and
        advances every one of them). */
    const std::vector<std::unique_ptr<AbstractTimeLinePosition>>& getPositions() const noexcept { return positions; }
    const std::vector<juce::Identifier>& getIdentifiers() const noexcept { return identifiers; }

    /** The position registered under `identifier`, or null. */
    AbstractTimeLinePosition* getPosition (const juce::Identifier& identifier) const;

    int save (juce::ValueTree tree) override;
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

private:
    TimeLine& timeLine;
    std::optional<juce::Identifier> activePositionIdentifier;
    std::vector<juce::Identifier> identifiers;
    std::vector<std::unique_ptr<AbstractTimeLinePosition>> positions;
};

} // namespace Audio
