#pragma once

#include "dsp/framework/Optional.h"

namespace tulmar
{

/** A range with an optional start and an optional end (no order between them is enforced). Two
    ranges are equal when both bounds are equal (both unset, or both set to equal values). */
template <typename T>
class Range
{
public:
    Range() = default;
    Range (const T& startValue, const T& endValue) : start (startValue), end (endValue) {}
    Range (const optional<T>& startValue, const optional<T>& endValue) : start (startValue), end (endValue) {}

    bool operator== (const Range& other) const { return start == other.start && end == other.end; }
    bool operator!= (const Range& other) const { return ! (*this == other); }

    optional<T> start;
    optional<T> end;
};

} // namespace tulmar
