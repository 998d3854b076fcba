/*
 * Folds the limits of the shown children into one result in a single pass, starting from zero, so
 * a body without shown children gets zero as both minimum and maximum.
 */
#include "editor/BodySectionArranger.h"

#include "ui/toolkit/Section.h"

#include <algorithm>

namespace UI
{

using tulmar::Layout::Constraints;
using tulmar::Layout::Section;

Constraints BodySectionArranger::getConstraints (juce::Array<Section*> children)
{
    Constraints r;
    r.minWidth = r.maxWidth = r.minHeight = r.maxHeight = 0;
    r.declaredMinWidth = r.declaredMaxWidth = r.declaredMinHeight = r.declaredMaxHeight = 0;

    const bool horizontal = getDirection() == Direction::horizontal;
    for (auto* child : children)
    {
        if (child->getEffectiveVisibility() != Section::Visibility::inherit)
            continue;

        const auto c = child->getConstraints();
        auto& minAlong = horizontal ? r.minWidth : r.minHeight;
        auto& maxAlong = horizontal ? r.maxWidth : r.maxHeight;
        auto& minAcross = horizontal ? r.minHeight : r.minWidth;
        auto& maxAcross = horizontal ? r.maxHeight : r.maxWidth;

        minAlong += horizontal ? c.minWidth : c.minHeight;
        // Uses the minimum just updated above: minima 200 + 300 with maxima 200 + 250 give a
        // maximum of 500, not 450.
        maxAlong = std::max (std::min (maxAlong + (horizontal ? c.maxWidth : c.maxHeight), Constraints::unbounded), minAlong);
        minAcross = std::max (minAcross, horizontal ? c.minHeight : c.minWidth);
        // The minimum matters when a child's own maximum is smaller: 150 and 120 give 150.
        maxAcross = std::max ({ maxAcross, horizontal ? c.maxHeight : c.maxWidth, minAcross });
    }
    return r;
}

} // namespace UI
