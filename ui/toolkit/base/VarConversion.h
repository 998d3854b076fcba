#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/** Numbers read from stored `juce::var`s, which may come from damaged files: out-of-range values
    become infinities (floats) or the fallback (ints) instead of undefined conversions. */
namespace VarConversion
{

inline float toFloat (const juce::var& v, float fallback = 0.0f)
{
    if (v.isVoid() || v.isArray() || v.isObject() || v.isBinaryData() || v.isMethod())
        return fallback;
    const double d = (double) v;
    if (std::isnan (d))
        return std::numeric_limits<float>::quiet_NaN();
    if (d > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -(double) std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return (float) d;
}

inline int toInt (const juce::var& v, int fallback = 0)
{
    if (v.isInt() || v.isBool())
        return (int) v;
    if (v.isInt64() || v.isDouble() || v.isString())
    {
        const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
        if (std::isfinite (d) && d >= (double) std::numeric_limits<int>::min() && d <= (double) std::numeric_limits<int>::max())
            return (int) d;
    }
    return fallback;
}

} // namespace VarConversion
