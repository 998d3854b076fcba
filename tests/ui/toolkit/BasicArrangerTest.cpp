/*
 * Checks how the arranger divides an area among child sections: free space, relative sizes,
 * spacers, collapsed children and justification. A test sets limits on the children, then calls
 * setBounds on the parent, which runs the layout, and reads the resulting areas back. Limits must
 * therefore be set before setBounds, and a later change shows only after another call.
 */
#include "ui/toolkit/BasicArranger.h"
#include "ui/toolkit/Section.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using tulmar::Layout::BasicArranger;
using tulmar::Layout::Constraints;
using tulmar::Layout::Section;

namespace
{
using Direction = BasicArranger::Direction;
using RelativeBase = BasicArranger::RelativeBase;

/** A parent section with the given arranger and children made by `make`, laid out in `area`. */
struct Row
{
    explicit Row (std::unique_ptr<BasicArranger> arranger) { parent.setArranger (std::move (arranger)); }

    // Names children by the count so far: "c0", "c1" and so on.
    Section* add() { return parent.addSection ("c" + juce::String (parent.getChildren().size())); }

    std::vector<int> widths() const
    {
        std::vector<int> w;
        for (auto* c : parent.getChildren())
            w.push_back (c->getArea().getWidth());
        return w;
    }
    std::vector<int> xs() const
    {
        std::vector<int> x;
        for (auto* c : parent.getChildren())
            x.push_back (c->getArea().getX());
        return x;
    }

    Section parent { "parent" };
};

// With the default placement of 0 no spacers are placed, so the spacer limits matter only to tests
// that pass placement flags.
std::unique_ptr<BasicArranger> horizontal (int spacerMin = 0, int spacerMax = Constraints::unbounded, int placement = 0,
                                           RelativeBase base = RelativeBase::wholeArea)
{
    return std::make_unique<BasicArranger> (Direction::horizontal, base, spacerMin, spacerMax, placement);
}
} // namespace

TEST (BasicArranger, HandsOutFreeSpaceOnePixelInTurn)
{
    struct Case
    {
        const char* what;
        std::vector<int> minWidths, maxWidths;
        std::vector<int> expected;
    };
    const int u = Constraints::unbounded;
    // All cases share an area 100 wide. In the first, 70 pixels remain after the minima, 23 for
    // each child and one over. In the second, the child at 0 takes 40 of the 60 free pixels to
    // catch up, and the last 20 are split 10 and 10. In the third, the child capped at 20 leaves
    // 80 for the other two.
    const Case cases[] = {
        { "three equal minima: the extra pixel goes to the second", { 10, 10, 10 }, { u, u, u }, { 33, 34, 33 } },
        { "the larger minimum waits until the other caught up", { 40, 0 }, { u, u }, { 50, 50 } },
        { "a maximum stops a child", { 0, 0, 0 }, { u, 20, u }, { 40, 20, 40 } },
        { "maxima below the area leave the rest empty", { 0, 0 }, { 30, 20 }, { 30, 20 } },
        { "minima above the area run past it", { 80, 70 }, { u, u }, { 80, 70 } },
        { "a single child", { 5 }, { u }, { 100 } },
    };

    for (const auto& c : cases)
    {
        Row row (horizontal());
        for (size_t i = 0; i < c.minWidths.size(); ++i)
        {
            auto* child = row.add();
            child->setMaxWidth (c.maxWidths[i]);
            child->setMinWidth (c.minWidths[i]);
        }
        row.parent.setBounds ({ 0, 0, 100, 20 });
        EXPECT_EQ (row.widths(), c.expected) << c.what;
    }
}

TEST (BasicArranger, RelativeSizesAreFractionsOfTheWholeOrTheRemainingArea)
{
    // Half of the whole 300 is 150; half of what the fixed child leaves is (300 - 100) / 2 = 100.
    for (auto [base, expected] : { std::pair (RelativeBase::remainingArea, 100), std::pair (RelativeBase::wholeArea, 150) })
    {
        Row row (horizontal (0, Constraints::unbounded, 0, base));
        auto* fixed = row.add();
        fixed->setMinWidth (100);
        fixed->setMaxWidth (100);
        auto* relative = row.add();
        relative->setMinRelativeWidth (0.5f);
        // With this maximum the child could reach the expected width by growing alone, so the
        // width does not prove the conversion. The callback therefore also reads the minimum in
        // force during the layout.
        relative->setMaxWidth (expected);

        // The converted minimum lasts one layout; the declared limits come back afterwards.
        std::optional<int> minDuringLayout;
        relative->addCallback ([&] (Section& s) { minDuringLayout = s.getOwnConstraints().minWidth; });
        row.parent.setBounds ({ 0, 0, 300, 40 });
        EXPECT_EQ (minDuringLayout, expected);
        EXPECT_EQ (relative->getArea().getWidth(), expected);
        EXPECT_EQ (relative->getOwnConstraints().minWidth, 0);
        EXPECT_EQ (relative->getOwnConstraints().minRelativeWidth, 0.5f);
    }

    // Nothing is converted in an area of width 0.
    Row row (horizontal());
    auto* relative = row.add();
    relative->setMaxWidth (70);
    relative->setMinRelativeWidth (0.25f);
    // Starts empty, so the check below also fails if the callback never ran.
    std::optional<int> minDuringLayout;
    relative->addCallback ([&] (Section& s) { minDuringLayout = s.getOwnConstraints().minWidth; });
    row.parent.setBounds ({ 0, 0, 0, 40 });
    EXPECT_EQ (minDuringLayout, 0);
}

TEST (BasicArranger, SpacersStandBetweenVisibleNeighbours)
{
    Row row (horizontal (5, 5, BasicArranger::spacersBetween));
    for (int i = 0; i < 3; ++i)
        row.add()->setWidth (20);
    row.parent.setBounds ({ 10, 0, 200, 20 });
    // Each step is a width of 20 plus a spacer of 5, from the parent's x of 10: 10, 35, 60. The
    // limits below are 3 * 20 + 2 * 5 = 70.
    EXPECT_EQ (row.xs(), (std::vector<int> { 10, 35, 60 }));
    EXPECT_EQ (row.parent.getSizeLimits().getWidth(), 70);
    EXPECT_EQ (row.parent.getConstraints().minWidth, 70);

    // A collapsed child gets no spacer before it and takes no space.
    row.parent.getChildren()[1]->visibility = Section::Visibility::collapsed;
    // The bounds are the same as before, yet the call lays out again and takes up the new
    // visibility.
    row.parent.setBounds ({ 10, 0, 200, 20 });
    // The collapsed child sits at the end of the first, 10 + 20 = 30. The third follows after one
    // spacer, at 35, which makes the content 20 + 5 + 20 = 45 wide.
    EXPECT_EQ (row.xs(), (std::vector<int> { 10, 30, 35 }));
    EXPECT_EQ (row.widths(), (std::vector<int> { 20, 0, 20 }));
    EXPECT_EQ (row.parent.getSizeLimits().getWidth(), 45);

    // Before and after: the first child starts after a spacer, the content ends with one.
    Row framed (horizontal (3, 3, BasicArranger::spacerBefore | BasicArranger::spacerAfter));
    framed.add()->setWidth (10);
    framed.parent.setBounds ({ 0, 0, 100, 20 });
    EXPECT_EQ (framed.xs(), (std::vector<int> { 3 }));
    // 3 + 10 + 3: both outer spacers count towards the minimum.
    EXPECT_EQ (framed.parent.getConstraints().minWidth, 16);

    // Flexible spacers spread fixed items over the whole width.
    Row spread (horizontal (1, Constraints::unbounded, BasicArranger::spacersBetween, RelativeBase::remainingArea));
    for (int i = 0; i < 3; ++i)
        spread.add()->setWidth (20);
    spread.parent.setBounds ({ 0, 0, 200, 20 });
    // The items take 60 of 200 pixels, so the two spacers get 70 each: 20 + 70 = 90, then 90 + 20
    // + 70 = 180.
    EXPECT_EQ (spread.xs(), (std::vector<int> { 0, 90, 180 }));
}

TEST (BasicArranger, JustificationPlacesAcrossTheDirection)
{
    struct Case
    {
        int flags;
        int expectedX;
    };
    const Case cases[] = {
        { juce::Justification::centred, 50 + 7 },
        { juce::Justification::right, 100 + 7 },
        { juce::Justification::left, 7 },
        { juce::Justification::bottom, 7 }, // along the direction: no effect
    };
    for (const auto& c : cases)
    {
        // No arranger is set, so the section's default one is at work. It stacks downwards, which
        // makes x the direction across.
        Section parent ("p");
        auto* child = parent.addSection ("c");
        child->setMaxWidth (200);
        child->setHeight (10);
        child->justification = juce::Justification (c.flags);
        parent.setBounds ({ 7, 0, 300, 100 });
        // 100 of the 300 pixels stay free: centred puts 50 of them to the left, right puts all
        // 100. The parent's own x of 7 is added to each.
        EXPECT_EQ (child->getArea(), juce::Rectangle<int> (c.expectedX, 0, 200, 10)) << c.flags;
    }

    // Horizontal: vertically centred by default, at the bottom with the bottom flag.
    Row row (horizontal());
    auto* a = row.add();
    a->setWidth (10);
    a->setMaxHeight (11);
    auto* b = row.add();
    b->setWidth (10);
    b->setMaxHeight (10);
    b->justification = juce::Justification::bottomLeft;
    row.parent.setBounds ({ 0, 4, 20, 40 });
    EXPECT_EQ (a->getArea(), juce::Rectangle<int> (0, 4 + 14, 10, 11)); // (40 - 11) / 2 drops the half
    EXPECT_EQ (b->getArea(), juce::Rectangle<int> (10, 4 + 30, 10, 10));
}

TEST (BasicArranger, DerivedArrangerWhoseLimitsPromiseTooMuchStillEnds)
{
    // A derived arranger may report more room than its children can take; the distribution ends
    // once no child can grow.
    struct Generous : BasicArranger
    {
        Generous() : BasicArranger (Direction::horizontal) {}
        Constraints getConstraints (juce::Array<Section*> children) override
        {
            auto c = BasicArranger::getConstraints (children);
            // Claims a width of exactly 500, while the two children can take 10 + 20 = 30 at most.
            c.minWidth = c.maxWidth = 500;
            return c;
        }
    };
    Section parent ("p");
    parent.setArranger (std::make_unique<Generous>());
    parent.addSection ("a")->setMaxWidth (10);
    parent.addSection ("b")->setMaxWidth (20);
    // 70 of the 100 pixels can never be handed out, so a loop that waited for the space to be used
    // up would not return.
    parent.setBounds ({ 0, 0, 100, 10 });
    EXPECT_EQ (parent.getChildren()[0]->getArea().getWidth(), 10);
    EXPECT_EQ (parent.getChildren()[1]->getArea().getWidth(), 20);
}
