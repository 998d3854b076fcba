#pragma once

#include "panels/PanelHost.h"

#include <functional>

/** Changes that discard measured data are confirmed first, and only while data exist: with
    nothing measured `apply` runs at once; otherwise a "Warning" dialog with `message` offers "OK"
    (runs `apply`) and "Cancel" (also the Escape key; runs `revert`, which shows the current
    setting again). A dialog that cannot be shown (another one is open) counts as "Cancel".
    The actions should check that what they act on still exists. Message thread. */
namespace MeasurementConfirmation
{

void confirmIfMeasured (PanelHost& host, const juce::String& message, std::function<void()> apply,
                        std::function<void()> revert);

/** The texts of the two confirmations. */
inline constexpr const char* layoutMessage =
    "Changing the channel layout will delete all current measurement data.  Do you wish to continue?";
inline constexpr const char* audioSettingsMessage = "Changing the audio settings will reset the complete measurement.";

} // namespace MeasurementConfirmation
