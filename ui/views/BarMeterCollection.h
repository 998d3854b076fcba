#pragma once

#include "ui/controllers/events/Event.h"
#include "ui/toolkit/LayoutRoot.h"
#include "ui/views/AbstractView.h"
#include "ui/views/BarMeterGridView.h"

#include <memory>

/** A row of vertical bar meters (meter slots) side by side over one shared scale grid. Each slot
    stacks two small read-outs, a spacer, the bar and a name label; the grid is drawn behind the
    bars with its label columns left and right of them, where two click areas fire the
    collection's click and drag events. Laid out entirely by its section tree; paints nothing
    itself. Message thread (values reach the slot views through `AbstractView::setValue`).

    @code
    BarMeterCollection loudness;
    auto* slot = loudness.addMeterSlot ("M", 12, { 0, 10, 0, 13 }, 32, nullptr);
    slot->getView (2)->setValue (StandardBarMeterView::ViewableIDs::barMax, -23.0);
    loudness.getClickEvent().subscribe ([] (bool popup) { ... }, hook);
    @endcode */
class BarMeterCollection : public juce::Component
{
public:
    /** Builds the bar view of a new slot. */
    class AbstractFactory
    {
    public:
        virtual ~AbstractFactory() = default;
        virtual std::unique_ptr<ComponentView> create() = 0;
    };

    /** One slot: a section of the collection's tree named after the slot, with the sections
        "NUMERIC" ("NUMERIC_1", "NUMERIC_2"), "Spacer", "BAR" and "LABEL". As a view it accepts no
        values. Belongs to the collection. */
    class MeterSlotView : public AbstractView,
                          public tulmar::Layout::Section
    {
    public:
        explicit MeterSlotView (const juce::String& name);

        /** Shows `text` in the slot's label (no change notification); nothing without a label. */
        void setLabelText (const juce::String& text);
        const juce::String& getText() const noexcept { return text; }

        /** 0: the upper read-out, 1: the lower read-out, any other index: the bar. Null when the
            section is missing or holds no view. */
        ComponentView* getView (int index);

    protected:
        void valueChanged (ViewValueIdentifier) override {}

    private:
        juce::String text;
    };

    BarMeterCollection();
    ~BarMeterCollection() override;

    /** Adds a slot whose bar the factory builds (a `StandardBarMeterView` without one). The bar is
        `barWidth` wide inside `padding`; the read-outs are `numericWidth` wide, centred on the bar.
        The slot stays valid while the collection lives. */
    MeterSlotView* addMeterSlot (const juce::String& name, int barWidth, juce::BorderSize<int> padding,
                                 int numericWidth, AbstractFactory* factory);

    /** Builds a slot around `barView` (taking it over) and appends it. */
    MeterSlotView* createMeterSlotView (std::unique_ptr<ComponentView> barView, const juce::String& name,
                                        int barWidth, int numericWidth, juce::BorderSize<int> padding);

    int getNumMeterSlots();

    /** Shows or collapses the slot named `name` (the others close up); an unknown name changes
        nothing. */
    void setMeterSlotVisible (const juce::String& name, bool visible);

    /** Fired on a click into a label column: true for a pop-up click (right button, or left with
        Ctrl), false otherwise. */
    Events::Event<bool>& getClickEvent() noexcept { return clickEvent; }
    /** Fired while the mouse drags in a label column, and when such a drag ends. */
    Events::Event<const juce::MouseEvent&>& getDragEvent() noexcept { return dragEvent; }

    /** The shared grid; the scale controllers set its scale and mark converter. */
    BarMeterGridView& getGridView() noexcept { return gridView; }

    tulmar::Layout::LayoutRoot& getLayoutRoot() noexcept { return layoutRoot; }

private:
    class ClickEventComponent;

    Events::Event<bool> clickEvent;
    Events::Event<const juce::MouseEvent&> dragEvent;
    tulmar::Layout::LayoutRoot layoutRoot { this };
    BarMeterGridView gridView;
};
