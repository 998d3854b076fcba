// The editor with the panels library's parts: its logo is the drop zone that opens dropped-file
// windows and the About box, and a progress overlay covers it while the engine restores a session.

#include "panels/EditorPanels.h"

#include "editor/EditorFixture.h"
#include "panels/AboutComponent.h"
#include "panels/FileMeterComponent.h"
#include "panels/OfflineMeterFileDragAndDropComponent.h"
#include "support/AudioFileWriting.h"
#include "support/GuiTestSupport.h"
#include "support/ScratchFolder.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/ProgressOverlay.h"

namespace
{
using EditorPanelsTest = orvala::test::EditorFixture;

/** Every descendant of `root` of type T, in tree order. */
template <typename T>
std::vector<T*> descendants (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
        const auto below = descendants<T> (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

OfflineMeterFileDragAndDropComponent& dropZoneOf (Peer& editor)
{
    const auto zones = descendants<OfflineMeterFileDragAndDropComponent> (editor);
    EXPECT_EQ (zones.size(), 1u);
    if (zones.empty())
        throw std::runtime_error ("the editor has no drop zone");
    return *zones.front();
}
} // namespace

TEST_F (EditorPanelsTest, ADroppedFileOpensAWindowThatCoversTheEditorFollowsItAndGoesWithIt)
{
    EditorPanels panels;
    auto& editor = open (&panels);
    orvala::test::ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("tone.wav");
    juce::WavAudioFormat wav;
    orvala::test::writeAudioFile (wav, file, orvala::test::replicate (orvala::test::sine (48000.0, 20.0, 1000.0, -23.0), 2), 48000.0, 24);

    dropZoneOf (editor).filesDropped ({ file.getFullPathName() }, 10, 10);
    const auto windows = descendants<FileMeterComponent> (editor);
    ASSERT_EQ (windows.size(), 1u);
    juce::Component::SafePointer<FileMeterComponent> window (windows.front());
    EXPECT_EQ (window->getParentComponent(), &editor);
    EXPECT_EQ (editor.getIndexOfChildComponent (window), editor.getNumChildComponents() - 1); // on top
    EXPECT_EQ (window->getBounds(), editor.getLocalBounds());

    window->getProcessor().getEngine().getProfileManager().activeProfileId = "EBU R128 ('20)";
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return window->isMeasuringFinished(); }, 60000));
    EXPECT_TRUE (window->getInfoLines().contains ("IL : -23.0 LUFS [COMPLIANT]")) << window->getInfoLines().joinIntoString ("\n");
    orvala::test::pumpMessages (800); // the whole file is shown half a second after the first block

    const auto image = orvala::test::renderToPng (editor);
    // The window covers the whole editor: its own background at the corners, the history inside.
    for (const auto corner : { juce::Point<int> (2, 2), juce::Point<int> (editor.getWidth() - 3, editor.getHeight() - 3) })
        EXPECT_TRUE (orvala::test::pixelIs (image, corner, Palette::background));
    const auto inside = juce::Rectangle<int> (40, 10).withCentre (window->getTimeline().getBounds().getCentre().withY (window->getTimeline().getBottom() - 30));
    EXPECT_GT (orvala::test::countPixels (image, inside, Palette::historyBackground, 16), inside.getWidth() * inside.getHeight() / 2);
    // The editor's own surface does not show through: nothing of it outside the window's margins.
    EXPECT_EQ (orvala::test::countPixelsUnlike (image, editor.getLocalBounds().removeFromTop (10), Palette::background), 0);

    editor.setSize (editor.getWidth() + 120, editor.getHeight() + 40);
    EXPECT_EQ (window->getBounds(), editor.getLocalBounds());

    this->editor.reset();
    EXPECT_EQ (window, nullptr);
}

TEST_F (EditorPanelsTest, TheLogoOpensTheAboutBox)
{
    EditorPanels panels;
    auto& editor = open (&panels);
    auto& zone = dropZoneOf (editor);
    ASSERT_TRUE (zone.onClick != nullptr);
    zone.onClick();
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return ! dialogs().empty(); }));

    const auto shown = dialogs();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (descendants<AboutComponent> (*shown.front()).size(), 1u);

    // A second click while the box is open opens no second box.
    zone.onClick();
    orvala::test::pumpMessages (50);
    EXPECT_EQ (dialogs().size(), 1u);
    orvala::test::renderToPng (editor);
}

TEST_F (EditorPanelsTest, AProgressOverlayCoversTheEditorWhileASessionRestoresAndTakesAnErrorDialogWithIt)
{
    EditorPanels panels;
    auto& editor = open (&panels);
    const auto overlays = [&editor] { return descendants<ProgressOverlay> (editor).size(); };
    EXPECT_EQ (overlays(), 0u);

    published().isRestoringState.value = true;
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return overlays() == 1u; }));
    auto* overlay = descendants<ProgressOverlay> (editor).front();
    EXPECT_TRUE (overlay->isOpaque());
    EXPECT_TRUE (overlay->isVisible());

    // The session could not be restored: its error dialog opens over the overlay.
    published().errorId.value = 2;
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return dialogs().size() == 1u; }));
    orvala::test::renderToPng (editor, "restoring");

    published().isRestoringState.value = false;
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return overlays() == 0u && dialogs().empty(); }))
        << overlays() << " overlays, " << dialogs().size() << " dialogs";
}
