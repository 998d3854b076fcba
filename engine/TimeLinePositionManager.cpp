/*
 * Owns the selectable positions and tells the time line which one to follow. Identifiers and
 * positions lie in two parallel vectors, so an index must mean the same entry in both. The active
 * choice is kept as an identifier and becomes a source pointer only in setActivePosition.
 */
#include "engine/TimeLinePositionManager.h"

#include "engine/base/TimeLineKeys.h"

namespace Audio
{

void TimeLinePositionManager::addPosition (const juce::Identifier& identifier, std::unique_ptr<AbstractTimeLinePosition> position)
{
    identifiers.push_back (identifier);
    positions.push_back (std::move (position));

    // The first position added becomes the active identifier, but the time line's source is not
    // set here.
    if (! activePositionIdentifier.has_value())
        activePositionIdentifier = identifier;
}

void TimeLinePositionManager::setActivePosition (const juce::Identifier& identifier)
{
    activePositionIdentifier = identifier;

    auto* p = getPosition (identifier);

    // Setting a source clears the measured range, so choosing the current one again must not reach
    // it. An unknown identifier gives null, which leaves the time line without a source.
    if (p != timeLine.getSource())
        timeLine.setSource (p);
}

AbstractTimeLinePosition* TimeLinePositionManager::getPosition (const juce::Identifier& identifier) const
{
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        if (identifiers[i] == identifier)
            return positions[i].get();

    return nullptr;
}

int TimeLinePositionManager::save (juce::ValueTree tree)
{
    if (activePositionIdentifier.has_value())
        tree.setProperty (TimeLineKeys::activePositionIdentifier, activePositionIdentifier->toString(), nullptr);

    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        auto child = tree.getOrCreateChildWithName (identifiers[i], nullptr);
        positions[i]->save (child);
    }

    return saved;
}

int TimeLinePositionManager::restore (const juce::ValueTree& tree, juce::NotificationType notification)
{
    if (tree.hasProperty (TimeLineKeys::activePositionIdentifier))
    {
        const auto name = tree.getProperty (TimeLineKeys::activePositionIdentifier).toString();
        activePositionIdentifier = name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
    }

    // Every position is restored, not just the active one; one without a saved child receives an
    // invalid tree.
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i]->restore (tree.getChildWithName (identifiers[i]), notification);

    return restored;
}

} // namespace Audio
