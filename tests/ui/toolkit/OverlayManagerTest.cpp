#include "ui/toolkit/ComponentFollowingShadowFrame.h"
#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/InternalDialog.h"
#include "ui/toolkit/OverlayManager.h"
#include "ui/toolkit/ProgressOverlay.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
/** An editor stand-in: dialogs go over its "main panel", the area below a 40 px bar. */
struct Editor : juce::Component, OverlayManager::Host
{
    Editor() { setSize (600, 400); }
    juce::Component& getOverlayTarget() override { return *this; }
    // For the initial 600 x 400 editor this gives (100, 40, 400, 360): 40 px off the top and 100
    // px off each side.
    juce::Rectangle<int> getMainPanelBounds() override { return getLocalBounds().withTrimmedTop (40).reduced (100, 0); }

    // As a member it is destroyed before the Component base, so the editor's component part still
    // exists while the manager shuts down.
    OverlayManager overlays { *this };
};

// Adds itself to a counter owned by the test and takes itself off on destruction. The counter must
// outlive the panel, including panels whose deletion is still pending.
struct CountedPanel : HideableDialogPanel
{
    explicit CountedPanel (int& liveCount)
        : HideableDialogPanel (std::make_unique<HeaderOption>(), nullptr), live (liveCount)
    {
        ++live;
    }
    ~CountedPanel() override { --live; }
    int& live;
};

// Searches the whole tree, because frames sit inside the overlay containers and not directly under
// the editor.
int countShadowFrames (juce::Component& c)
{
    int n = 0;
    for (auto* child : c.getChildren())
        n += (dynamic_cast<ComponentFollowingShadowFrame*> (child) != nullptr ? 1 : 0) + countShadowFrames (*child);
    return n;
}
} // namespace

TEST (OverlayManager, AModalDialogRefusesEverythingUntilItHasGone)
{
    Editor editor;
    int live = 0;
    EXPECT_TRUE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), true));
    EXPECT_FALSE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), true));
    EXPECT_FALSE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), false));
    EXPECT_EQ (live, 1); // the refused panels are destroyed

    // Declared with the base type because showOverlay takes the pointer by reference: it is
    // emptied on success and left alone on refusal.
    std::unique_ptr<juce::Component> progress = std::make_unique<ProgressOverlay>();
    EXPECT_FALSE (editor.overlays.showOverlay (progress));
    EXPECT_NE (progress, nullptr); // stays with the caller

    // Closed through its panel: gone on the next turn; then the next show succeeds.
    auto* panel = dynamic_cast<HideableDialogPanel*> (editor.getChildComponent (0)->getChildComponent (1));
    ASSERT_NE (panel, nullptr);
    // The panel is not deleted during this call, so the request can come from the panel's own
    // code. The wait below lets the deletion happen.
    panel->requestClose();
    EXPECT_TRUE (pumpUntil ([&] { return live == 0; }));
    EXPECT_TRUE (editor.overlays.showOverlay (progress));
    EXPECT_EQ (progress, nullptr);
}

TEST (OverlayManager, DialogsAskedForInTurnFollowTheModalOneInOrder)
{
    // Collects the message texts on screen from each container's panels. Dialogs waiting for their
    // turn have no component in the editor and don't appear.
    const auto messages = [] (juce::Component& editor) {
        juce::StringArray shown;
        for (auto* container : editor.getChildren())
            for (auto* child : container->getChildren())
                if (auto* panel = dynamic_cast<HideableDialogPanel*> (child))
                    if (auto* dialog = dynamic_cast<Dialog::InternalDialog*> (panel->getContent()))
                        shown.add (juce::String (dialog->getMessage()));
        return shown;
    };
    // Presses the first button of the first dialog found; the return leaves both loops at once.
    // triggerClick() posts the click as a message, so callers pump afterwards.
    const auto answer = [] (juce::Component& editor) {
        for (auto* container : editor.getChildren())
            for (auto* child : container->getChildren())
                if (auto* panel = dynamic_cast<HideableDialogPanel*> (child))
                    if (auto* dialog = dynamic_cast<Dialog::InternalDialog*> (panel->getContent()))
                        return dialog->getButton (0)->triggerClick();
    };

    Editor editor;
    EXPECT_TRUE (editor.overlays.showDialog (Dialog::createUIDialog ({ "Warning", "first", { { "OK", {}, true } } }), true));
    // The modal dialog is still open, so this one has to wait, and the next queues up behind it.
    editor.overlays.showDialogInTurn ({ "Error", "second", { { "OK", {}, true } } });
    editor.overlays.showDialogInTurn ({ "Error", "third", { { "OK", {}, true } } });
    // Runs the loop for a while to show that waiting dialogs don't come up by themselves.
    pumpMessages (20);
    EXPECT_EQ (messages (editor), juce::StringArray ("first"));

    answer (editor);
    EXPECT_TRUE (pumpUntil ([&] { return messages (editor) == juce::StringArray ("second"); })) << messages (editor).joinIntoString (", ");

    // Closing everything takes the one on screen, not those waiting.
    editor.overlays.closeAllOverlays();
    EXPECT_TRUE (pumpUntil ([&] { return messages (editor) == juce::StringArray ("third"); })) << messages (editor).joinIntoString (", ");

    // With nothing modal open, at once.
    answer (editor);
    ASSERT_TRUE (pumpUntil ([&] { return messages (editor).isEmpty(); }));
    // Checked without pumping: with nothing modal in the way, the dialog is on screen when the
    // call returns.
    editor.overlays.showDialogInTurn ({ "Error", "fourth", {} });
    EXPECT_EQ (messages (editor), juce::StringArray ("fourth"));
}

TEST (OverlayManager, AModalDialogCanStillGoOverAPanel)
{
    Editor editor;
    int live = 0;
    EXPECT_TRUE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), false));
    EXPECT_TRUE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), true));
    // A panel may be covered by a modal dialog, but once that is open, further dialogs are refused
    // whether modal or not. Two overlays therefore remain.
    EXPECT_FALSE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), false));
    EXPECT_EQ (editor.overlays.getNumLiveOverlays(), 2);
    editor.overlays.closeAllOverlays();
    // No pumping in between: the panels are deleted inside closeAllOverlays().
    EXPECT_EQ (live, 0);
}

TEST (OverlayManager, ShadowsForTheFirstTwoDialogsOnly)
{
    Editor editor;
    int live = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), false));
    // Three dialogs are open, but the third brings no further shadow, and neither does the
    // progress overlay shown next.
    EXPECT_EQ (countShadowFrames (editor), 2);

    std::unique_ptr<juce::Component> progress = std::make_unique<ProgressOverlay>();
    editor.overlays.showOverlay (progress);
    EXPECT_EQ (countShadowFrames (editor), 2);

    editor.overlays.closeAllOverlays();
    // Unlike the panels, the frames may take another turn of the message loop to go, hence the
    // wait.
    EXPECT_TRUE (pumpUntil ([&] { return countShadowFrames (editor) == 0; }));
}

TEST (OverlayManager, DialogsCoverTheMainPanelAndFollowTheEditor)
{
    Editor editor;
    int live = 0;
    editor.overlays.showDialog (std::make_unique<CountedPanel> (live), true);
    auto* container = editor.getChildComponent (0);
    auto* panel = container->getChildComponent (1);
    EXPECT_EQ (panel->getBounds(), editor.getMainPanelBounds());
    EXPECT_EQ (container->getBounds(), editor.getLocalBounds());

    editor.setSize (800, 500);
    // The new size is passed on without a call to the manager. 800 x 500 less 40 at the top is (0,
    // 40, 800, 460); less 100 on either side it is (100, 40, 600, 460).
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (100, 40, 600, 460));
    auto* frame = dynamic_cast<ComponentFollowingShadowFrame*> (container->getChildComponent (0));
    ASSERT_NE (frame, nullptr);
    // The frame reaches 50 px past the panel on the left and right: x = 100 - 50 = 50, width = 600
    // + 2 * 50 = 700.
    EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (50, 40, 700, 460));
    editor.overlays.closeAllOverlays();

    std::unique_ptr<juce::Component> progress = std::make_unique<ProgressOverlay>();
    auto* progressRaw = progress.get();
    editor.overlays.showOverlay (progress);
    editor.setSize (300, 200);
    // A plain overlay fills the editor, bar included, where a dialog keeps to the main panel.
    EXPECT_EQ (progressRaw->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
}

TEST (OverlayManager, BackdropAndEscapeLeaveAModalDialogOpen)
{
    Editor editor;
    ScopedDesktopWindow window (editor);
    MouseDriver mouse (editor);
    int live = 0;
    editor.overlays.showDialog (std::make_unique<CountedPanel> (live), true);
    auto* container = editor.getChildComponent (0);

    // The point is outside the panel, which starts at (100, 40), so the click lands on the
    // backdrop.
    mouse.click ({ 20, 20 });
    EXPECT_FALSE (container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // A dismissal could be asynchronous, so the counts mean something only after the loop has run.
    pumpMessages (20);
    EXPECT_EQ (live, 1);
    EXPECT_EQ (editor.overlays.getNumLiveOverlays(), 1);
}

TEST (OverlayManager, CloseAllDeletesAtOnceOldestFirst)
{
    Editor editor;
    std::vector<int> order;
    struct Noting : HideableDialogPanel
    {
        Noting (std::vector<int>& o, int i) : HideableDialogPanel (nullptr, nullptr), order (o), index (i) {}
        // Records the moment of destruction, so the vector ends up holding the order in which the
        // panels were deleted.
        ~Noting() override { order.push_back (index); }
        std::vector<int>& order;
        int index;
    };
    for (int i = 0; i < 3; ++i)
        editor.overlays.showDialog (std::make_unique<Noting> (order, i), false);
    editor.overlays.closeAllOverlays();
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (editor.overlays.getNumLiveOverlays(), 0);
    // A repeated call finds nothing to close and must not delete a panel twice.
    editor.overlays.closeAllOverlays();
    EXPECT_EQ (order.size(), 3u);
}

TEST (OverlayManager, OnCloseRunsOnceAfterTheDismissal)
{
    Editor editor;
    int closes = 0;
    bool dismissedFirst = false;
    juce::WeakReference<tulmar::OverlayPlacer::Container> container;
    auto panel = Dialog::createUIDialog ({ "Warning", "Sure?", { { "OK", {}, false } } });
    // Taken before the panel is moved into the manager. The move hands over the pointer and leaves
    // the dialog object where it is, so the reference stays valid while the dialog is open.
    auto& dialog = *dynamic_cast<Dialog::InternalDialog*> (panel->getContent());
    // Captures the container variable by reference because it is filled in after this call. By the
    // time the callback runs, it shows whether the container had been marked as exited but still
    // existed.
    editor.overlays.showDialog (std::move (panel), true, [&] {
        ++closes;
        dismissedFirst = container != nullptr && container->hasExited();
    });
    container = dynamic_cast<tulmar::OverlayPlacer::Container*> (editor.getChildComponent (0));
    ASSERT_NE (container.get(), nullptr);
    dialog.getButton (0)->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return editor.getNumChildComponents() == 0; }));
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (dismissedFirst);

    // The next dialog is accepted once the first is gone.
    EXPECT_TRUE (editor.overlays.showDialog (Dialog::createUIDialog ({ "Warning", "Again?", {} }), true));
}

TEST (OverlayManager, OpeningAndClosingRepeatedlyLeavesNothingBehind)
{
    // Declared outside the editor's scope because panels with a pending close may write to it
    // after the editor is gone.
    int live = 0;
    {
        Editor editor;
        for (int i = 0; i < 40; ++i)
        {
            // Even rounds ask for a modal dialog, odd ones for a non-modal one. Some requests are
            // refused because an earlier close is still pending; the result is ignored on purpose
            // of the final count alone.
            editor.overlays.showDialog (std::make_unique<CountedPanel> (live), i % 2 == 0);
            if (i % 3 == 0)
                editor.overlays.closeAllOverlays();
            else if (auto* container = editor.getChildComponent (0))
                if (auto* panel = dynamic_cast<HideableDialogPanel*> (container->getChildComponent (container->getNumChildComponents() - 1)))
                    panel->requestClose();
            // Pumping in one round out of five lets closes pile up. Round 1, for example, requests
            // a close and doesn't pump, so round 2 starts with it pending.
            if (i % 5 == 0)
                pumpMessages (1);
        }
        // The editor (and its manager) go with closes still pending.
    }
    EXPECT_TRUE (pumpUntil ([&] { return live == 0; }));
}

TEST (OverlayManager, CloseAllWhileAnOverlayIsBeingShown)
{
    // A panel whose arrival in the editor closes everything (as an error handler might).
    struct Closing : HideableDialogPanel
    {
        Closing (OverlayManager& m, int& l) : HideableDialogPanel (nullptr, nullptr), manager (m), live (l) { ++live; }
        ~Closing() override { --live; }
        void parentHierarchyChanged() override
        {
            // The callback also arrives when the panel is detached, where the parent is null. The
            // flag is set before the call, so that hierarchy changes caused by closing can't start
            // it again.
            if (getParentComponent() != nullptr && ! closed)
            {
                closed = true;
                manager.closeAllOverlays();
            }
        }
        OverlayManager& manager;
        int& live;
        bool closed = false;
    };

    Editor editor;
    int live = 0;
    editor.overlays.showDialog (std::make_unique<CountedPanel> (live), false);
    EXPECT_TRUE (editor.overlays.showDialog (std::make_unique<Closing> (editor.overlays, live), false));
    EXPECT_EQ (live, 1); // the earlier one closed, the new one stays
    editor.overlays.closeAllOverlays();
    EXPECT_EQ (live, 0);
    // The manager must still accept a modal dialog after the nested call, so no leftover state may
    // block it.
    EXPECT_TRUE (editor.overlays.showDialog (std::make_unique<CountedPanel> (live), true));
}
