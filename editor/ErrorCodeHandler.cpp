/*
 * Turns two published engine error codes into modal dialogs: one listener polls both parameters
 * and passes each reported value to handle, which picks the text and leaves the showing to the
 * overlay manager.
 */
#include "editor/ErrorCodeHandler.h"

#include "engine/base/EngineKeys.h"

namespace
{
constexpr int pollIntervalMs = 20;
}

ErrorCodeHandler::ErrorCodeHandler (const Audio::RealtimeParameters& published, OverlayManager& o) : overlays (o)
{
    // The listener takes a rate, not an interval: 1000 / 20 ms gives 50 checks a second.
    for (const auto* code : { &published.errorId, &published.constantLogErrorId })
        listener.listenTo (
            *code, [this] (const RealtimeParameter<std::int32_t>& p) { handle (p.value.load()); }, true, 1000 / pollIntervalMs);
}

void ErrorCodeHandler::handle (std::int32_t code)
{
    Dialog::Config config;
    switch (code)
    {
        case Audio::EngineErrors::timeLimitReached:
            config = { "Attention", "24h recording limit has been exceeded.", {} };
            break;
        case Audio::EngineErrors::restoreFailed:
            config = { "Error", "Could not restore old session.", {} };
            break;
        case Audio::EngineErrors::constantLogFailed:
            // The reason, with its long path, stands on the page named.
            config = { "Error", "The constant log cannot be written. Its rows are kept until it can be. See EXPORT > CONSTANT LOG.", {} };
            break;
        default:
            // Leaves before the button is added, so a code without a text queues no empty dialog.
            return;
    }
    config.options.push_back ({ "OK", {}, true });
    overlays.showDialogInTurn (config);
}
