/*
 * Keeps one record per overlay that OverlayPlacer::place puts over the host's target, and decides
 * from the newest record whether another may open. Records hold weak references, since a container
 * deletes itself, so both show methods prune dead records before they test for a modal one.
 * Dialogs asked for in turn wait in a queue that a timer retries while a modal overlay is open.
 * Closing goes through the container's dismiss, after which the record counts as dead once the
 * container is gone.
 */
#include "ui/toolkit/OverlayManager.h"

#include "ui/toolkit/ComponentFollowingShadowFrame.h"

using tulmar::OverlayPlacer;

namespace
{
/** How often dialogs waiting their turn look whether the modal overlay has gone. */
constexpr int waitingPollMs = 20;

// Passed as shouldDismiss because a modal container without one closes on a click beside the
// overlay or on Escape.
bool neverDismiss (const juce::MouseEvent*, const juce::KeyPress*)
{
    return false;
}
} // namespace

OverlayManager::OverlayManager (Host& h)
    : host (h)
{
}

OverlayManager::~OverlayManager()
{
    // The timer and the queue go first so that no waiting dialog can open while the overlays
    // close.
    stopTimer();
    waiting.clear();
    closeAllOverlays();
    masterReference.clear();
}

bool OverlayManager::isLive (const OverlayRecord& record)
{
    auto* container = record.container.get();
    return container != nullptr && container->getOverlay() != nullptr;
}

void OverlayManager::prune()
{
    overlays.erase (std::remove_if (overlays.begin(), overlays.end(), [] (const auto& r) { return ! isLive (*r); }),
                    overlays.end());
}

// Looks at the newest record alone, so callers prune first; otherwise the record of a modal dialog
// that has gone would still block.
bool OverlayManager::isBlockedByModal() const
{
    return ! overlays.empty() && overlays.back()->options.modality == OverlayPlacer::Modality::modal;
}

int OverlayManager::getNumLiveOverlays() const
{
    return (int) std::count_if (overlays.begin(), overlays.end(), [] (const auto& r) { return isLive (*r); });
}

bool OverlayManager::showDialog (std::unique_ptr<HideableDialogPanel> panel, bool modal, std::function<void()> onClose)
{
    OverlayPlacer::Options options;
    options.modality = modal ? OverlayPlacer::Modality::modal : OverlayPlacer::Modality::nonModal;
    options.shouldDismiss = neverDismiss;
    options.getCoordinates = [&h = host] (const juce::Component&) {
        return OverlayPlacer::Coordinates { h.getMainPanelBounds() };
    };

    prune();
    if (isBlockedByModal())
        return false; // the panel goes with this function

    const juce::WeakReference<HideableDialogPanel> weakPanel (panel.get());
    std::unique_ptr<juce::Component> overlay = std::move (panel);
    const auto openBefore = overlays.size();

    auto record = std::make_unique<OverlayRecord>();
    record->options = options;
    record->container = OverlayPlacer::place (overlay, host.getOverlayTarget(), options);

    auto* placedPanel = weakPanel.get();
    if (record->container != nullptr && placedPanel != nullptr)
    {
        if (openBefore <= 1)
            ComponentFollowingShadowFrame::attachTo (*placedPanel);

        // Holds a weak manager and the record's id instead of plain pointers, because either may
        // be gone when the request arrives. The dismissal is asynchronous so that the panel is not
        // deleted inside its own callback.
        const juce::WeakReference<OverlayManager> self (this);
        placedPanel->closeRequested.subscribe (Events::EventSubscription<> ([self, id = record->id] {
            if (auto* manager = self.get())
                for (auto& r : manager->overlays)
                    if (r->id == id)
                        if (auto* container = r->container.get())
                            container->dismiss (true);
        }));
        if (onClose)
            placedPanel->closeRequested.subscribe (Events::EventSubscription<> (std::move (onClose)));
    }

    overlays.push_back (std::move (record));
    return true;
}

void OverlayManager::showDialogInTurn (const Dialog::Config& config)
{
    waiting.push_back (config);
    showWaitingDialogs();
}

void OverlayManager::timerCallback()
{
    showWaitingDialogs();
}

void OverlayManager::showWaitingDialogs()
{
    // With two dialogs queued and nothing modal open, the first is shown and removed, then the
    // second is refused because of it and starts the timer. The refused entry stays at the front,
    // and the next attempt builds its panel anew.
    while (! waiting.empty())
    {
        if (! showDialog (Dialog::createUIDialog (waiting.front()), true, {}))
        {
            startTimer (waitingPollMs); // a modal overlay is open: once it has gone
            return;
        }
        waiting.pop_front();
    }
    stopTimer();
}

bool OverlayManager::showOverlay (std::unique_ptr<juce::Component>& overlay)
{
    OverlayPlacer::Options options;
    options.modality = OverlayPlacer::Modality::nonModal;
    options.shouldDismiss = neverDismiss;
    options.getCoordinates = [] (const juce::Component& target) {
        return OverlayPlacer::Coordinates { target.getLocalBounds() };
    };

    prune();
    if (isBlockedByModal())
        return false;

    auto record = std::make_unique<OverlayRecord>();
    record->options = options;
    record->container = OverlayPlacer::place (overlay, host.getOverlayTarget(), options);
    overlays.push_back (std::move (record));
    return true;
}

void OverlayManager::closeAllOverlays()
{
    // Taken out first: an overlay's exit may show or close overlays in turn.
    auto closing = std::move (overlays);
    overlays.clear();
    for (auto& record : closing)
        if (auto* container = record->container.get())
            container->dismiss (false);
}
