#pragma once

#include <juce_core/juce_core.h>

/** Keys of the saved state of the time line, its position manager and the time positions. */
namespace Audio::TimeLineKeys
{
inline const juce::Identifier position { "position" };
inline const juce::Identifier range { "range" };
inline const juce::Identifier activePositionIdentifier { "activePositionIdentifier" };
inline const juce::Identifier sampleCounter { "sampleCounter" };
inline const juce::Identifier startOffset { "startOffset" };

/** Names of the three time positions, also the values of the engine property
    "timelineGenerationType". */
inline const juce::Identifier hostTime { "hostTime" };
inline const juce::Identifier processedSampleCounter { "processedSampleCounter" };
inline const juce::Identifier systemTime { "systemTime" };
} // namespace Audio::TimeLineKeys
