#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a viewport's view where it was when its viewed component changes size, so that a page
    that grows or shrinks does not move the view. Owns itself: it is created for a viewport whose
    viewed component is set, and deletes itself, later, when that component or the viewport is
    deleted. Message thread. */
class ViewportContentPositionMaintener : private juce::ComponentListener
{
public:
    /** Starts following the viewport's current viewed component (nothing without one). */
    static void attachTo (juce::Viewport& viewport);

    ~ViewportContentPositionMaintener() override;

private:
    ViewportContentPositionMaintener (juce::Viewport& viewport, juce::Component& viewed);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component::SafePointer<juce::Viewport> viewport;
    juce::Component::SafePointer<juce::Component> viewed;
    juce::Point<int> lastViewPosition;
    bool leaving = false;
};
