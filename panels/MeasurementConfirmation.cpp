/*
 * Runs a change at once while the measurement state is idle, and otherwise leaves the decision to
 * a dialog.
 */
#include "panels/MeasurementConfirmation.h"

#include "ui/toolkit/Dialog.h"

namespace MeasurementConfirmation
{

void confirmIfMeasured (PanelHost& host, const juce::String& message, std::function<void()> apply,
                        std::function<void()> revert)
{
    if (host.getMeasurementState() == Audio::RealtimeParameters::idle)
    {
        if (apply)
            apply();
        return;
    }

    Dialog::Config config { "Warning", message.toStdString(), { { "OK", apply, false }, { "Cancel", revert, true } } };
    // When showDialog returns false no button can answer, so `revert` runs here unless it is
    // empty.
    if (! host.getOverlayManager().showDialog (Dialog::createUIDialog (config), true, {}) && revert)
        revert();
}

} // namespace MeasurementConfirmation
