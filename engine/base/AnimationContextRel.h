#pragma once

#include "engine/base/TimeRange.h"

#include <juce_data_structures/juce_data_structures.h>

/** What the two history views show: the play head, the span with content, the span of the
    overview (`scrollRange`) and the part of it that the main view shows (`relativeRange`, as
    fractions of `scrollRange`). A plain value kept as the "animationContext" property of the
    editor's "UI" tree; its default is all zero with the relative range (0, 1). */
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
