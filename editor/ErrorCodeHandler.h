#pragma once

#include "engine/base/RealtimeParameters.h"
#include "ui/controllers/RealtimeParameterChangeListener.h"
#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/OverlayManager.h"

#include <cstdint>

/** Shows the engine's error codes as dialogs: polls the published "errorId" and the constant
    log's error code every 20 ms (once right after construction) and, for each new code, shows
    "Attention" / "24h recording limit has been exceeded." for 1, "Error" / "Could not restore old
    session." for 2 and "Error" / "The constant log cannot be written. ..." for 3, each with one
    "OK" (also Escape), modal over the main panel. A code that stays set is shown once, so a log
    that cannot be written is shown once each time writing starts to fail; 0 and unknown codes
    show nothing. The two codes are published apart, so the one does not hide the other: a
    dialog that another modal dialog keeps from showing waits until that one has gone
    (`OverlayManager::showDialogInTurn`). Message thread; the published values and the overlay
    manager outlive it. */
class ErrorCodeHandler
{
public:
    ErrorCodeHandler (const Audio::RealtimeParameters& published, OverlayManager& overlays);

    /** Shows the dialog of `code`, if it has one. */
    void handle (std::int32_t code);

private:
    OverlayManager& overlays;
    RealtimeParameterChangeListener<std::int32_t> listener;

    JUCE_DECLARE_NON_COPYABLE (ErrorCodeHandler)
};
