/*
 * Listens to a component's mouse events and funnels move, enter and exit through update, which
 * refreshes the stored state before it runs the matching callback.
 */
#include "ui/toolkit/EventBasedMousePosition.h"

EventBasedMousePosition::EventBasedMousePosition (juce::Component& c)
    : watched (c)
{
    // `true` includes events of nested children, whose coordinates update converts to those of
    // `watched`.
    watched.addMouseListener (this, true);
}

EventBasedMousePosition::~EventBasedMousePosition()
{
    watched.removeMouseListener (this);
}

void EventBasedMousePosition::update (const juce::MouseEvent& e, const std::function<void (const juce::MouseEvent&)>& callback)
{
    lastPosition = e.getEventRelativeTo (&watched).getPosition();
    // Tested on every event, exits included: leaving for a child still counts as inside.
    isInside = watched.reallyContains (lastPosition, true);
    if (! isInside)
        lastPosition = { -1, -1 };
    if (callback)
        callback (e);
}

void EventBasedMousePosition::mouseMove (const juce::MouseEvent& e)  { update (e, onMouseMove); }
void EventBasedMousePosition::mouseEnter (const juce::MouseEvent& e) { update (e, onMouseEnter); }
void EventBasedMousePosition::mouseExit (const juce::MouseEvent& e)  { update (e, onMouseExit); }
