/*
 * Keeps the view in each slot in step with the choice stored in a state tree. Choices from code
 * and from the menu are written to the tree, whose listener calls `updateSection`; that finds the
 * matching factory, creates and configures a view and hands it to the section. Factories should
 * therefore be added before a choice is set, or `updateAllSections` called once they are there.
 */
#include "ui/controllers/ComponentViewInSectionPlacementManager.h"

#include "engine/base/FailureReport.h"

// Turns a change of the state tree into a rebuild: the changed property's name is the section
// path, so only that slot is touched.
class ComponentViewInSectionPlacementManager::Listener : public juce::ValueTree::Listener
{
public:
    explicit Listener (ComponentViewInSectionPlacementManager& m) : manager (m) {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        Audio::guardedOnce ("read-out slot", [&] { manager.updateSection (property.toString()); });
    }

private:
    ComponentViewInSectionPlacementManager& manager;
};

ComponentViewInSectionPlacementManager::ComponentViewInSectionPlacementManager (tulmar::Layout::Section& rootToUse,
                                                                                juce::ValueTree stateToUse)
    : root (rootToUse), state (std::move (stateToUse)), listener (std::make_unique<Listener> (*this))
{
    state.addListener (listener.get());
}

ComponentViewInSectionPlacementManager::~ComponentViewInSectionPlacementManager()
{
    // Weak references go null first, so a menu action or click arriving later does nothing. The
    // listener is detached before it is deleted, and the factories go last, newest first.
    masterReference.clear();
    state.removeListener (listener.get());
    listener.reset();
    state = {};
    while (! entries.empty())
        entries.pop_back();
}

juce::String ComponentViewInSectionPlacementManager::addFactory (const juce::String& sectionPath,
                                                                 std::unique_ptr<AbstractComponentViewFactory> factory)
{
    auto name = factory->getName();
    entries.emplace_back (sectionPath, std::move (factory));
    return name;
}

void ComponentViewInSectionPlacementManager::setChoice (const juce::String& sectionPath, const juce::String& factoryName)
{
    // An invalid tree cannot hold properties, so the choice is dropped and no view is built.
    if (state.isValid())
        state.setProperty (sectionPath, factoryName, nullptr);
}

juce::String ComponentViewInSectionPlacementManager::getChoice (const juce::String& sectionPath) const
{
    return state.getProperty (sectionPath).toString();
}

void ComponentViewInSectionPlacementManager::updateSection (const juce::String& sectionPath)
{
    const auto chosen = getChoice (sectionPath);
    // The loop refers into `entries`, so `create` and `configure` must not add factories: growing
    // the vector would invalidate it. With duplicate names in a slot, the first added wins.
    for (auto& [path, factory] : entries)
    {
        if (path != sectionPath || factory->getName() != chosen)
            continue;

        auto view = factory->create();
        if (view == nullptr)
            return;
        // Wired before it is placed, so the section receives a finished view.
        factory->configure (*view);
        if (auto* section = root.findSection (sectionPath, true))
            section->setComponent (view.release(), true);
        return;
    }
}

void ComponentViewInSectionPlacementManager::updateAllSections()
{
    // The paths are copied first, so that the loop does not depend on property indexes while views
    // are being built.
    juce::StringArray paths;
    for (int i = 0; i < state.getNumProperties(); ++i)
        paths.add (state.getPropertyName (i).toString());
    for (const auto& path : paths)
        updateSection (path);
}

juce::PopupMenu ComponentViewInSectionPlacementManager::createChoicesMenu (const juce::String& sectionPath)
{
    juce::PopupMenu menu;
    juce::WeakReference<ComponentViewInSectionPlacementManager> self (this);
    int id = 0;
    for (auto& [path, factory] : entries)
    {
        if (path != sectionPath)
            continue;
        juce::PopupMenu::Item item (factory->getDisplayName());
        // Ids start at 1 because JUCE reports 0 for a menu dismissed without a choice.
        item.itemID = ++id;
        // The menu runs item actions later on the message thread; the manager may be gone then.
        item.action = [self, sectionPath, name = factory->getName()]
        {
            if (auto* manager = self.get())
                Audio::guardedOnce ("read-out choice", [&] { manager->choose (sectionPath, name); });
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void ComponentViewInSectionPlacementManager::showChoicesFor (const juce::String& sectionPath)
{
    createChoicesMenu (sectionPath).showMenuAsync (juce::PopupMenu::Options());
}

// A ValueTree does not notify its listeners when a property is set to the value it already has, so
// picking the current choice must call `updateSection` directly.
void ComponentViewInSectionPlacementManager::choose (const juce::String& sectionPath, const juce::String& factoryName)
{
    // A changed choice rebuilds the slot through the state listener; picking the view shown
    // already gives a fresh one too.
    if (getChoice (sectionPath) == factoryName)
        updateSection (sectionPath);
    else
        setChoice (sectionPath, factoryName);
}
