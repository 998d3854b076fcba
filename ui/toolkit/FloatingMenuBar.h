#pragma once

#include "ui/controllers/events/Event.h"
#include "ui/toolkit/Section.h"

#include <map>
#include <memory>

/** The row of page links at the top of a one-page panel: a layout section named "MenuBar" with
    one text item per title of its model, spread across its width, the items of visible pages
    highlighted; clicks go to the model. The model (the panel) owns the highlight states and tells
    the bar when to rebuild. Message thread.

    @code
        auto* bar = new FloatingMenuBar();
        bar->setModel (&panel, false);
        contentRoot.adoptSection (bar);
        bar->rebuildMenuItems();
    @endcode */
class FloatingMenuBar : public tulmar::Layout::Section
{
public:
    /** The bar's data source. */
    class MenuBarModel
    {
    public:
        virtual ~MenuBarModel() = default;

        /** The titles in display order. */
        virtual juce::StringArray getMenuItemNames() = 0;
        /** The user clicked an item. */
        virtual void menuItemClicked (const juce::String& title) = 0;
        /** Whether an item is highlighted; a title without an entry gets one with false. */
        virtual bool isMenuItemHighlighted (const juce::String& title);

        /** Fired when the list of items changes. */
        Events::Event<> itemsChanged;
        /** Fired when the highlight of an item changes. */
        Events::Event<> itemStatesChanged;
        /** Item title to highlighted. */
        std::map<juce::String, bool> highlightedItems;
    };

    /** One link. Its component name is the title with every "/ " replaced by "__". */
    class MenuItemComponent : public juce::Component
    {
    public:
        explicit MenuItemComponent (const juce::String& title);

        /** Fired when a press on the item is released, wherever the pointer went in between. */
        Events::Event<> clicked;
        const juce::String text;
        bool highlighted = false;

        static juce::Font getFont();

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    FloatingMenuBar();
    ~FloatingMenuBar() override;

    /** Uses `model` (deleting a previously owned one) and rebuilds on its events from now on; the
        bar stops listening when it is deleted or given another model. Does not rebuild by itself. */
    void setModel (MenuBarModel* model, bool takeOwnership);
    MenuBarModel* getModel() const noexcept { return model; }

    /** Recreates every item from the model and lays the bar out again in place. */
    void rebuildMenuItems();

    /** The item of a title, or null. */
    MenuItemComponent* getItem (const juce::String& title) const;

private:
    void itemClicked (const juce::String& title);

    MenuBarModel* model = nullptr;
    bool ownsModel = false;
    // Guards the subscriptions on the model's events: they end with the bar or its model.
    std::unique_ptr<Events::EventHook> modelHook;
};
