#pragma once

#include "ui/toolkit/base/ScaleDescription.h"

#include <juce_core/juce_core.h>

namespace juce
{

/** The stored form of a scale: an array with one [value, position] pair (two doubles) for each
    point whose position lies within [0, 1], in point order, followed by the scale's text as the
    last element. Profile values store their scales this way, and so does the colour-scale
    editor; `juce::CachedValue<tulmar::ScaleDescription>` works through it. */
template <>
struct VariantConverter<tulmar::ScaleDescription>
{
    static tulmar::ScaleDescription fromVar (const var& v);
    static var toVar (const tulmar::ScaleDescription& scale);
};

} // namespace juce
