/*
 * Ties a look-and-feel's life to one component: install sets it and hands ownership to the delete
 * helper, which calls aboutToDeleteObject while the component is being deleted, before the
 * deferred deletion is queued.
 */
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"

namespace tulmar
{

juce::LookAndFeel* ComponentOwnedLookAndFeelDeleteHelper::install (juce::Component& component,
                                                                   std::unique_ptr<juce::LookAndFeel> lookAndFeel)
{
    // Must precede the attach call, whose std::move leaves `lookAndFeel` null.
    component.setLookAndFeel (lookAndFeel.get());
    return ComponentOwnedObjectDeleteHelper<juce::LookAndFeel>::attach (
        component, std::move (lookAndFeel), true, std::make_unique<ComponentOwnedLookAndFeelDeleteHelper>());
}

void ComponentOwnedLookAndFeelDeleteHelper::aboutToDeleteObject (juce::Component& component, juce::LookAndFeel*)
{
    component.setLookAndFeel (nullptr);
}

} // namespace tulmar
