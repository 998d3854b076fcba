/*
 * Saves and restores the sample count alone; the rate stays whatever the last `update` set.
 */
#include "engine/ProcessedSamplesTimePosition.h"

#include "engine/base/TimeLineKeys.h"

namespace Audio
{

int ProcessedSamplesTimePosition::save (juce::ValueTree tree)
{
    tree.setProperty (TimeLineKeys::sampleCounter, static_cast<juce::int64> (sampleCounter), nullptr);
    return saved;
}

int ProcessedSamplesTimePosition::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    // A tree without the key restores 0 and still reports `restored`.
    sampleCounter = static_cast<juce::int64> (tree.getProperty (TimeLineKeys::sampleCounter, static_cast<juce::int64> (0)));
    return restored;
}

} // namespace Audio
