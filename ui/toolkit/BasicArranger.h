#pragma once

#include "ui/toolkit/ArrangerBase.h"

#include <memory>
#include <vector>

namespace tulmar::Layout
{

/** The toolkit's arranger, which every section gets at construction. It lines the children up
    left to right or top to bottom, gives each its minimum size along that direction, hands out
    the remaining space one pixel at a time in turn until the children fill the area or reach
    their maxima, sizes them across the direction within their maxima and places them there by
    their own justification. Relative sizes become pixel limits for the time of one layout, and
    optional spacer sections stand between, before or after the children. Message thread.

    @code
        // Top to bottom, exactly 10 px between neighbours:
        section.setArranger (std::make_unique<BasicArranger> (BasicArranger::Direction::vertical,
                                                              BasicArranger::RelativeBase::wholeArea,
                                                              10, 10, BasicArranger::spacersBetween));
    @endcode */
class BasicArranger : public ArrangerBase
{
public:
    enum class Direction
    {
        horizontal = 0,
        vertical = 1
    };

    /** What relative sizes are fractions of: the whole child area, or what is left of it after
        the minimum sizes of the children without a relative size in the arranging direction. */
    enum class RelativeBase
    {
        wholeArea = 0,
        remainingArea = 1
    };

    /** Spacer placement flags. */
    static constexpr int spacersBetween = 1, spacerBefore = 2, spacerAfter = 4;

    BasicArranger (Direction direction = Direction::vertical, RelativeBase relativeBase = RelativeBase::wholeArea,
                   int childSpacerMinSize = 0, int childSpacerMaxSize = Constraints::unbounded,
                   int childSpacerPlacement = 0);

    Constraints getConstraints (juce::Array<Section*> children) override;
    void arrange (juce::Array<Section*> children, juce::Rectangle<int> area) override;
    juce::Rectangle<int> getSizeLimits (juce::Array<Section*> children) override;

    Direction getDirection() const noexcept { return direction; }

protected:
    /** The children in order with the spacers of one operation; the spacers live as long as it. */
    struct Items
    {
        juce::Array<Section*> list;
        std::vector<std::unique_ptr<Section>> spacers;

        bool isSpacer (const Section* s) const;
    };

    /** The shared first step of the three operations. */
    Items buildItems (const juce::Array<Section*>& children) const;

private:
    std::unique_ptr<Section> makeSpacer() const;

    const Direction direction;
    const RelativeBase relativeBase;
    const int childSpacerMinSize, childSpacerMaxSize, childSpacerPlacement;
};

} // namespace tulmar::Layout
