#include "ui/history/HighlightFills.h"

HighlightFills::HighlightFills (juce::Colour normal, juce::Colour dimmed)
{
    fills[static_cast<int> (HighlightState::normal)] = normal;
    fills[static_cast<int> (HighlightState::highlighted)] = normal;
    fills[static_cast<int> (HighlightState::dimmed)] = dimmed;
}

const juce::FillType& HighlightFills::get (HighlightState state)
{
    // std::map's operator[] makes the missing entry: a default FillType, opaque black.
    return fills[static_cast<int> (state)];
}
