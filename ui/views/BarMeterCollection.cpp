/*
 * Builds a section tree that lays bar meters out in a row over a shared grid. The constructor sets
 * up a horizontal content section with a click column, the slot container and a second click
 * column; each new slot is assembled as a vertical subtree and then handed to the container. Later
 * calls find slots and their parts again by section path, so the section names used while building
 * and searching must agree.
 */
#include "ui/views/BarMeterCollection.h"

#include "ui/toolkit/BasicArranger.h"
#include "engine/base/FailureReport.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/StandardBarMeterView.h"

namespace
{
using tulmar::Layout::BasicArranger;
using tulmar::Layout::Section;

// Heights of the rows around the bar. The constructor uses the same numbers to align the grid, so
// the bars and the scale move together when one of them is changed.
constexpr int numericHeight = 36, spacerHeight = 8, labelHeight = 30;
constexpr int maxSize = 999999;
const juce::Colour labelColour (0xff8f95a3);

std::unique_ptr<BasicArranger> stacked (BasicArranger::Direction direction)
{
    return std::make_unique<BasicArranger> (direction, BasicArranger::RelativeBase::wholeArea, 0, 0, BasicArranger::spacersBetween);
}

// The width is clamped, so a negative sum of bar width and padding gives 0.
void setFixedWidth (Section& s, int width)
{
    s.setWidth (juce::jlimit (0, maxSize, width));
    s.setRelativeWidth (-1.0f);
}

void setFixedHeight (Section& s, int height)
{
    s.setHeight (juce::jlimit (0, maxSize, height));
    s.setRelativeHeight (-1.0f);
}
} // namespace

//==============================================================================
class BarMeterCollection::ClickEventComponent final : public juce::Component
{
public:
    // The hover highlight in paint depends on this flag: without it nothing would repaint the
    // column when the mouse enters or leaves.
    explicit ClickEventComponent (BarMeterCollection& c) : owner (c) { setRepaintsOnMouseActivity (true); }

    // Without subscribers the column lets the mouse through to whatever lies behind it and shows
    // no highlight. The counts are read on every test, so a later subscription takes effect by
    // itself.
    bool hitTest (int, int) override
    {
        return owner.clickEvent.getNumSubscriptions() > 0 || owner.dragEvent.getNumSubscriptions() > 0;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        owner.dragEvent.notifyCatching ([] (std::exception_ptr failure) { Audio::reportFailureOnce ("bar meter drag", failure); }, e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // A finished drag sends its last position as a drag event and never counts as a click.
        if (e.mouseWasDraggedSinceMouseDown())
        {
            owner.dragEvent.notifyCatching ([] (std::exception_ptr failure) { Audio::reportFailureOnce ("bar meter drag", failure); }, e);
            return;
        }
        // On mouse-up JUCE still reports the button being released in the modifiers, which this
        // test relies on.
        const bool popup = e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
        owner.clickEvent.notifyCatching ([] (std::exception_ptr failure) { Audio::reportFailureOnce ("bar meter click", failure); }, popup);
    }

    void paint (juce::Graphics& g) override
    {
        if (isMouseOver (false))
            g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    }

private:
    BarMeterCollection& owner;
};

//==============================================================================
BarMeterCollection::MeterSlotView::MeterSlotView (const juce::String& name)
    : Section (name), text (name)
{
    // Only a starting width; createMeterSlotView replaces it with bar width plus padding.
    setWidth (30);
    setArranger (stacked (BasicArranger::Direction::vertical));
}

void BarMeterCollection::MeterSlotView::setLabelText (const juce::String& newText)
{
    auto* section = findSection ("*/LABEL", false);
    // The stored text changes only together with a label that was found, so getText keeps matching
    // what is shown.
    if (auto* label = section != nullptr ? dynamic_cast<juce::Label*> (section->getComponent()) : nullptr)
    {
        text = newText;
        label->setText (newText, juce::dontSendNotification);
    }
}

ComponentView* BarMeterCollection::MeterSlotView::getView (int index)
{
    const char* path = index == 0 ? "*/NUMERIC_1" : index == 1 ? "*/NUMERIC_2" : "*/BAR";
    auto* section = findSection (path, false);
    return section != nullptr ? dynamic_cast<ComponentView*> (section->getComponent()) : nullptr;
}

//==============================================================================
BarMeterCollection::BarMeterCollection()
{
    auto& content = *layoutRoot.getContentRoot();
    content.setArranger (stacked (BasicArranger::Direction::horizontal));
    // The grid is a member and is passed with false, while components created on the heap are
    // handed over with true.
    content.setComponent (&gridView, false);

    // Read once, from the grid as its own constructor left it: without marks yet, its label
    // columns are as wide as "-999".
    const auto insets = gridView.getLabelInsets(), margins = gridView.getMargins();
    const int t = juce::roundToInt (insets.getTop() + margins.getTop());
    const int l = juce::roundToInt (insets.getLeft() + margins.getLeft());
    const int b = juce::roundToInt (insets.getBottom() + margins.getBottom());
    const int r = juce::roundToInt (insets.getRight() + margins.getRight());

    auto* left = content.addSection ("CLICKLEFT");
    left->setComponent (new ClickEventComponent (*this), true);
    setFixedWidth (*left, l);
    // The order is top, left, bottom, right. With l = 40 the click area reaches 8 pixels past the
    // section's left edge and ends 16 pixels before its right edge.
    left->componentPadding = { t + 16, juce::roundToInt (-0.2f * (float) l), b, juce::roundToInt (0.4f * (float) l) };

    // Shifts the grid so that its scale covers the same height as the bars. With t = 15 the top
    // padding is 36 + 8 - 15 = 29, and the scale, 15 pixels further down inside the grid, starts
    // at 44, just below the read-outs and spacer.
    content.componentPadding = { numericHeight + spacerHeight - t, 0, labelHeight - b, 0 };

    // Sections are arranged in the order they are added, so this one has to come between the two
    // click columns.
    auto* slots = content.addSection ("METERSLOTS");
    slots->setArranger (stacked (BasicArranger::Direction::horizontal));

    auto* right = content.addSection ("CLICKRIGHT");
    right->setComponent (new ClickEventComponent (*this), true);
    setFixedWidth (*right, r);
    right->componentPadding = { t + 16, juce::roundToInt (0.4f * (float) r), b, juce::roundToInt (-0.2f * (float) r) };
}

BarMeterCollection::~BarMeterCollection() = default;

BarMeterCollection::MeterSlotView* BarMeterCollection::addMeterSlot (const juce::String& name, int barWidth,
                                                                     juce::BorderSize<int> padding, int numericWidth,
                                                                     AbstractFactory* factory)
{
    // A factory that returns null gets the standard bar too, as if no factory had been given.
    std::unique_ptr<ComponentView> bar = factory != nullptr ? factory->create() : nullptr;
    if (bar == nullptr)
        bar = std::make_unique<StandardBarMeterView>();
    return createMeterSlotView (std::move (bar), name, barWidth, numericWidth, padding);
}

// The parts stack from top to bottom in the order they are added here. The slot belongs to the
// local pointer until the container adopts it, so a failure on the way frees the unfinished
// subtree.
BarMeterCollection::MeterSlotView* BarMeterCollection::createMeterSlotView (std::unique_ptr<ComponentView> barView,
                                                                            const juce::String& name, int barWidth,
                                                                            int numericWidth, juce::BorderSize<int> padding)
{
    auto slot = std::make_unique<MeterSlotView> (name);
    const int w = padding.getLeft() + barWidth + padding.getRight();
    setFixedWidth (*slot, w);
    slot->setRelativeHeight (-1.0f);

    auto* numeric = slot->addSection ("NUMERIC");
    numeric->setArranger (stacked (BasicArranger::Direction::vertical));
    setFixedHeight (*numeric, numericHeight);

    // Places the read-outs and the label around the centre of the bar. Bar width 12 with padding
    // 10 left and 13 right gives w = 35 and a centre of 16; a read-out 32 wide then gets j = 0 and
    // k = 3. A read-out wider than the slot gives negative padding and sticks out. The test on w
    // avoids a division by zero.
    const float centre = w > 0 ? (float) (barWidth / 2 + padding.getLeft()) / (float) w * (float) w : 0.0f;
    const int j = juce::roundToInt (centre) - numericWidth / 2;
    const int k = w - numericWidth - j;
    const juce::BorderSize<int> besideBar { 0, j, 0, k };

    for (const char* readout : { "NUMERIC_1", "NUMERIC_2" })
    {
        auto view = std::make_unique<SimpleNumericView>();
        if (juce::String (readout) == "NUMERIC_2")
            view->setColour (BaseNumericView::numberColourId, labelColour);
        auto* section = numeric->addSection (readout);
        section->setArranger (stacked (BasicArranger::Direction::horizontal));
        section->componentPadding = besideBar;
        section->setComponent (view.release(), true);
    }

    setFixedHeight (*slot->addSection ("Spacer"), spacerHeight);

    auto* bar = slot->addSection ("BAR");
    // The bar is the one row of the slot that gets no fixed height.
    bar->componentPadding = padding;
    bar->setComponent (barView.release(), true);

    auto label = std::make_unique<juce::Label> (name, name);
    label->setFont (juce::Font ("lato", "regular", 12.0f));
    label->setColour (juce::Label::textColourId, labelColour);
    label->setJustificationType (juce::Justification::centred);
    auto* labelSection = slot->addSection ("LABEL");
    setFixedHeight (*labelSection, labelHeight);
    labelSection->componentPadding = besideBar;
    labelSection->setComponent (label.release(), true);

    // The container exists from the constructor on, so the result is used without a null test.
    auto* slots = layoutRoot.getContentRoot()->findSection ("*/METERSLOTS");
    return static_cast<MeterSlotView*> (slots->adoptSection (slot.release()));
}

int BarMeterCollection::getNumMeterSlots()
{
    auto* slots = layoutRoot.getContentRoot()->findSection ("*/METERSLOTS");
    // Collapsed slots are counted too, since hiding a slot leaves it in the tree.
    return slots != nullptr ? slots->getChildren().size() : 0;
}

void BarMeterCollection::setMeterSlotVisible (const juce::String& name, bool visible)
{
    auto* content = layoutRoot.getContentRoot();
    // The cast also rejects names of other sections, such as "CLICKLEFT", which the path would
    // find.
    auto* slot = dynamic_cast<MeterSlotView*> (content->findSection ("*/" + name, false));
    if (slot == nullptr)
        return;

    const auto visibility = visible ? Section::Visibility::inherit : Section::Visibility::collapsed;
    if (slot->visibility != visibility)
    {
        slot->visibility = visibility;
        slot->updateVisibility();
    }

    content->setBounds (content->getArea());

    // Two resizes make the layout root lay the whole tree out again at the final size.
    const auto bounds = getBounds();
    // JUCE calls resized only when the size really changes, hence the detour: 100 x 200 at (10,
    // 10) becomes 102 x 202 at (9, 9) and then returns to exactly the old bounds.
    const auto grown = bounds.expanded (1);
    setBounds (grown);
    setBounds (grown.getX() + 1, grown.getY() + 1, juce::jmax (0, grown.getWidth() - 2), juce::jmax (0, grown.getHeight() - 2));
}
