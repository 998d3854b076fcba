#pragma once

#include "engine/base/RealtimeParameter.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/OverlayManager.h"

#include <cstdint>

/** Shows the engine's error codes as dialogs: polls the published "errorId" every 20 ms (once
    right after construction) and, for each new code, shows "Attention" / "24h recording limit has
    been exceeded." for 1 and "Error" / "Could not restore old session." for 2, each with one "OK"
    (also Escape), modal over the main panel. A code that stays set is shown once; 0 and unknown
    codes show nothing. Message thread; the parameter and the overlay manager outlive it. */
class ErrorCodeHandler
{
public:
    ErrorCodeHandler (const RealtimeParameter<std::int32_t>& errorId, OverlayManager& overlays);

    /** Shows the dialog of `code`, if it has one. */
    void handle (std::int32_t code);

private:
    OverlayManager& overlays;
    RealtimeParameterChangeListener<std::int32_t> listener;

    JUCE_DECLARE_NON_COPYABLE (ErrorCodeHandler)
};
