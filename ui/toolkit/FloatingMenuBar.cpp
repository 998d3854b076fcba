/*
 * Builds a row of clickable text items from a model and keeps it in step with that model. Both
 * model events lead to rebuildMenuItems, which discards the items and creates new ones. A click
 * travels from the item's event to itemClicked, which refreshes the highlights and then informs
 * the model. setModel only connects the events, so the first rebuild has to be requested
 * separately.
 */
#include "ui/toolkit/FloatingMenuBar.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/BasicArranger.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

#include <cmath>
#include <typeinfo>

bool FloatingMenuBar::MenuBarModel::isMenuItemHighlighted (const juce::String& title)
{
    // operator[] inserts false for an unknown title, so this query can add to the map.
    return highlightedItems[title];
}

//==============================================================================
FloatingMenuBar::MenuItemComponent::MenuItemComponent (const juce::String& title)
    : text (title)
{
    setName (tulmar::Layout::Section::nameForTitle (title));
    setRepaintsOnMouseActivity (true);
}

// Shared by paint and the width calculation in rebuildMenuItems; with different fonts the text
// would no longer fit its section.
juce::Font FloatingMenuBar::MenuItemComponent::getFont()
{
    return juce::Font ("lato", 15.0f, juce::Font::plain);
}

void FloatingMenuBar::MenuItemComponent::mouseUp (const juce::MouseEvent&)
{
    clicked.notifyCatching ([] (std::exception_ptr e) { Audio::reportFailure ("a menu item", e); });
}

void FloatingMenuBar::MenuItemComponent::paint (juce::Graphics& g)
{
    g.setFont (getFont());
    g.setColour (highlighted ? Palette::menuBarItemHighlighted : Palette::menuBarItem);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
    // Filled after the text, so the hover colour lies over it.
    if (isMouseOver())
        g.fillAll (Palette::menuBarItemHover);
}

//==============================================================================
FloatingMenuBar::FloatingMenuBar()
    : Section ("MenuBar")
{
}

FloatingMenuBar::~FloatingMenuBar()
{
    // The subscriptions end first, so no model event can start a rebuild during destruction. The
    // model goes last, after the items.
    modelHook.reset();
    deleteAllChildSections();
    if (ownsModel)
        delete model;
}

void FloatingMenuBar::setModel (MenuBarModel* newModel, bool takeOwnership)
{
    // Disconnects from the old model before it may be deleted below.
    modelHook.reset();
    // Passing the current model again keeps it alive and merely updates the ownership flag.
    if (ownsModel && newModel != model)
        delete model;

    model = newModel;
    ownsModel = takeOwnership;
    if (model == nullptr)
        return;

    modelHook = std::make_unique<Events::EventHook> ("FloatingMenuBar");
    model->itemsChanged.subscribe ([this] { rebuildMenuItems(); }, *modelHook);
    model->itemStatesChanged.subscribe ([this] { rebuildMenuItems(); }, *modelHook);
}

// With duplicate titles the first item in child order is returned.
FloatingMenuBar::MenuItemComponent* FloatingMenuBar::getItem (const juce::String& title) const
{
    for (auto* child : getChildren())
        if (auto* item = dynamic_cast<MenuItemComponent*> (child->getComponent()))
            if (item->text == title)
                return item;
    return nullptr;
}

void FloatingMenuBar::itemClicked (const juce::String& title)
{
    if (model == nullptr)
        return;
    // Only items whose state differs are repainted. This reads the highlights as they stand before
    // the model handles the click.
    for (auto* child : getChildren())
    {
        if (auto* item = dynamic_cast<MenuItemComponent*> (child->getComponent()))
        {
            const auto now = model->isMenuItemHighlighted (item->text);
            if (now != item->highlighted)
            {
                item->highlighted = now;
                item->repaint();
            }
        }
    }
    // Comes last because the model may respond by firing an event that rebuilds the bar, which
    // deletes the items visited above.
    model->menuItemClicked (title);
}

void FloatingMenuBar::rebuildMenuItems()
{
    // Without a model the list is empty, so the bar ends up with no items and `model` is not
    // dereferenced in the loop.
    const auto titles = model != nullptr ? model->getMenuItemNames() : juce::StringArray();
    deleteAllChildSections();

    for (const auto& title : titles)
    {
        auto* item = new MenuItemComponent (title);
        item->highlighted = model->isMenuItemHighlighted (title);
        auto* section = addSection (item, true);
        // Rounded up so the text is not cut short: a width of 41.2 gives a section of 42 pixels.
        section->setWidth ((int) std::ceil (MenuItemComponent::getFont().getStringWidthFloat (title)));

        // The item owns the hook that guards its click subscription.
        auto* hook = tulmar::ComponentOwnedObjectDeleteHelper<Events::EventHook>::attach (
            *item, std::make_unique<Events::EventHook> (juce::String (typeid (*item).name()) + ":" + item->getName()));
        // `title` is captured by value, since the list it comes from is gone when this function
        // returns.
        item->clicked.subscribe ([this, title] { itemClicked (title); }, *hook);
    }

    using tulmar::Layout::BasicArranger;
    setArranger (std::make_unique<BasicArranger> (BasicArranger::Direction::horizontal, BasicArranger::RelativeBase::remainingArea,
                                                  1, tulmar::Layout::Constraints::unbounded, BasicArranger::spacersBetween));

    // Growing the component's bounds by padding and then margin recovers the section's outer area,
    // so the new items are laid out where the old ones were. Without a component, the size limits
    // are placed at the section's current position.
    if (auto* c = getComponent())
        setBounds (margin.addedTo (componentPadding.addedTo (c->getBounds())));
    else
        setBounds (getSizeLimits().withPosition (getArea().getPosition()));
}
