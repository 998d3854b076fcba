#pragma once

#include "dsp/framework/Optional.h"
#include "dsp/framework/Result.h"

#include <climits>

namespace tulmar
{

/** An allowed range of an element count (samples of a vector, channels of a buffer); each bound
    is optional. Unset bounds print and compare as INT_MIN (minimum) and INT_MAX (maximum). Nothing
    forces minimum <= maximum; only intersect guarantees a non-empty range. */
class NumElementsSpecification
{
public:
    /** Unbounded. */
    NumElementsSpecification() = default;

    /** Fixed at n. */
    NumElementsSpecification (int n) : minimum (n), maximum (n) {}

    NumElementsSpecification (optional<int> minimumCount, optional<int> maximumCount) : minimum (minimumCount), maximum (maximumCount) {}

    void setFixed (int n)
    {
        minimum = n;
        maximum = n;
    }

    void setMinimum (int n) { minimum = n; }
    void setMaximum (int n) { maximum = n; }

    /** Ok when n lies within the bounds; otherwise one message
        "actual size: n; specified size: [lower, upper]". */
    Result check (int n) const;

    /** Ok when the two ranges are equal or overlap; otherwise one message
        "size: [lower, upper]; other size: [lower, upper]". */
    Result isCompatible (const NumElementsSpecification& other) const;

    /** Narrows this range to its overlap with other. Throws AlgorithmExceptions::InvalidArgument
        "these specifications are not compatible: " + messages, leaving this unchanged. */
    void intersect (const NumElementsSpecification& other);

    bool isFixed() const noexcept { return minimum.hasValue() && maximum.hasValue() && *minimum == *maximum; }

    /** The fixed count; throws AlgorithmExceptions::InvalidState "the number of elements is not set
        to a fixed value" when not fixed. */
    int getFixedValue() const;

    /** The bounds with unset ones as INT_MIN / INT_MAX. */
    int getLowerBound() const noexcept { return minimum.hasValue() ? *minimum : INT_MIN; }
    int getUpperBound() const noexcept { return maximum.hasValue() ? *maximum : INT_MAX; }

    /** "[lower, upper]". */
    std::string describeRange() const;

    optional<int> minimum;
    optional<int> maximum;
};

} // namespace tulmar
