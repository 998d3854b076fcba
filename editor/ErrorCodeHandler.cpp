#include "editor/ErrorCodeHandler.h"

#include "engine/base/EngineKeys.h"
#include "ui/toolkit/Dialog.h"

ErrorCodeHandler::ErrorCodeHandler (const RealtimeParameter<std::int32_t>& errorId, OverlayManager& o) : overlays (o)
{
    listener.listenTo (
        errorId, [this] (const RealtimeParameter<std::int32_t>& p) { handle (p.value.load()); }, true, 50);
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
        default:
            return;
    }
    config.options.push_back ({ "OK", {}, true });
    overlays.showDialog (Dialog::createUIDialog (config), true, {});
}
