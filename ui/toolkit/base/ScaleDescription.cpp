/*
 * Keeps a list of value and position pairs sorted by position and maps values through it piecewise
 * linearly. Points enter through the constructor or addPoint, which both reject positions outside
 * the unit range and re-sort, so the other methods can take the front and back as the scale's
 * ends. The methods that derive a scale work on a copy and leave the original unchanged.
 */
#include "ui/toolkit/base/ScaleDescription.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulmar
{

namespace
{
// NaN fails both comparisons and is rejected, which the sort relies on: NaN positions would break
// its ordering.
bool isWithinUnitRange (float position) { return position >= 0.0f && position <= 1.0f; }

/** Whole steps of a step count, or 0 when the count is not a finite positive number. */
long wholeSteps (float steps)
{
    // A step of 0 makes the quotient infinite or NaN, and a step of the wrong sign makes it
    // negative; all give 0, so the caller's loop does not run.
    if (! std::isfinite (steps) || steps < 1.0f)
        return 0;
    return (long) std::min (steps, (float) std::numeric_limits<int>::max());
}
} // namespace

ScaleDescription::ScaleDescription (std::vector<Point> newPoints, std::string newText)
    : text (std::move (newText))
{
    for (const auto& p : newPoints)
        if (isWithinUnitRange (p.position))
            points.push_back (p);
    sortByPosition();
}

void ScaleDescription::sortByPosition()
{
    // Stable, so points at the same position keep the order in which they were added.
    std::stable_sort (points.begin(), points.end(),
                      [] (const Point& a, const Point& b) { return a.position < b.position; });
}

void ScaleDescription::addPoint (Point point)
{
    if (! isWithinUnitRange (point.position))
        return;
    // The first two points are free in value, so the ends can be set in either order. From then on
    // the front counts as the lowest value and the back as the highest, which relies on values
    // rising with position.
    if (points.size() >= 3 && (point.value < points.front().value || point.value > points.back().value))
        return;
    points.push_back (point);
    sortByPosition();
}

float ScaleDescription::interpolate (float value) const
{
    if (std::isnan (value))
        return value;
    if (points.empty())
        return 0.0f;

    const auto& first = points.front();
    const auto& last = points.back();

    // Extends the line from the first value through the first point above position 0. With (0, 0),
    // (10, 0.5) and (20, 1), a value of -10 gives 0.5 x -10 / 10 = -0.5.
    if (value <= first.value)
    {
        const auto p = std::find_if (points.begin(), points.end(), [] (const Point& q) { return q.position > 0.0f; });
        if (p == points.end())
            return first.position;
        return p->position * (value - first.value) / (p->value - first.value);
    }

    if (value >= last.value)
    {
        const auto q = std::find_if (points.rbegin(), points.rend(), [] (const Point& r) { return r.position < 1.0f; });
        if (q == points.rend())
            return last.position;
        return last.position * (value - q->value) / (last.value - q->value);
    }

    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        // Both ends count and the first match wins. With rising values, a jump such as (0, 0), (5,
        // 0.4), (5, 0.6), (10, 1) maps 5 to 0.4, and the zero-width segment is never divided by.
        if (a.value <= value && value <= b.value)
            return a.position + (value - a.value) / (b.value - a.value) * (b.position - a.position);
    }
    return std::numeric_limits<float>::quiet_NaN(); // only with NaN point values
}

ScaleDescription ScaleDescription::withReferenceAndStep (Point reference, float step) const
{
    ScaleDescription copy (*this);
    if (copy.points.empty())
    {
        copy.addPoint (reference);
        return copy;
    }
    if (copy.points.size() >= 3)
    {
        // The ends are also moved to positions 0 and 1 and the text is dropped; a scale with fewer
        // than three points keeps its positions and its text.
        copy.points = { { copy.points.front().value, 0.0f }, { copy.points.back().value, 1.0f } };
        copy.text.clear();
    }

    // Read before the reference is added, because the reference may become the new first or last
    // point.
    const float firstValue = copy.points.front().value;
    const float lastValue = copy.points.back().value;
    const float rv = reference.value;
    const float rp = reference.position;

    const float up = lastValue - rv;
    const float down = rv - firstValue;
    const float upSteps = up / step;
    const float downSteps = down / step;

    float d = rp == 0.0f ? 1.0f / upSteps : upSteps / rp;
    if (down != 0.0f)
        d = up != 0.0f ? std::min (rp / downSteps, d) : rp / downSteps;

    copy.addPoint (reference);

    const long stepsUp = wholeSteps (upSteps);
    for (long i = 1; i <= stepsUp; ++i)
    {
        // Multiplying by i instead of summing steps keeps rounding errors from piling up. From a
        // reference (0, 0) on a scale from 0 to 10 with step 2, d is 0.2 and the points are (2,
        // 0.2) to (8, 0.8); the fifth would fall on the end point and is left out.
        const Point p { rv + step * (float) i, rp + d * (float) i };
        if (p.position < 1.0f && p.value < lastValue)
            copy.addPoint (p);
    }

    const long stepsDown = wholeSteps (downSteps);
    for (long i = 1; i <= stepsDown; ++i)
    {
        const Point p { rv - step * (float) i, rp - d * (float) i };
        if (p.position > 0.0f && p.value > firstValue)
            copy.addPoint (p);
    }
    return copy;
}

ScaleDescription ScaleDescription::subdivided (unsigned count) const
{
    ScaleDescription copy (*this);
    if (count == 0 || points.size() < 2)
        return copy;

    std::vector<Point> added;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        for (unsigned k = 1; k <= count; ++k)
        {
            // A count of 1 gives f = 1/2, so (0, 0) and (10, 1) gain (5, 0.5); a count of 3 gives
            // quarters.
            const float f = (float) k / (float) (count + 1);
            added.push_back ({ a.value + std::abs (b.value - a.value) * f,
                               a.position + std::abs (a.position - b.position) * f });
        }
    }
    for (const auto& p : added)
        copy.addPoint (p);
    return copy;
}

bool ScaleDescription::operator== (const ScaleDescription& other) const
{
    // Comparing the sizes first makes the shared index below valid for both lists.
    if (points.size() != other.points.size() || text != other.text)
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].value != other.points[i].value || points[i].position != other.points[i].position)
            return false;
    return true;
}

} // namespace tulmar
