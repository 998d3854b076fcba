#include "panels/ColoredScaleDescriptionProfileValueSyncroniser.h"

#include "ui/controllers/ColoredScaleDescription.h"

#include <optional>

namespace
{
using Point = tulmar::ScaleDescription::Point;

/** The inner point nearest the top (position 1) of the scale; none below three points. */
std::optional<Point> referenceBoundary (const std::vector<Point>& points)
{
    if (points.size() < 3)
        return std::nullopt;
    if (points.size() == 3)
        return points[1];

    std::optional<Point> best;
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto& p = points[i];
        const float distance = std::abs (1.0f - p.position);
        if (! best.has_value())
        {
            best = p;
            continue;
        }
        const float bestDistance = std::abs (1.0f - best->position);
        if (distance < bestDistance || (distance == bestDistance && p.position <= 1.0f))
            best = p;
    }
    return best;
}

/** The position of `x` on `points` (sorted): 0 and 1 beyond the ends, linear between neighbours. */
float positionOn (const std::vector<Point>& points, float x)
{
    if (points.empty() || x <= points.front().value)
        return 0.0f;
    if (x >= points.back().value)
        return 1.0f;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (x <= b.value)
            return b.value == a.value ? b.position : a.position + (b.position - a.position) * (x - a.value) / (b.value - a.value);
    }
    return 1.0f;
}

/** Where the top boundary stands for the limit `x`: on it, or at the nearer end of a scale that
    does not reach it. */
float boundaryFor (const std::vector<Point>& points, float x)
{
    return points.size() < 2 ? x : juce::jlimit (points.front().value, std::max (points.front().value, points.back().value), x);
}
} // namespace

ColoredScaleDescriptionProfileValueSyncroniser::ColoredScaleDescriptionProfileValueSyncroniser (const juce::Value& descriptionValue,
                                                                                                const juce::Value& limitValue)
{
    description.referTo (descriptionValue);
    limit.referTo (limitValue);
    const auto current = juce::VariantConverter<ColoredScaleDescription>::fromVar (description.getValue());
    lastColours = current.colours;
    // The limit may have changed while no page was there to follow it ("Reset To Default"
    // restores the profile before the page is built again): the boundary takes it now.
    if (referenceBoundary (current.scale.getPoints()).has_value())
        placeBoundaryOnLimit();
    description.addListener (this);
    limit.addListener (this);
}

ColoredScaleDescriptionProfileValueSyncroniser::~ColoredScaleDescriptionProfileValueSyncroniser()
{
    description.removeListener (this);
    limit.removeListener (this);
}

void ColoredScaleDescriptionProfileValueSyncroniser::valueChanged (juce::Value& changed)
{
    if (changed.refersToSameSourceAs (limit))
    {
        placeBoundaryOnLimit();
        return;
    }
    if (! changed.refersToSameSourceAs (description))
        return;

    const auto current = juce::VariantConverter<ColoredScaleDescription>::fromVar (description.getValue());
    if (written.has_value() && current == *written)
        return; // the boundary this object put on the limit: the limit stays as it was set
    if (current.colours != lastColours)
    {
        // Re-coloured, and perhaps re-divided: the measurement limit is not the theme's to move.
        lastColours = current.colours;
        if (referenceBoundary (current.scale.getPoints()).has_value())
            placeBoundaryOnLimit();
        return;
    }

    // Without a boundary there is nothing the limit could follow: it stays as it is. A boundary
    // where the limit has put it (the editor re-spaces the points it was moved among, and a limit
    // beyond the scale leaves it at the scale's end) is no new limit either.
    if (const auto boundary = referenceBoundary (current.scale.getPoints()))
        if (boundary->value != boundaryFor (current.scale.getPoints(), limitNow()))
            limit.setValue ((double) boundary->value);
}

float ColoredScaleDescriptionProfileValueSyncroniser::limitNow() const
{
    return (float) (double) limit.getValue();
}

void ColoredScaleDescriptionProfileValueSyncroniser::placeBoundaryOnLimit()
{
    using Converter = juce::VariantConverter<ColoredScaleDescription>;
    auto current = Converter::fromVar (description.getValue());
    const auto& points = current.scale.getPoints();
    const auto boundary = referenceBoundary (points);
    const auto x = boundaryFor (points, limitNow());
    if (boundary.has_value() && boundary->value == x)
        return;

    std::vector<Point> remaining;
    bool removed = false;
    for (const auto& p : points)
    {
        if (! removed && boundary.has_value() && p.value == boundary->value && p.position == boundary->position)
            removed = true;
        else
            remaining.push_back (p);
    }

    // The boundaries the moved one passes on its way down go along with it, so that it stays the
    // top one and the ranges keep their order (a range between them becomes empty).
    const float position = positionOn (remaining, x);
    for (size_t i = 1; i + 1 < remaining.size(); ++i)
        if (remaining[i].value > x)
            remaining[i] = { x, position };
    remaining.push_back ({ x, position });
    std::stable_sort (remaining.begin(), remaining.end(), [] (const Point& a, const Point& b) { return a.value < b.value; });
    current.scale = tulmar::ScaleDescription (std::move (remaining), current.scale.getText());
    written = current;
    description.setValue (Converter::toVar (current));
}
