#pragma once

#include <string>
#include <vector>

namespace tulmar
{

/** How a measured value maps onto a display scale: points of (value, relative position 0..1)
    kept sorted by position, and a free text that travels with the scale (profiles use it for
    the unit label). Between two points the mapping is linear. A plain value type; all
    arithmetic is single precision. */
class ScaleDescription
{
public:
    struct Point
    {
        float value = 0.0f;    ///< the measured value, in the scale's unit
        float position = 0.0f; ///< relative position on the scale, 0 (start) to 1 (end)
    };

    ScaleDescription() = default;

    /** A scale holding the given points as they are (no value-range check, unlike `addPoint`),
        sorted by position. Points whose position is not within [0, 1] are dropped. Used to read
        stored scales back. */
    ScaleDescription (std::vector<Point> points, std::string text);

    ScaleDescription (const ScaleDescription&) = default;
    ScaleDescription& operator= (const ScaleDescription&) = default;
    virtual ~ScaleDescription() = default;

    /** Adds the point when its position lies within [0, 1] and, once the scale has three or more
        points, its value lies within the first to the last point's value; otherwise ignores it. */
    void addPoint (Point point);

    /** The relative position of `value`; values beyond the ends are extrapolated, so the result
        is not limited to [0, 1]. NaN gives NaN; a scale without points gives 0. The system's
        scales start at position 0 and end at position 1: a scale whose first point lies above 0
        (or last below 1) yields an infinite or NaN result beyond that end. */
    float interpolate (float value) const;

    /** A copy reduced to its two end points (when it has three or more), with `reference` added
        and further points every `step` on both sides of it, spaced evenly by position. */
    ScaleDescription withReferenceAndStep (Point reference, float step) const;

    /** A copy with `count` points added evenly between every two neighbouring points. */
    ScaleDescription subdivided (unsigned count) const;

    /** Same points (float equality, so NaN never matches) and the same text byte for byte. */
    bool operator== (const ScaleDescription& other) const;
    bool operator!= (const ScaleDescription& other) const { return ! operator== (other); }

    const std::vector<Point>& getPoints() const noexcept { return points; }
    const std::string& getText() const noexcept { return text; }
    void setText (std::string newText) { text = std::move (newText); }

private:
    void sortByPosition();

    std::vector<Point> points;
    std::string text;
};

} // namespace tulmar
