/*
 * Shares an area among a section's children along one axis and reports the space they need. Each
 * of the three operations first builds a list in which temporary spacer sections stand among the
 * children, so spacers count in limits, sizes and offsets as children do. A layout run turns
 * fractions into pixel limits, clamps the area to the combined limits, deals out the pixels,
 * places the children and finally puts declared limits back. The order matters, because the limits
 * read in the middle have to be the converted ones. The arranger's settings are constant, and it
 * keeps nothing between calls.
 */
#include "ui/toolkit/BasicArranger.h"

#include "ui/toolkit/Section.h"

#include <algorithm>
#include <cmath>

namespace tulmar::Layout
{

namespace
{
constexpr int unbounded = Constraints::unbounded;

bool isCollapsed (const Section& s)
{
    return s.getEffectiveVisibility() == Section::Visibility::collapsed;
}

/** A fraction of a size in single precision, to the nearest integer with ties to even. */
int fractionOf (float fraction, int size)
{
    // In the default rounding mode, 0.5 of 5 is 2.5 and gives 2, while 0.5 of 7 is 3.5 and gives
    // 4.
    return (int) std::nearbyint (fraction * (float) size);
}

/** Working limits from the relative sizes, for the time of one layout. */
void convertRelative (Constraints::Axis axis, int available)
{
    // The minimum is converted first and capped by the maximum as it stands before its own
    // conversion. With 200 px available, fractions 0.5 and 0.75 and a current maximum of 80, the
    // minimum becomes 80 rather than 100, and the maximum then becomes 150.
    if (axis.minRelative >= 0.0f)
        axis.min = std::min (fractionOf (axis.minRelative, available), axis.max);
    if (axis.maxRelative >= 0.0f)
        axis.max = std::max (fractionOf (axis.maxRelative, available), axis.min);
}

/** The working limits that came from relative sizes return to their declared values. */
void restoreFromDeclared (Constraints::Axis axis)
{
    if (axis.maxRelative >= 0.0f)
    {
        // The maximum goes back first and pulls the minimum down if needed. The minimum's block
        // runs second and so has the last word: if both are relative and the declared pair
        // conflicts, the maximum is raised to the declared minimum.
        axis.max = axis.declaredMax;
        axis.min = std::min (axis.min, axis.max);
    }
    if (axis.minRelative >= 0.0f)
    {
        axis.min = axis.declaredMin;
        axis.max = std::max (axis.max, axis.min);
    }
}
} // namespace

BasicArranger::BasicArranger (Direction d, RelativeBase base, int spacerMin, int spacerMax, int placement)
    : direction (d), relativeBase (base), childSpacerMinSize (spacerMin), childSpacerMaxSize (spacerMax),
      childSpacerPlacement (placement)
{
}

bool BasicArranger::Items::isSpacer (const Section* s) const
{
    return std::any_of (spacers.begin(), spacers.end(), [s] (const auto& p) { return p.get() == s; });
}

std::unique_ptr<Section> BasicArranger::makeSpacer() const
{
    auto spacer = std::make_unique<Section> (juce::String());
    spacer->setArranger (nullptr);

    auto& c = spacer->getOwnConstraints();
    const int s = std::max (childSpacerMinSize, 0);
    c.minWidth = c.declaredMinWidth = c.minHeight = c.declaredMinHeight = s;
    const int S = std::min (childSpacerMaxSize, unbounded);
    c.maxWidth = c.declaredMaxWidth = c.maxHeight = c.declaredMaxHeight = S;
    // A maximum below the minimum wins: settings of 20 and 10 give a spacer of exactly 10 px.
    if (S < s)
        c.minWidth = c.declaredMinWidth = c.minHeight = c.declaredMinHeight = S;

    // A spacer has no extent across the arranging direction.
    if (direction == Direction::vertical)
    {
        c.maxWidth = c.declaredMaxWidth = 0;
        c.minWidth = std::min (c.minWidth, 0);
        c.declaredMinWidth = std::min (c.declaredMinWidth, 0);
    }
    else
    {
        c.maxHeight = c.declaredMaxHeight = 0;
        c.minHeight = std::min (c.minHeight, 0);
        c.declaredMinHeight = std::min (c.declaredMinHeight, 0);
    }

    spacer->setBounds ({ 0, 0, childSpacerMinSize, childSpacerMinSize });
    return spacer;
}

// The list holds plain pointers and the vector owns the spacers, so the result must outlive every
// use of its list. Growing or moving the vector leaves the spacers themselves at the same address,
// which keeps the pointers valid.
BasicArranger::Items BasicArranger::buildItems (const juce::Array<Section*>& children) const
{
    Items items;
    items.list = children;

    auto insertSpacer = [&] (int index) {
        items.spacers.push_back (makeSpacer());
        items.list.insert (index, items.spacers.back().get());
    };

    if ((childSpacerPlacement & spacerAfter) != 0)
        insertSpacer (items.list.size());

    // Runs from the last child down to the second and puts a spacer in front of each one that is
    // not collapsed. For A, B, C with B collapsed the list becomes A, B, spacer, C, so a collapsed
    // child does not leave a double gap.
    if ((childSpacerPlacement & spacersBetween) != 0 && children.size() >= 2)
        for (int i = children.size(); --i >= 1;)
            if (! isCollapsed (*children[i]))
                insertSpacer (items.list.indexOf (children[i]));

    if ((childSpacerPlacement & spacerBefore) != 0)
        insertSpacer (0);

    return items;
}

Constraints BasicArranger::getConstraints (juce::Array<Section*> children)
{
    const auto items = buildItems (children);

    Constraints r;
    r.minWidth = r.maxWidth = r.minHeight = r.maxHeight = 0;
    r.declaredMinWidth = r.declaredMaxWidth = r.declaredMinHeight = r.declaredMaxHeight = 0;

    // Along the direction the limits add up, with the maximum stopping at `unbounded`; across it
    // the largest minimum and the largest maximum count. Side by side, widths of 20 to 50 and 30
    // to 70 combine to 50 to 120, while the same values as heights combine to 30 to 70.
    for (auto* item : items.list)
    {
        const auto c = item->getConstraints();
        if (direction == Direction::horizontal)
        {
            r.minWidth += c.minWidth;
            r.maxWidth = std::max (std::min (r.maxWidth + c.maxWidth, unbounded), r.minWidth);
            r.minHeight = std::max (r.minHeight, c.minHeight);
            r.maxHeight = std::max ({ r.maxHeight, c.maxHeight, r.minHeight });
        }
        else
        {
            r.minHeight += c.minHeight;
            r.maxHeight = std::max (std::min (r.maxHeight + c.maxHeight, unbounded), r.minHeight);
            r.minWidth = std::max (r.minWidth, c.minWidth);
            r.maxWidth = std::max ({ r.maxWidth, c.maxWidth, r.minWidth });
        }
    }
    return r;
}

void BasicArranger::arrange (juce::Array<Section*> children, juce::Rectangle<int> area)
{
    if (children.isEmpty())
        return;

    const bool horizontal = direction == Direction::horizontal;
    const auto items = buildItems (children);

    // 1. Relative sizes become working limits.
    int availableWidth = area.getWidth(), availableHeight = area.getHeight();
    if (relativeBase == RelativeBase::remainingArea)
    {
        // Only the size along the direction shrinks; fractions across it still refer to the whole
        // area. With a width of 300 and fixed minima of 40 and 60, a relative width of 0.5 means
        // 100 px, not 150. Spacers take part in this loop too.
        for (auto* item : items.list)
        {
            const auto& own = item->getOwnConstraints();
            const bool fixed = horizontal ? (own.minRelativeWidth == Constraints::unset && own.maxRelativeWidth == Constraints::unset)
                                          : (own.minRelativeHeight == Constraints::unset && own.maxRelativeHeight == Constraints::unset);
            if (! fixed)
                continue;
            const auto c = item->getConstraints();
            if (horizontal)
                availableWidth = std::max (0, availableWidth - c.minWidth);
            else
                availableHeight = std::max (0, availableHeight - c.minHeight);
        }
    }

    // If either size is 0, neither axis is converted and the limits stay as they are for this run.
    if (availableWidth > 0 && availableHeight > 0)
    {
        for (auto* item : items.list)
        {
            convertRelative (item->getOwnConstraints().width(), availableWidth);
            convertRelative (item->getOwnConstraints().height(), availableHeight);
        }
    }

    // 2. The target size, within the children's combined limits.
    const auto combined = getConstraints (children);
    // The minimum is applied last and beats the area: with 100 px available and a combined minimum
    // of 120 the target is 120, and the children reach past the area's edge.
    const int targetWidth = std::max (std::min (area.getWidth(), combined.maxWidth), combined.minWidth);
    const int targetHeight = std::max (std::min (area.getHeight(), combined.maxHeight), combined.minHeight);

    // 3. Minimum sizes, then the rest one pixel at a time in turn.
    const int n = items.list.size();
    std::vector<int> size ((size_t) n), minAlong ((size_t) n), maxAlong ((size_t) n), maxAcross ((size_t) n);
    std::vector<bool> active ((size_t) n, true);
    int total = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto c = items.list[i]->getConstraints();
        const auto k = (size_t) i;
        minAlong[k] = size[k] = horizontal ? c.minWidth : c.minHeight;
        maxAlong[k] = horizontal ? c.maxWidth : c.maxHeight;
        maxAcross[k] = horizontal ? c.maxHeight : c.maxWidth;
        total += size[k];
    }

    const int target = horizontal ? targetWidth : targetHeight;
    int numActive = n;
    // Starting at n makes the first turn fall on index 1 when there are two or more items, so of
    // two spare pixels among three equal items the second and third get one each. If the minima
    // already fill the target, the loop does not run.
    for (int u = n; total < target && numActive > 0;)
    {
        u = (u + 1) % n;
        const auto k = (size_t) u;
        if (! active[k])
            continue;

        const int s = size[k];
        if (numActive >= 2 && minAlong[k] > 0 && s <= minAlong[k])
        {
            // An item still at its minimum and larger than all the others passes its turn, which
            // evens sizes out. Minima of 30 and 10 with a target of 64 and ample maxima first grow
            // the second item to 30, then both in turn to 32. At least one other item must be
            // active, or nobody would grow and the loop would not end.
            bool othersSmaller = true;
            for (int j = 0; j < n && othersSmaller; ++j)
                othersSmaller = j == u || size[(size_t) j] < s;
            if (othersSmaller)
                continue; // waits until the others have caught up
        }

        if (s < maxAlong[k])
        {
            ++size[k];
            ++total;
        }
        else
        {
            // An item at its maximum leaves the round; once all have left, the loop ends even if
            // the target was not reached.
            active[k] = false;
            --numActive;
        }
    }

    // 4. Place along the direction, justify across it.
    int offset = 0;
    for (int i = 0; i < n; ++i)
    {
        auto* item = items.list[i];
        const auto k = (size_t) i;
        // The space left over is measured against the area, not the target: in a height of 100, an
        // item 40 high moves down by 30 when centred and by 60 at the bottom. Centring is tested
        // first, and without either flag the item stays at the top or left.
        const int across = std::min (maxAcross[k], horizontal ? targetHeight : targetWidth);
        const int flags = item->justification.getFlags();

        juce::Rectangle<int> r;
        if (horizontal)
        {
            r = { area.getX() + offset, area.getY(), size[k], across };
            if ((flags & juce::Justification::verticallyCentred) != 0)
                r.setY (r.getY() + (area.getHeight() - across) / 2);
            else if ((flags & juce::Justification::bottom) != 0)
                r.setY (r.getY() + area.getHeight() - across);
        }
        else
        {
            r = { area.getX(), area.getY() + offset, across, size[k] };
            if ((flags & juce::Justification::horizontallyCentred) != 0)
                r.setX (r.getX() + (area.getWidth() - across) / 2);
            else if ((flags & juce::Justification::right) != 0)
                r.setX (r.getX() + area.getWidth() - across);
        }

        // Spacers only push the offset forward; their own bounds do not matter, as they are
        // destroyed with the list.
        if (! items.isSpacer (item))
            item->setBounds (r);
        offset += size[k];
    }

    // 5. Limits that came from relative sizes return to their declared values.
    for (auto* child : children)
    {
        restoreFromDeclared (child->getOwnConstraints().width());
        restoreFromDeclared (child->getOwnConstraints().height());
    }
}

juce::Rectangle<int> BasicArranger::getSizeLimits (juce::Array<Section*> children)
{
    const auto items = buildItems (children);
    juce::Rectangle<int> r;

    for (auto* item : items.list)
    {
        if (isCollapsed (*item))
            continue;
        auto next = item->getSizeLimits();
        if (next.getWidth() <= 0 || next.getHeight() <= 0)
            continue;
        // Each block starts where the union so far ends. Side by side, 40 x 20 and 30 x 50 give 70
        // x 50.
        next.setPosition (direction == Direction::horizontal ? juce::Point<int> (r.getWidth(), 0)
                                                             : juce::Point<int> (0, r.getHeight()));
        r = r.isEmpty() ? next : r.getUnion (next);
    }
    return r;
}

} // namespace tulmar::Layout
