/*
 * Copies coefficient lists into vectors and derives the filter order from the longer one.
 */
#include "dsp/framework/FilterCoefficients.h"

#include <algorithm>

namespace tulmar::Filter
{
namespace
{
void assign (Vector<float>& vector, std::initializer_list<float> values)
{
    // std::copy does not grow its target, so the room must exist first.
    vector.allocate (static_cast<int> (values.size()));
    std::copy (values.begin(), values.end(), vector.begin());
}
} // namespace

Coefficients::Coefficients (std::initializer_list<float> feedForwardValues, std::initializer_list<float> feedBackValues)
{
    assign (feedForward, feedForwardValues);
    assign (feedBack, feedBackValues);
}

int Coefficients::getFilterOrder() const noexcept
{
    // Three feed-forward and two feedback values give order 2.
    return std::max (feedForward.size(), feedBack.size()) - 1;
}

} // namespace tulmar::Filter
