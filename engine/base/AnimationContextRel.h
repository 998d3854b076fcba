#pragma once

#include "engine/base/TimeRange.h"

#include <juce_data_structures/juce_data_structures.h>

/** What the two history views show: the play head, the span with content, the span of the
    overview (`scrollRange`) and the part of it that the main view shows (`relativeRange`, as
    fractions of `scrollRange`; `TimeLineViewMath::getVisibleRange` gives that part as a range).
    A plain value kept as the "animationContext" property of the editor's "UI" tree; its default
    (all zero with the relative range (0, 1)) is what a reset writes and what a missing or
    malformed property reads as.

    Every party that reads or changes it holds its own `juce::CachedValue` on that property,
    without undo manager and with the default value; a writer sets the property and the readers
    pick the change up through the tree (message thread only). A reader woken by something else
    first refreshes its cached copy.

    @code
    juce::CachedValue<AnimationContextRel> state { uiTree, "animationContext", nullptr, AnimationContextRel {} };
    state.forceUpdateOfCachedValue();
    auto next = state.get();
    next.relativeRange = { 0.25, 0.75 };
    state = next;   // writes the property only when some field differs (or it is missing)
    @endcode */
struct AnimationContextRel
{
    /** Start and end as fractions of `scrollRange`; normally 0 <= start <= end <= 1. */
    struct RelativeRange
    {
        double start = 0.0;
        double end = 1.0;
    };

    Audio::Time currentTime;
    Audio::Time referenceTime;
    Audio::TimeRange contentRange;
    Audio::TimeRange scrollRange;
    RelativeRange relativeRange;

    /** All fourteen scalars equal (doubles compared with ==, so NaN is never equal). */
    bool operator== (const AnimationContextRel& other) const noexcept;
    bool operator!= (const AnimationContextRel& other) const noexcept { return ! operator== (other); }
};

/** The stored form: [currentTime, referenceTime, contentRange, scrollRange, [start, end]]. Reading
    never fails: a var that is not an array of five reads as the default, a malformed fraction pair
    as (0, 0). */
template <>
struct juce::VariantConverter<AnimationContextRel>
{
    static juce::var toVar (const AnimationContextRel& value);
    static AnimationContextRel fromVar (const juce::var& v);
};
