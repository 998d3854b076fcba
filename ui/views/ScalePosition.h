#pragma once

#include "ui/toolkit/base/ScaleDescription.h"

#include <cmath>

/** The relative position of `value` on `scale`, limited to the scale: 0 at or below its first
    point's value, 1 at or above its last point's value, else linear between the two points that
    enclose it (exactly a point's position for a value on a point). NaN, or a scale without points, gives 0. */
inline float clampedPositionOnScale (const tulmar::ScaleDescription& scale, float value)
{
    const auto& points = scale.getPoints();
    if (points.empty() || std::isnan (value) || value <= points.front().value)
        return 0.0f;
    if (value >= points.back().value)
        return 1.0f;

    // A value on a point lands exactly on it (the linear formula may miss it by a rounding step).
    for (const auto& p : points)
        if (p.value == value)
            return p.position;

    const float position = scale.interpolate (value);
    return std::isfinite (position) ? position : 0.0f;
}
