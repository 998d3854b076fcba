/*
 * Builds a grid's marks in a fixed order: scale points, then the reference, then what is left of
 * the hot zone. Hot-zone positions are worked out first, so that each later scale or reference
 * mark can strike out one at the same position.
 */
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"

#include "ui/views/ScalePosition.h"

#include <algorithm>
#include <cmath>

namespace
{
/** More inserted points than this per gap would be finer than a pixel on any screen. */
constexpr unsigned maxSubdivisions = 1000;
/** Bounds the number of hot-zone marks of an absurdly wide zone. */
constexpr int maxHotZoneMarks = 10000;
} // namespace

ScaleToScaleMarksWithReferenceAndHotZone::ScaleToScaleMarksWithReferenceAndHotZone (float reference, float begin, float end,
                                                                                  int spacing, const juce::Component& v)
    : referenceValue (reference), hotZoneBegin (begin), hotZoneEnd (end), minMarkSpacingInPx (spacing), view (v)
{
}

std::string ScaleToScaleMarksWithReferenceAndHotZone::labelFor (float value)
{
    const auto rounded = std::nearbyint (value); // halves to even
    // NaN, infinity and huge values get an empty label, which also keeps the conversion to an
    // integer within range.
    if (! std::isfinite (rounded) || std::abs (rounded) > 1.0e9f)
        return {};
    const auto whole = (long long) rounded;
    return (whole > 0 ? "+" : "") + std::to_string (whole);
}

std::vector<GridMark> ScaleToScaleMarksWithReferenceAndHotZone::convert (const tulmar::ScaleDescription& scale)
{
    const auto& own = scale.getPoints();
    const auto n = (float) own.size();
    unsigned k = 0;
    if (n > 0.0f && minMarkSpacingInPx > 0)
    {
        // The height is shared out per point, not per gap: 400 pixels, 5 points and a spacing of
        // 20 give 4 inserted points. The count is capped before the cast.
        const float count = std::floor (((float) view.getHeight() / n) / (float) minMarkSpacingInPx);
        k = count > 0.0f ? (unsigned) std::min (count, (float) maxSubdivisions) : 0u;
    }
    const auto subdivided = scale.subdivided (k);

    std::vector<float> hot;
    // The begin is included and the end is not, so a zone from -1 to 1.5 gives -1, 0 and 1. The
    // size limit also ends the loop where a float is too large for adding 1 to change it.
    if (hotZoneBegin < hotZoneEnd)
        for (float v = hotZoneBegin; v < hotZoneEnd && (int) hot.size() < maxHotZoneMarks; v += 1.0f)
            hot.push_back (clampedPositionOnScale (subdivided, v));

    const auto dropFirstEqual = [&hot] (float position)
    {
        // Exact comparison works because clampedPositionOnScale returns an inner point's stored
        // position for a value on that point.
        if (auto it = std::find (hot.begin(), hot.end(), position); it != hot.end())
            hot.erase (it);
    };

    std::vector<GridMark> marks;
    for (const auto& p : subdivided.getPoints())
    {
        // Written as a negation so that a NaN position is dropped too.
        if (! (p.position >= 0.0f && p.position <= 1.0f))
            continue;

        const bool ownPoint = std::any_of (own.begin(), own.end(), [&p] (const tulmar::ScaleDescription::Point& q)
                                           { return q.value == p.value && q.position == p.position; });
        marks.push_back ({ p.position, ownPoint ? labelFor (p.value) : std::string(), GridMark::scalePoint });
        dropFirstEqual (p.position);
    }

    const float referencePosition = clampedPositionOnScale (subdivided, referenceValue);
    marks.push_back ({ referencePosition, {}, GridMark::reference });
    dropFirstEqual (referencePosition);

    for (float h : hot)
        marks.push_back ({ h, {}, GridMark::hotZone });

    return marks;
}
