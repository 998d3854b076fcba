/*
 * Maps the hovered button back to its layer identifier and asks the view to switch that layer's
 * highlight on or off. Buttons and view are held by safe pointers, so either may be deleted before
 * this object.
 */
#include "ui/controllers/HistoryViewLayerVisibilityController.h"

#include "engine/base/FailureReport.h"

HistoryViewLayerVisibilityController::~HistoryViewLayerVisibilityController()
{
    clear();
}

void HistoryViewLayerVisibilityController::addButton (juce::Component& button, const juce::String& layerIdentifier)
{
    buttons.emplace (layerIdentifier, &button);
    button.addMouseListener (this, false);
}

void HistoryViewLayerVisibilityController::clear()
{
    for (auto& [identifier, button] : buttons)
        if (button != nullptr)
            button->removeMouseListener (this);
    buttons.clear();
}

void HistoryViewLayerVisibilityController::mouseEnter (const juce::MouseEvent& event)
{
    highlight (event.eventComponent, true);
}

void HistoryViewLayerVisibilityController::mouseExit (const juce::MouseEvent& event)
{
    highlight (event.eventComponent, false);
}

void HistoryViewLayerVisibilityController::highlight (juce::Component* component, bool on)
{
    auto* button = dynamic_cast<juce::Button*> (component);
    // The toggle state matters only on entering. A button switched off under the pointer must
    // still be able to end its highlight on leaving.
    if (button == nullptr || (on && ! button->getToggleState()))
        return;

    for (const auto& [identifier, registered] : buttons)
    {
        // The map is keyed by layer, so finding a button means searching its values.
        if (registered.getComponent() != button)
            continue;
        if (identifier.isNotEmpty() && view != nullptr)
            Audio::guarded ("layer highlight", [&] { view->highlightLayer (juce::Identifier (identifier), on); });
        return;
    }
}
