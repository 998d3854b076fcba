#include "editor/ErrorCodeHandler.h"

#include "engine/base/EngineKeys.h"

namespace
{
constexpr int pollIntervalMs = 20;
}

ErrorCodeHandler::ErrorCodeHandler (const Audio::RealtimeParameters& published, OverlayManager& o) : overlays (o)
{
    for (const auto* code : { &published.errorId, &published.constantLogErrorId })
        listener.listenTo (
            *code, [this] (const RealtimeParameter<std::int32_t>& p) { handle (p.value.load()); }, true, 1000 / pollIntervalMs);
}

ErrorCodeHandler::~ErrorCodeHandler()
{
    stopTimer();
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
            return;
    }
    config.options.push_back ({ "OK", {}, true });
    waiting.push_back (std::move (config));
    showWaitingDialogs();
}

void ErrorCodeHandler::timerCallback()
{
    showWaitingDialogs();
}

void ErrorCodeHandler::showWaitingDialogs()
{
    while (! waiting.empty())
    {
        if (! overlays.showDialog (Dialog::createUIDialog (waiting.front()), true, {}))
        {
            startTimer (pollIntervalMs); // a modal dialog is open: once it has gone
            return;
        }
        waiting.pop_front();
    }
    stopTimer();
}
