#pragma once

#include "ui/toolkit/Section.h"
#include "ui/views/ComponentView.h"

#include <memory>
#include <utility>
#include <vector>

/** Fills layout sections ("slots") that can show one of several views chosen by the user: per
    slot the factories that can fill it, the choice of each slot in a settings tree (one property
    per section path, its value the chosen factory's name), and a fresh view whenever a slot's
    choice changes. The slots' views are owned by their sections.

    The menu of a slot opens asynchronously; the chosen view replaces the slot's view on a later
    turn of the message loop, never under the handler of the view that opened the menu (which
    the replacement deletes). Message thread; change the state tree on the message thread only.

    @code
    ComponentViewInSectionPlacementManager manager { *layoutRoot.getContentRoot(), uiTree.getOrCreateChildWithName (key, nullptr) };
    const juce::String slot = juce::String ("*") + "/LargeView_1";
    const auto name = manager.addFactory (slot, std::move (factory));
    manager.setChoice (slot, name);   // creates and places the view
    @endcode */
class ComponentViewInSectionPlacementManager
{
public:
    /** The key of the settings child that holds the choices. */
    static inline const juce::Identifier stateKey { "ComponentViewInSectionPlacementManagerState" };

    /** Makes one kind of view for a slot. Owned by the manager once added. */
    class AbstractComponentViewFactory
    {
    public:
        virtual ~AbstractComponentViewFactory() = default;
        /** Unique among a slot's factories; stored as the slot's choice. */
        virtual juce::String getName() const = 0;
        /** A new view, not yet wired (owned by the caller), or null. */
        virtual std::unique_ptr<ComponentView> create() = 0;
        /** Wires `view` to its data. */
        virtual void configure (ComponentView& view) = 0;
        /** The text of the factory's menu item. */
        virtual juce::String getDisplayName() const = 0;
    };

    /** `root` resolves the section paths; `state` holds the choices. Creates no views. */
    ComponentViewInSectionPlacementManager (tulmar::Layout::Section& root, juce::ValueTree state);
    ~ComponentViewInSectionPlacementManager();

    /** Offers `factory` for the slot at `sectionPath`; returns its name. */
    juce::String addFactory (const juce::String& sectionPath, std::unique_ptr<AbstractComponentViewFactory> factory);

    /** Stores the choice of a slot; a changed choice rebuilds the slot at once. */
    void setChoice (const juce::String& sectionPath, const juce::String& factoryName);

    /** The stored choice of a slot, or empty. */
    juce::String getChoice (const juce::String& sectionPath) const;

    /** Puts a new view of the chosen factory into the slot. Nothing when the choice names no
        factory of the slot, when the factory makes no view, or when the slot's section does not
        exist (the view is then discarded). */
    void updateSection (const juce::String& sectionPath);

    /** `updateSection` for every slot with a stored choice. */
    void updateAllSections();

    /** The menu of a slot's factories, in the order added, with the ids 1, 2, 3, ...; choosing
        an item stores its factory as the slot's choice and builds a fresh view even when it was
        chosen already. */
    juce::PopupMenu createChoicesMenu (const juce::String& sectionPath);

    /** Shows the slot's menu at the mouse position, asynchronously. */
    void showChoicesFor (const juce::String& sectionPath);

private:
    class Listener;

    void choose (const juce::String& sectionPath, const juce::String& factoryName);

    tulmar::Layout::Section& root;
    std::vector<std::pair<juce::String, std::unique_ptr<AbstractComponentViewFactory>>> entries;
    juce::ValueTree state;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComponentViewInSectionPlacementManager)
    JUCE_DECLARE_NON_COPYABLE (ComponentViewInSectionPlacementManager)
};
