/*
 * Checks how BarMeterCollection places its meter slots, closes the gap of a hidden one, and
 * reports clicks and drags. Each test builds the collection through a helper that first installs a
 * look-and-feel as JUCE's default. The layout tests add slots, set bounds and compare the
 * resulting rectangles; these need no window. The click test puts an empty collection in a desktop
 * window and drives it with a simulated pointer.
 */
#include "ui/views/BarMeterCollection.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Margins and label font as the plug-in's style gives them. */
struct GridStyle : orvala::test::LatoTestLookAndFeel, BarMeterGridView::LookAndFeelMethods
{
    juce::Font getLabelFont() override { return juce::Font ("lato", "medium", 12.0f); }
    juce::BorderSize<float> getGridMargins() override { return { 16.0f, 16.0f, 16.0f, 16.0f }; }
};

// Owns the style and the meters built under it. The order matters both ways: the style becomes the
// default before the collection is constructed, and the collection is destroyed before the former
// default returns. The style goes last, when neither a component nor JUCE's default refers to it.
struct Collection
{
    Collection()
    {
        previous = &juce::LookAndFeel::getDefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (&style);
        collection = std::make_unique<BarMeterCollection>();
    }
    ~Collection()
    {
        collection.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (previous);
    }

    // Index 0 is the upper read-out, 1 the lower one and 2 the bar.
    juce::Rectangle<int> boundsOf (BarMeterCollection::MeterSlotView& slot, int index)
    {
        return slot.getView (index)->getBounds();
    }

    GridStyle style;
    juce::LookAndFeel* previous = nullptr;
    std::unique_ptr<BarMeterCollection> collection;
};
} // namespace

TEST (BarMeterCollection, SlotsCentreTheirReadOutsOnTheBar)
{
    Collection c;
    auto& meters = *c.collection;
    // The border is top, left, bottom, right, so the slot is 10 + 12 + 13 = 35 wide. The bar's
    // centre lies at 10 + 6 = 16, which is also the middle of a 32 wide read-out starting at 0.
    auto* narrow = meters.addMeterSlot ("M", 12, { 0, 10, 0, 13 }, 32, nullptr);
    // Here the slot is 13 + 12 + 13 = 38 wide with the bar's centre at 19, so the read-out starts
    // at 3 and leaves 3 on the right.
    auto* even = meters.addMeterSlot ("S", 12, { 0, 13, 0, 13 }, 32, nullptr);
    meters.setBounds (0, 0, 300, 320);
    ASSERT_EQ (meters.getNumMeterSlots(), 2);

    struct Case
    {
        BarMeterCollection::MeterSlotView* slot;
        // j and k are the gaps left and right of the read-outs inside the slot; padLeft is where
        // the bar starts.
        int width, j, k, padLeft;
    };
    for (const auto& s : { Case { narrow, 35, 0, 3, 10 }, Case { even, 38, 3, 3, 13 } })
    {
        const auto area = s.slot->getArea();
        EXPECT_EQ (area.getWidth(), s.width);
        const auto upper = c.boundsOf (*s.slot, 0), lower = c.boundsOf (*s.slot, 1), bar = c.boundsOf (*s.slot, 2);
        EXPECT_EQ (upper.getX(), area.getX() + s.j);
        EXPECT_EQ (upper.getRight(), area.getRight() - s.k);
        EXPECT_EQ (lower.getX(), upper.getX());
        EXPECT_EQ (bar.getX(), area.getX() + s.padLeft);
        EXPECT_EQ (bar.getWidth(), 12);
        EXPECT_NEAR (upper.getCentreX(), bar.getCentreX(), 2);

        // Read-outs, spacer, bar, label from top to bottom.
        EXPECT_EQ (upper.getY(), area.getY());
        // The read-outs take 36 rows, a gap of 8 puts the bar at 44, and 30 rows stay free below
        // it.
        EXPECT_EQ (lower.getBottom(), area.getY() + 36);
        EXPECT_EQ (bar.getY(), area.getY() + 44);
        EXPECT_EQ (bar.getBottom(), area.getBottom() - 30);
    }

    // The grid's mark area spans exactly the rows of the bars.
    auto& grid = meters.getGridView();
    const auto bar = c.boundsOf (*narrow, 2);
    // Margins and label insets count from the grid's own edges, so grid.getY() is added before
    // comparing with the bar, whose bounds are in the collection's coordinates.
    const int top = juce::roundToInt (grid.getMargins().getTop() + grid.getLabelInsets().getTop());
    const int bottom = grid.getHeight() - juce::roundToInt (grid.getMargins().getBottom() + grid.getLabelInsets().getBottom());
    EXPECT_EQ (grid.getY() + top, bar.getY());
    EXPECT_EQ (grid.getY() + bottom, bar.getBottom());

    EXPECT_NE (dynamic_cast<StandardBarMeterView*> (narrow->getView (2)), nullptr);
    // Indices without a view of their own give the bar and not null.
    for (int index : { 2, -1, 7 })
        EXPECT_EQ (narrow->getView (index), narrow->getView (2));
    EXPECT_NE (dynamic_cast<SimpleNumericView*> (narrow->getView (0)), nullptr);
    EXPECT_NE (narrow->getView (0), narrow->getView (1));
    EXPECT_EQ (narrow->getView (1)->findColour (BaseNumericView::numberColourId), juce::Colour (0xff8f95a3));

    narrow->setLabelText ("Momentary");
    EXPECT_EQ (narrow->getText(), "Momentary");
}

TEST (BarMeterCollection, HiddenSlotsCollapseAndTheOthersCloseUp)
{
    Collection c;
    auto& meters = *c.collection;
    auto* first = meters.addMeterSlot ("M", 12, { 0, 13, 0, 13 }, 32, nullptr);
    auto* second = meters.addMeterSlot ("S", 12, { 0, 13, 0, 13 }, 32, nullptr);
    meters.setBounds (10, 10, 300, 320);
    const auto secondPlace = second->getArea();

    meters.setMeterSlotVisible ("M", false);
    EXPECT_FALSE (first->getView (2)->isVisible());
    // The hidden slot takes no width, so the second one starts where the first did.
    EXPECT_EQ (second->getArea().getX(), first->getArea().getX());
    EXPECT_EQ (meters.getBounds(), juce::Rectangle<int> (10, 10, 300, 320));

    meters.setMeterSlotVisible ("M", false); // same state: only laid out again
    meters.setMeterSlotVisible ("unknown", false);
    // Hiding does not add up: one call to show undoes two calls to hide.
    meters.setMeterSlotVisible ("M", true);
    EXPECT_TRUE (first->getView (2)->isVisible());
    EXPECT_EQ (second->getArea(), secondPlace);
}

TEST (BarMeterCollection, ClickAreasFireOnlyWhenSomeoneListens)
{
    Collection c;
    auto& meters = *c.collection;
    meters.setSize (200, 300);
    orvala::test::ScopedDesktopWindow window (meters);
    orvala::test::MouseDriver mouse (meters);
    ASSERT_EQ (meters.getNumMeterSlots(), 0);

    auto* leftArea = meters.getLayoutRoot().getContentRoot()->findSection ("*/CLICKLEFT")->getComponent();
    const auto inside = leftArea->getBounds().getCentre();
    EXPECT_FALSE (leftArea->hitTest (5, 5)); // transparent without subscribers
    // With no subscriber the pointer passes through to whatever lies beneath.
    EXPECT_NE (mouse.componentAt (inside), leftArea);

    std::vector<bool> clicks;
    int drags = 0;
    Events::EventHook hook;
    meters.getClickEvent().subscribe ([&] (bool popup) { clicks.push_back (popup); }, hook);
    meters.getDragEvent().subscribe ([&] (const juce::MouseEvent&) { ++drags; }, hook);
    // Subscribing alone makes the area solid; no new layout is needed.
    ASSERT_EQ (mouse.componentAt (inside), leftArea);

    mouse.click (inside);
    mouse.press (inside, juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    // The test pointer has no keyboard: Ctrl with the left button arrives as JUCE would deliver it.
    const auto now = juce::Time::getCurrentTime();
    // The event is handed straight to the area, so its position must be in the area's coordinates,
    // not the collection's.
    const auto at = leftArea->getLocalPoint (&meters, inside).toFloat();
    // The closing false marks the pointer as not dragged, so the release counts as a click.
    leftArea->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, leftArea, leftArea, now, at, now, 1, false));
    // In order: left click, right click, Ctrl with left. The last two ask for a popup.
    EXPECT_EQ (clicks, (std::vector<bool> { false, true, true }));
    EXPECT_EQ (drags, 0);

    mouse.press (inside);
    mouse.dragTo (inside.translated (0, 30));
    mouse.release();
    EXPECT_EQ (clicks.size(), 3u); // a drag never clicks
    // A lower bound, so the test does not depend on the exact number of drag events.
    EXPECT_GE (drags, 2);
}
