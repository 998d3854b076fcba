/*
 * Tests counts against optional bounds and narrows one range by another. Checking and overlap
 * tests report through a Result, while intersect and getFixedValue throw; intersect relies on
 * isCompatible before it changes anything.
 */
#include "dsp/framework/NumElementsSpecification.h"

#include "dsp/framework/AlgorithmExceptions.h"

#include <algorithm>

namespace tulmar
{

std::string NumElementsSpecification::describeRange() const
{
    return "[" + std::to_string (getLowerBound()) + ", " + std::to_string (getUpperBound()) + "]";
}

Result NumElementsSpecification::check (int n) const
{
    if ((minimum.hasValue() && n < *minimum) || (maximum.hasValue() && n > *maximum))
        return Result (false, "actual size: " + std::to_string (n) + "; specified size: " + describeRange());
    return Result (true);
}

Result NumElementsSpecification::isCompatible (const NumElementsSpecification& other) const
{
    // Identical bounds pass even when minimum exceeds maximum: [5, 3] matches [5, 3], though the
    // overlap test below would refuse it.
    if (minimum == other.minimum && maximum == other.maximum)
        return Result (true);

    const int lower = std::max (getLowerBound(), other.getLowerBound());
    const int upper = std::min (getUpperBound(), other.getUpperBound());
    // Bounds are inclusive, so [1, 4] and [4, 8] overlap at 4, while [1, 3] and [4, 8] give 4 > 3
    // and fail.
    if (lower <= upper)
        return Result (true);

    return Result (false, "size: " + describeRange() + "; other size: " + other.describeRange());
}

void NumElementsSpecification::intersect (const NumElementsSpecification& other)
{
    const auto compatible = isCompatible (other);
    if (! compatible.isOk())
        throw AlgorithmExceptions::InvalidArgument (this, "these specifications are not compatible: " + compatible.getMessage());

    // A bound unset on both sides stays unset instead of becoming INT_MIN or INT_MAX.
    if (other.minimum.hasValue())
        minimum = minimum.hasValue() ? std::max (*minimum, *other.minimum) : *other.minimum;
    if (other.maximum.hasValue())
        maximum = maximum.hasValue() ? std::min (*maximum, *other.maximum) : *other.maximum;
}

int NumElementsSpecification::getFixedValue() const
{
    if (! isFixed())
        throw AlgorithmExceptions::InvalidState (this, "the number of elements is not set to a fixed value");
    return *minimum;
}

} // namespace tulmar
