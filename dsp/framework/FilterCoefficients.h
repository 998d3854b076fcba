#pragma once

#include <initializer_list>

#include "dsp/framework/Vector.h"

namespace tulmar::Filter
{

/** The coefficients of an IIR filter: feedForward (b0, b1, ...) and feedBack (a0, a1, ...), not
    yet normalised by a0. Passed to a filter as ReferenceWrapper<Coefficients const>; the filter
    keeps its own copy of what it needs. */
struct Coefficients
{
    /** Both vectors empty. */
    Coefficients() = default;

    /** Owning vectors holding the given values. Throws std::bad_alloc. */
    Coefficients (std::initializer_list<float> feedForwardValues, std::initializer_list<float> feedBackValues);

    /** max (feed-forward size, feedback size) - 1; -1 when both are empty. */
    int getFilterOrder() const noexcept;

    Vector<float> feedForward;
    Vector<float> feedBack;
};

} // namespace tulmar::Filter
