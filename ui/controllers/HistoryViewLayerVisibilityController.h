#pragma once

#include "ui/history/LayeredTimeLineView.h"

#include <map>

/** Highlights a layer of the main history view while the pointer rests on the toggle button of
    that layer (the other layers are dimmed) and returns the view to normal when the pointer
    leaves. A button of a layer that is switched off highlights nothing. It does not switch layers
    itself. Message thread only.

    @code
    visibility.clear();
    visibility.setView (&historyView);
    visibility.addButton (momentaryButton, HistoryLayerKeys::momentary.toString());
    @endcode */
class HistoryViewLayerVisibilityController : public juce::MouseListener
{
public:
    HistoryViewLayerVisibilityController() = default;
    ~HistoryViewLayerVisibilityController() override;

    /** The view whose layers are highlighted; may be null. */
    void setView (LayeredTimeLineView* viewToHighlight) { view = viewToHighlight; }

    /** Registers the toggle button of a layer (a layer keeps its first button) and listens to it. */
    void addButton (juce::Component& button, const juce::String& layerIdentifier);

    /** Stops listening to the registered buttons that still exist and forgets them all. */
    void clear();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    void highlight (juce::Component* component, bool on);

    juce::Component::SafePointer<LayeredTimeLineView> view;
    std::map<juce::String, juce::Component::SafePointer<juce::Component>> buttons;

    JUCE_DECLARE_NON_COPYABLE (HistoryViewLayerVisibilityController)
};
