/*
 * Creates an event hook named after the component and ties its lifetime to it; the returned
 * reference must not be used after the component is deleted.
 */
#include "editor/ComponentEventHook.h"

#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

#include <typeinfo>

Events::EventHook& createEventHookForComponent (juce::Component& component)
{
    auto hook = std::make_unique<Events::EventHook> (juce::String (typeid (component).name()) + component.getName());
    return *tulmar::ComponentOwnedObjectDeleteHelper<Events::EventHook>::attach (component, std::move (hook));
}
