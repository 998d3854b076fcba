#pragma once

#include "ui/controllers/events/EventHook.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A new event hook owned by `component` and deleted with it, named after the component's class
    and name (for diagnostics): event subscriptions guarded by it end with the component. Message
    thread. */
Events::EventHook& createEventHookForComponent (juce::Component& component);
