#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Follows the mouse over one component and everything inside it: the last position in that
    component's coordinates and whether the mouse is really over it (not over an unrelated
    component covering it), with optional callbacks on every move, enter and exit. The owner
    destroys it before the component. Message thread.

    @code
        EventBasedMousePosition mouse { historyView };
        mouse.onMouseMove = [this] (const juce::MouseEvent&) { placeCursor (mouse.getLastPosition()); };
    @endcode */
class EventBasedMousePosition : private juce::MouseListener
{
public:
    explicit EventBasedMousePosition (juce::Component& watched);
    ~EventBasedMousePosition() override;

    /** (-1, -1) whenever the mouse is not over the component. */
    juce::Point<int> getLastPosition() const noexcept { return lastPosition; }
    bool isMouseInside() const noexcept { return isInside; }

    std::function<void (const juce::MouseEvent&)> onMouseEnter, onMouseExit, onMouseMove;

private:
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void update (const juce::MouseEvent&, const std::function<void (const juce::MouseEvent&)>& callback);

    juce::Component& watched;
    juce::Point<int> lastPosition { -1, -1 };
    bool isInside = false;
};
