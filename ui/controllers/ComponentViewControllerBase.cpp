/*
 * Funnels view additions and settings changes into the one `update` of the derived class. A change
 * goes through `propertyChanged`, which moves to the message thread if needed, records the name
 * and passes on the pruned list. `addView` calls the same `update` with a list of one, leaving the
 * other views and the recorded name untouched.
 */
#include "ui/controllers/ComponentViewControllerBase.h"

#include <algorithm>

ComponentViewControllerBase::ComponentViewControllerBase() = default;
ComponentViewControllerBase::~ComponentViewControllerBase()
{
    // Cleared first, so that a queued `propertyChanged` call finds null instead of a controller
    // being destroyed.
    masterReference.clear();
}

void ComponentViewControllerBase::addView (ComponentView* view)
{
    views.emplace_back (view);
    ViewList added { views.back() };
    update (added);
}

void ComponentViewControllerBase::listenTo (const ValueTreeProperty& property)
{
    const auto name = property.property;
    propertyListener.listenTo (property, [this, name] { propertyChanged (name); }, ValueTreePropertyListener::whenChanged);
}

void ComponentViewControllerBase::propertyChanged (const juce::Identifier& name)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The queued call may run after the controller's deletion, so it holds a weak reference.
        juce::WeakReference<ComponentViewControllerBase> self (this);
        juce::MessageManager::callAsync ([self, name]
        {
            if (auto* controller = self.get())
                controller->propertyChanged (name);
        });
        return;
    }

    lastChangedProperty = name;
    update (getViews());
}

ComponentViewControllerBase::ViewList& ComponentViewControllerBase::getViews()
{
    views.erase (std::remove_if (views.begin(), views.end(), [] (const auto& v) { return v.get() == nullptr; }), views.end());
    return views;
}

juce::var ComponentViewControllerBase::getPropertyValue (const juce::Identifier& name, const juce::var& fallback) const
{
    return propertyListener.getPropertyValue (name, fallback);
}
