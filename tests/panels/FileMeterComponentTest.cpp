// The dropped-file window: what it shows of a measured file, how it follows and leaves the editor,
// its menu, closing it in the middle of a file, and a session saved from it and opened again.

#include "panels/FileMeterComponent.h"

#include "editor/CachedValuePool.h"
#include "support/AudioFileWriting.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/WavFixtures.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using orvala::test::ScratchFolder;

const char* const ebuProfile = "EBU R128 ('20)";

/** An editor stand-in: the component the windows cover, with the loudness colours of its
    settings made from the EBU profile. */
struct Editor : juce::Component, FileMeterComponent::Host
{
    // The members' initialisers have already run here, so the processor exists and can supply the
    // profile from which both sets of colours are made.
    Editor()
    {
        processor->getEngine().getProfileManager().activeProfileId = ebuProfile;
        const auto& profile = processor->getEngine().getProfileManager().getActiveProfile();
        // The settings tree holds plain var values, so the colour description goes through its
        // VariantConverter.
        settings.setProperty (UIKeys::barMeterLoudnessColorDescription,
                              juce::VariantConverter<ColoredScaleDescription>::toVar (CachedValuePool::createLoudnessColours (profile)), nullptr);
        settings.setProperty (UIKeys::barMeterTruePeakColorDescription,
                              juce::VariantConverter<ColoredScaleDescription>::toVar (CachedValuePool::createTruePeakColours (profile)), nullptr);
        setSize (640, 360);
    }
    juce::Component& getFileMeterParent() override { return *this; }
    juce::ValueTree getFileMeterSettings() override { return settings; }

    /** The windows over the editor, oldest first. */
    std::vector<FileMeterComponent*> windows() const
    {
        // JUCE keeps children from back to front, so windows added on top come out oldest first.
        // The cast skips children of other types.
        std::vector<FileMeterComponent*> found;
        for (auto* child : getChildren())
            if (auto* window = dynamic_cast<FileMeterComponent*> (child))
                found.push_back (window);
        return found;
    }

    static std::unique_ptr<Audio::PluginProcessor> makeProcessor()
    {
        // JUCE has to be running before a processor is built. As this is called from a member's
        // initialiser, the constructor's body would be too late.
        orvala::test::ensureJuceStarted();
        return std::make_unique<Audio::PluginProcessor> (true);
    }

    std::unique_ptr<Audio::PluginProcessor> processor = makeProcessor();
    juce::ValueTree settings { "UI" };
};

juce::File writeWav (const juce::File& file, const orvala::test::Channels& channels, double rate = 48000.0, int bits = 24)
{
    juce::WavAudioFormat wav;
    orvala::test::writeAudioFile (wav, file, channels, rate, bits);
    return file;
}

/** Opens a window for `file` under the EBU profile and waits until it has measured the file. */
FileMeterComponent& measure (Editor& editor, const juce::File& file)
{
    // The window becomes a child of the editor and is deleted with it, so the reference returned
    // below is valid no longer than the editor, or than the window itself if it is closed earlier.
    auto* window = FileMeterComponent::openFile (file, editor);
    // The thread prepares the processor with the message manager locked: not before this returns.
    window->getProcessor().getEngine().getProfileManager().activeProfileId = ebuProfile;
    // Pumping lets the thread have the message manager's lock; until this call it has not been
    // able to prepare the processor, which is why the profile could still be chosen above.
    EXPECT_TRUE (orvala::test::pumpUntil ([window] { return window->isMeasuringFinished(); }, 60000));
    orvala::test::pumpMessages (50); // the last repaint request
    return *window;
}

/** The text pixels (near white) inside the file-information block of a rendered window. */
int infoTextPixels (const juce::Image& image, FileMeterComponent& window)
{
    const auto history = window.getTimeline().getBounds();
    // The box is worked out for a history at the origin and then moved to the history's place in
    // the window, as the image covers the whole window. Its height depends on the number of lines.
    const auto box = FileMeterComponent::getInfoBox (history.withZeroOrigin(), window.getInfoLines().size()) + history.getPosition();
    return orvala::test::countPixels (image, box, juce::Colours::white, 40);
}
} // namespace

TEST (FileMeterComponent, AShortDroppedFileShowsItsWholeSummaryAndNoProgress)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    ScratchFolder scratch;
    Editor editor;
    auto& window = measure (editor, writeWav (scratch.get().getChildFile ("short.wav"),
                                              orvala::test::replicate (orvala::test::sine (48000.0, 1000.0 / 48000.0, 1000.0, -20.0), 2)));

    const auto info = window.getFileInfo();
    EXPECT_FLOAT_EQ (info.progress, 2.048f); // one block of 2048 samples fed for 1000
    EXPECT_EQ (juce::StringArray::fromLines (info.summary).size(), 7) << info.summary;

    const auto lines = window.getInfoLines();
    EXPECT_EQ (lines[0], "File: short.wav");
    // 1000 samples at 48 kHz last 20.83 ms; the milliseconds are cut off, not rounded, so this is
    // 020 and not 021.
    EXPECT_EQ (lines[1], "Length: :020");
    EXPECT_EQ (lines[2], "SR: 48000Hz");
    EXPECT_EQ (lines[3], "ChannelLayout: Stereo");
    EXPECT_EQ (lines[4], juce::String ("Profile: ") + ebuProfile);
    // File, length, rate and layout, then the summary's seven lines, which begin with the profile.
    EXPECT_EQ (lines.size(), 4 + 7) << lines.joinIntoString ("\n"); // no progress line at 204.8 %

    const auto image = orvala::test::renderToPng (window);
    // Both points lie in the 10 pixel margin around the history, where the window's own background
    // has to show.
    EXPECT_TRUE (orvala::test::pixelIs (image, { 3, 3 }, Palette::background));
    EXPECT_TRUE (orvala::test::pixelIs (image, { window.getWidth() - 3, window.getHeight() - 3 }, Palette::background));
    // The close button's cross in the history's upper right corner.
    const auto button = window.getCloseButton().getBounds();
    EXPECT_GT (orvala::test::countPixelsUnlike (image, button, Palette::historyBackground, 24), 20);
    // Eleven lines of text: far more than a stray pixel or two.
    EXPECT_GT (infoTextPixels (image, window), 400);
}

TEST (FileMeterComponent, AMinusTwentyThreeLufsToneIsCompliantUnderEbu)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    ScratchFolder scratch;
    Editor editor;
    editor.setSize (900, 420);
    auto& window = measure (editor, writeWav (scratch.get().getChildFile ("tone.wav"),
                                              orvala::test::replicate (orvala::test::sine (48000.0, 20.0, 1000.0, -23.0), 2)));

    const auto lines = window.getInfoLines();
    EXPECT_TRUE (lines.contains ("IL : -23.0 LUFS [COMPLIANT]")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("Length: 20:000")) << lines.joinIntoString ("\n");

    // Once the whole file is shown (half a second after the first block), the curves are drawn.
    const auto history = window.getTimeline().getBounds();
    const auto box = FileMeterComponent::getInfoBox (history.withZeroOrigin(), lines.size()) + history.getPosition();
    // Leaves out the strip at the top and the information block at the bottom, so that the text is
    // not counted as curves.
    const auto curves = history.withTrimmedTop (20).withTrimmedBottom (box.getHeight());
    int drawn = 0;
    // The curves appear some time after the measuring has ended, so the window is rendered anew on
    // each try. At a width of 900 the history is 880 wide and more than 440 pixels have to differ
    // from the background. If the wait runs out, the last count is printed.
    EXPECT_TRUE (orvala::test::pumpUntil ([&] {
        drawn = orvala::test::countPixelsUnlike (orvala::test::renderToPng (window), curves, Palette::historyBackground, 24);
        return drawn > curves.getWidth() / 2;
    })) << drawn;
}

TEST (FileMeterComponent, CoversTheEditorFollowsItsSizeAndGoesWithIt)
{
    ScratchFolder scratch;
    const auto file = writeWav (scratch.get().getChildFile ("a.wav"), orvala::test::replicate (orvala::test::sine (48000.0, 0.5, 1000.0, -20.0), 2));
    auto editor = std::make_unique<Editor>();
    auto& first = measure (*editor, file);
    auto& second = measure (*editor, file);
    // Opening the same file twice gives two separate windows.
    ASSERT_EQ (editor->windows(), (std::vector<FileMeterComponent*> { &first, &second })); // the newest on top

    EXPECT_EQ (first.getBounds(), editor->getLocalBounds());
    // A margin of 10 on each side of 640 x 360 leaves 620 x 340. The button is 25 square in the
    // upper right corner of that: 10 + 620 - 25 = 605.
    EXPECT_EQ (first.getTimeline().getBounds(), juce::Rectangle<int> (10, 10, 620, 340));
    EXPECT_EQ (first.getCloseButton().getBounds(), juce::Rectangle<int> (605, 10, 25, 25));

    struct Case
    {
        int width, height;
        juce::Rectangle<int> history, button;
    };
    // The margins take 20 from each dimension, and a size never goes below zero: at 40 x 18 the
    // history is 20 wide and 0 high, and the button shrinks to fit inside it. At 20 x 60 the width
    // is the one that runs out, while the button keeps its full height.
    for (const auto& c : { Case { 800, 500, { 10, 10, 780, 480 }, { 765, 10, 25, 25 } },
                           Case { 40, 18, { 10, 10, 20, 0 }, { 10, 10, 20, 0 } }, // smaller than the button, no height
                           Case { 20, 60, { 10, 10, 0, 40 }, { 10, 10, 0, 25 } } })
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (second.getBounds(), editor->getLocalBounds()) << c.width << " x " << c.height;
        EXPECT_EQ (second.getTimeline().getBounds(), c.history) << c.width << " x " << c.height;
        EXPECT_EQ (second.getCloseButton().getBounds(), c.button) << c.width << " x " << c.height;
    }

    // The close button deletes its window once its click has been handled.
    juce::Component::SafePointer<juce::Component> closed (&first), kept (&second);
    // triggerClick posts the click, so the window still exists on the next line and goes while
    // messages are pumped. From here on the reference to the first window must not be used.
    first.getCloseButton().triggerClick();
    EXPECT_NE (closed, nullptr);
    EXPECT_TRUE (orvala::test::pumpUntil ([&] { return closed == nullptr; }));
    EXPECT_NE (kept, nullptr);

    // The second window was never closed; it has to go together with its parent.
    editor.reset();
    EXPECT_EQ (kept, nullptr);
}

TEST (FileMeterComponent, AClosedWindowWhoseEditorGoesFirstIsDeletedOnce)
{
    ScratchFolder scratch;
    const auto file = writeWav (scratch.get().getChildFile ("a.wav"), orvala::test::replicate (orvala::test::sine (48000.0, 0.5, 1000.0, -20.0), 2));
    auto editor = std::make_unique<Editor>();
    juce::Component::SafePointer<juce::Component> window (&measure (*editor, file));

    // The close button's action posts the deletion; the editor, and the window with it, goes
    // before that message runs.
    static_cast<FileMeterComponent*> (window.getComponent())->getCloseButton().onClick();
    ASSERT_NE (window, nullptr);
    editor.reset();
    EXPECT_EQ (window, nullptr);
    orvala::test::pumpMessages (100); // the queued deletion finds nothing to delete
}

TEST (FileMeterComponent, ClosingStopsTheThreadAtOnceWhateverItIsDoing)
{
    // Two minutes of audio leave plenty to do when the window is closed, so a thread that ran on
    // to the end of the file would have a lot of work left.
    ScratchFolder scratch;
    const auto file = writeWav (scratch.get().getChildFile ("long.wav"),
                                orvala::test::replicate (orvala::test::sine (48000.0, 120.0, 1000.0, -20.0), 2), 48000.0, 16);
    Editor editor;

    // At once: the thread waits for the message manager's lock, which this thread holds.
    {
        auto* opened = FileMeterComponent::openFile (file, editor);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // No message has been pumped since the window opened, so the thread cannot have got the
        // lock. The window's destructor has to end it all the same; waiting for it to finish
        // preparing would block for good.
        delete opened;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    }

    // In the middle of the file.
    juce::Component::SafePointer<FileMeterComponent> window (FileMeterComponent::openFile (file, editor));
    // One percent of the file is 1.2 s of audio: the thread is past its preparation and is feeding
    // blocks.
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return window->getFileInfo().progress > 0.01f; }, 30000));
    const auto progress = window->getFileInfo().progress;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Deleting the window directly, without its close button, is allowed: the component takes
    // itself out of its parent, which the child count below confirms for both windows.
    delete window.getComponent();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << "stopped at " << progress;
    EXPECT_EQ (editor.getNumChildComponents(), 0);
}

TEST (FileMeterComponent, ItsMenuTicksAndTogglesTheLayersInsteadOfTheHistorysMenu)
{
    ScratchFolder scratch;
    Editor editor;
    auto& window = measure (editor, writeWav (scratch.get().getChildFile ("a.wav"),
                                              orvala::test::replicate (orvala::test::sine (48000.0, 0.5, 1000.0, -20.0), 2)));
    // The history's own menu is switched off, so that a right click brings up one menu, the
    // window's.
    EXPECT_FALSE (window.getController().isMenuEnabled());
    EXPECT_TRUE (window.getController().isZoomLimitedToContent());

    // Builds the menu anew on each call, so the ticks reflect the layers as they are at that
    // moment. The iterator goes down into submenus, and the entries that merely open one are
    // skipped.
    const auto items = [&window]
    {
        std::vector<std::pair<juce::String, bool>> found;
        const auto menu = window.createMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().subMenu == nullptr)
                found.emplace_back (it.getItem().text, it.getItem().isTicked);
        return found;
    };
    auto before = items();
    // Eight layers, all visible at first and listed in the order of layerMenuItems, and the entry
    // for saving.
    ASSERT_EQ (before.size(), 9u);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (before[i].first, FileMeterComponent::layerMenuItems[i].text);
        EXPECT_TRUE (before[i].second) << before[i].first;
    }
    EXPECT_EQ (before[8], std::make_pair (juce::String ("Save as..."), false));

    for (int item : { 6, 2 }) // "Inspection", "Short-Term"
    {
        // Menu item numbers start at 1, while the table and the list of items start at 0: item 6
        // is entry 5.
        const auto& layer = FileMeterComponent::layerMenuItems[(size_t) item - 1].layer;
        window.menuItemChosen (item);
        EXPECT_FALSE (window.getTimeline().findLayer (layer)->isVisible()) << layer.toString();
        EXPECT_FALSE (items()[(size_t) item - 1].second);
        // Choosing the same item again has to bring the layer back, so each round ends as it began
        // and the next layer starts from the same state.
        window.menuItemChosen (item);
        EXPECT_TRUE (window.getTimeline().findLayer (layer)->isVisible()) << layer.toString();
        EXPECT_TRUE (items()[(size_t) item - 1].second);
    }
}

TEST (FileMeterComponent, ARightClickAnywhereInTheHistoryOpensTheWindowsMenu)
{
    ScratchFolder scratch;
    Editor editor;
    auto& window = measure (editor, writeWav (scratch.get().getChildFile ("a.wav"),
                                              orvala::test::replicate (orvala::test::sine (48000.0, 0.5, 1000.0, -20.0), 2)));
    // The editor has to be in a window on the desktop for the clicks to reach it through JUCE's
    // own mouse handling.
    orvala::test::ScopedDesktopWindow desktop (editor);
    orvala::test::MouseDriver mouse (editor);
    // Menu windows on the desktop (the menu opens under the pointer, which may open its first submenu).
    const auto openMenus = []
    {
        int n = 0;
        // JUCE gives its popup menu windows the name "menu", which is what tells them from the
        // other windows on the desktop.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            n += juce::Desktop::getInstance().getComponent (i)->getName() == "menu" ? 1 : 0;
        return n;
    };

    // The window covers the editor from its origin, so the history's bounds can serve as positions
    // in the editor, to which the mouse is bound.
    const auto history = window.getTimeline().getBounds();
    struct Case
    {
        const char* where;
        juce::Point<int> position;
        juce::ModifierKeys button;
        bool opensMenu;
    };
    for (const auto& c : { Case { "file information", { history.getX() + 40, history.getBottom() - 20 }, juce::ModifierKeys::rightButtonModifier, true },
                           Case { "curves", history.getCentre(), juce::ModifierKeys::rightButtonModifier, true },
                           Case { "curves, left button", history.getCentre(), juce::ModifierKeys::leftButtonModifier, false } })
    {
        mouse.press (c.position, c.button);
        mouse.release();
        if (c.opensMenu)
            EXPECT_TRUE (orvala::test::pumpUntil ([&] { return openMenus() > 0; })) << c.where;
        else
            EXPECT_TRUE (orvala::test::pumpWhile ([&] { return openMenus() == 0; }, 100)) << c.where;
        juce::PopupMenu::dismissAllActiveMenus();
        // The old menu has to be gone before the next case; otherwise it would count as the one
        // that case should open, or as one the left button should not have opened.
        EXPECT_TRUE (orvala::test::pumpUntil ([&] { return openMenus() == 0; })) << c.where;
    }
}

TEST (FileMeterComponent, ASavedSessionOpensAgainWithTheSameValues)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    ScratchFolder scratch;
    Editor editor;
    // Six channels at 44.1 kHz differ from the stereo 48 kHz of the other tests, so a reopened
    // session that fell back to such values would be noticed.
    auto& measured = measure (editor, writeWav (scratch.get().getChildFile ("take.wav"),
                                                orvala::test::replicate (orvala::test::sine (44100.0, 1.0, 1000.0, -20.0), 6), 44100.0));
    const auto session = scratch.get().getChildFile ("take.orvala");
    // An empty string means that the session was saved.
    ASSERT_EQ (measured.saveSession (session), juce::String());

    auto& reopened = measure (editor, session);
    // Taken before the failing save further down, which adds a line to this window; the comparison
    // at the end needs the lines without it.
    const auto before = measured.getInfoLines();
    const auto after = reopened.getInfoLines();
    EXPECT_EQ (after[0], "File: take.orvala");
    EXPECT_EQ (after[2], "SR: 44100Hz");
    EXPECT_EQ (after[3], before[3]);   // the 5.1 layout
    EXPECT_EQ (after[3], "ChannelLayout: " + juce::AudioChannelSet::create5point1().getDescription());
    EXPECT_EQ (after[4], before[4]);   // the profile
    EXPECT_FALSE (after.joinIntoString ("\n").contains ("Progress")) << after.joinIntoString ("\n");
    // The window was opened on the session file alone, so the processor's rate and block size have
    // to come from what was saved in it.
    EXPECT_EQ (reopened.getProcessor().getSampleRate(), 44100.0);
    EXPECT_EQ (reopened.getProcessor().getBlockSize(), 2048);
    EXPECT_GT (infoTextPixels (orvala::test::renderToPng (reopened), reopened), 100);

    // A save that cannot be written says so in the window and keeps what was measured.
    const auto error = measured.saveSession (scratch.get().getChildFile ("missing-folder").getChildFile ("take.orvala"));
    EXPECT_TRUE (error.isNotEmpty());
    auto afterFailedSave = measured.getInfoLines();
    EXPECT_TRUE (afterFailedSave[afterFailedSave.size() - 1].startsWith ("The session was not saved: ")) << afterFailedSave.joinIntoString ("\n");
    // The message comes as one extra line at the end. Without it the list has to equal the earlier
    // one, which shows that the failed save changed none of the values.
    afterFailedSave.removeRange (afterFailedSave.size() - 1, 1);
    EXPECT_EQ (afterFailedSave, before);
}

TEST (FileMeterComponent, ShowsWhatWasWrongWithTheFile)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    ScratchFolder scratch;
    Editor editor;
    // Announced 2 s, cut after 1 s.
    const auto file = writeWav (scratch.get().getChildFile ("cut.wav"),
                                orvala::test::replicate (orvala::test::sine (48000.0, 2.0, 1000.0, -23.0), 2));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // One second of stereo at 3 bytes per sample is 48000 * 2 * 3 = 288000 bytes. Shrinking the
    // block drops them from the end, so the header still announces 2 s.
    bytes.setSize (bytes.getSize() - 48000 * 2 * 3);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    auto& window = measure (editor, file);
    const auto lines = window.getInfoLines();
    EXPECT_TRUE (lines.contains ("Note: its header announces 2.0 s of audio, but the file holds only 1.0 s; only what the file holds was measured"))
        << lines.joinIntoString ("\n");

    // Too long for the block, the note wraps instead of running out of the window: nothing is
    // drawn at the block's right edge, and the block takes a line more (its first line higher).
    const auto image = orvala::test::renderToPng (window);
    const auto history = window.getTimeline().getBounds();
    // One line more than the list has, because the wrapped note takes two. The box grows upwards
    // from the bottom of the history, so its top 14 pixels contain the first line of text just
    // when the note has wrapped.
    const auto box = FileMeterComponent::getInfoBox (history.withZeroOrigin(), lines.size() + 1) + history.getPosition();
    // The last 4 pixels at the right edge must stay free of text; a line running out of the block
    // would leave white pixels there.
    EXPECT_EQ (orvala::test::countPixels (image, box.withLeft (box.getRight() - 4), juce::Colours::white, 40), 0);
    EXPECT_GT (orvala::test::countPixels (image, box.withHeight (14), juce::Colours::white, 40), 20);

    // A file refused for its header: the sentence, whole, and nothing measured.
    const auto sevenBits = scratch.get().getChildFile ("seven.wav");
    const auto sevenBitBytes = orvala::test::wavFile ({ 1, 2, 48000, 1, 7 }, std::vector<std::uint8_t> (48000 * 4, 0x40));
    ASSERT_TRUE (sevenBits.replaceWithData (sevenBitBytes.data(), sevenBitBytes.size()));
    auto& refused = measure (editor, sevenBits);
    const auto refusal = refused.getInfoLines();
    // File, layout and the refusal: no length, rate or summary, since nothing was measured. An
    // assertion, as the third line is read next.
    ASSERT_EQ (refusal.size(), 3) << refusal.joinIntoString ("\n");
    EXPECT_TRUE (refusal[2].startsWith ("The file cannot be measured: " + sevenBits.getFullPathName() + " is a damaged WAV file")) << refusal[2];
    const auto refusedImage = orvala::test::renderToPng (refused, "refused");
    // The editor's size has not changed, so the box from above still marks the same right edge,
    // and the long sentence with its path has to wrap before it as well.
    EXPECT_EQ (orvala::test::countPixels (refusedImage, box.withLeft (box.getRight() - 4), juce::Colours::white, 40), 0);
}
