#pragma once

#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/HideableDialogPanel.h"
#include "ui/toolkit/OverlayPlacer.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

/** Shows every dialog panel and full-size overlay over the editor and keeps one record per
    overlay, oldest first. While the top-most live overlay is modal, nothing else is shown: what
    the user sees of "modal" (clicks and keys beside the dialog blocked, one modal overlay at a
    time) without a nested message loop. A member of the editor; closes everything when destroyed.
    Message thread.

    @code
        struct Editor : juce::AudioProcessorEditor, OverlayManager::Host
        {
            juce::Component& getOverlayTarget() override { return *this; }
            juce::Rectangle<int> getMainPanelBounds() override { return mainPanelArea(); }
            OverlayManager overlays { *this };
        };
        editor.overlays.showDialog (Dialog::createUIDialog (config), true, {});
    @endcode */
class OverlayManager : private juce::Timer
{
public:
    /** What the manager needs of the editor: the component it shows overlays over and the area
        of its main panel, where dialog panels go (in that component's coordinates). */
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual juce::Component& getOverlayTarget() = 0;
        virtual juce::Rectangle<int> getMainPanelBounds() = 0;
    };

    explicit OverlayManager (Host& host);
    ~OverlayManager() override;

    /** Shows a panel over the main panel. Refused (false, and the panel is destroyed) while the
        top-most live overlay is modal. The first panel, or one over a single other overlay, gets
        a shadow at its sides. `onClose` runs after the panel's close request has dismissed it. */
    bool showDialog (std::unique_ptr<HideableDialogPanel> panel, bool modal, std::function<void()> onClose = {});

    /** Shows a modal message dialog (`Dialog::createUIDialog`) now, or, while a modal overlay is
        open, as soon as that one and the dialogs asked for in turn before this one have gone:
        what the user must read or answer is not lost, and no modal loop waits for it. Waiting
        dialogs outlive closeAllOverlays and go with the manager. */
    void showDialogInTurn (const Dialog::Config& config);

    /** Shows a non-modal overlay over the whole editor; refused like showDialog, but a refused
        overlay stays with the caller. */
    bool showOverlay (std::unique_ptr<juce::Component>& overlay);

    /** Deletes every overlay at once, oldest first, and forgets them. Safe to call from an
        overlay's own callbacks and while an overlay is being shown. */
    void closeAllOverlays();

    /** The overlays that are still on screen. */
    int getNumLiveOverlays() const;

private:
    struct OverlayRecord
    {
        juce::Uuid id;
        juce::WeakReference<tulmar::OverlayPlacer::Container> container;
        tulmar::OverlayPlacer::Options options;
    };

    void timerCallback() override;
    void showWaitingDialogs();
    void prune();
    bool isBlockedByModal() const;
    static bool isLive (const OverlayRecord& record);

    Host& host;
    std::vector<std::unique_ptr<OverlayRecord>> overlays;
    /** Dialogs asked for in turn and not shown yet, oldest first. */
    std::deque<Dialog::Config> waiting;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OverlayManager)
    JUCE_DECLARE_NON_COPYABLE (OverlayManager)
};
